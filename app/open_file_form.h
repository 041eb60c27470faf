#pragma once

#include "core/editor_state.h"

namespace morva {

// How the form ended: left with Esc (the program ends), or a file open;
// opened_as_given when it is the command line's name, unedited, so that
// what the command line said of its file applies to it.
enum class form_result { left, opened, opened_as_given };

// The two-field form on the header rows: the file's name (a wildcard name
// goes through the directory browser) and the display width. Once a file
// is open (the record's `file`) its size and the display width are set. With
// direct, a name given on the command line is opened without editing the
// form, byte for byte as it was given. name: the field's buffer, of
// file_name_size bytes, kept by the caller across files.
form_result open_file_form(editor_state_t& s, char* name, int direct);

}  // namespace morva
