#pragma once

namespace morva {

// The two-field form on the header rows: the file's name (a wildcard name
// goes through the directory browser) and the display width. On return
// either last_key is Esc, or the file is open (editor_state.file) with its
// size and the display width set. With direct, a name given on the command
// line is opened without editing the form, byte for byte as it was given.
// True when the file that opened is that name, unedited: what the command
// line said of its file applies to it.
bool open_file_form(char* name, int direct);

}  // namespace morva
