// Opening a file by its name for the editor, and saying why one did not
// open.
#pragma once

#include <string>

#include "core/editor_state.h"

namespace morva {

// Opens the file for reading and update; a file that may be read but not
// written (no write permission, a read-only mount, a running program) opens
// for reading only, and so does every file of a read-only run. -1 and the
// system's errno when it does not open at all.
int open_for_editing(const char* name, bool read_only_run, int* read_only, int* error);
// "Cannot open the file NAME! (REASON)". A name too long for the status line
// keeps its end, so that the reason is still seen.
std::string open_error(const std::string& name, int error);
// Opens a file by name as the file form does into *out; false, with the
// reason on the status line, when it does not open.
bool open_named_file(const char* name, bool read_only_run, open_file* out);

}  // namespace morva
