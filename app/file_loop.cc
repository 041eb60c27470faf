#include "app/file_loop.h"

#include "app/editor_state.h"
#include "app/title_screen.h"
#include "input/keyboard.h"
#include "screen/video.h"

namespace morva {

namespace {

bool has_visible_char(const char* s) {
  for (; *s != '\0'; ++s) {
    if (static_cast<unsigned char>(*s) > 32) return true;
  }
  return false;
}

}  // namespace

void run_file_loop(char* file_name) {
  const bool direct = has_visible_char(file_name);
  if (!direct) title_screen();
  editor_state.saved_cursor_shape = hide_cursor();
  set_cursor_shape(editor_state.saved_cursor_shape);
  // The file cycles (open-file form, main screen, command loop) come here;
  // until they exist every way on leaves the program.
  last_key = key_esc;
}

}  // namespace morva
