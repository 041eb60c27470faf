// The one line editor: edits a caller's string in place in a field that
// starts at the cursor, until a key it does not handle ends the edit.
#pragma once

namespace morva {

// Edits text (a buffer of at least width + 1 bytes, or of its own length + 1
// when that is longer) in a field width columns wide from the cursor. Only
// characters of allowed are taken; an empty set takes any printable one.
// The key that ended the edit is left in last_key.
void edit_text_field(int width, const char* allowed, char* text);

}  // namespace morva
