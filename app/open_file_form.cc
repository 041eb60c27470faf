#include "app/open_file_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dirbrowse/browser.h"
#include "editor/editor_state.h"
#include "host/file_layer.h"
#include "input/form.h"
#include "input/keyboard.h"
#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

namespace {

constexpr int name_field_width = 64;

bool has_wildcard(const char* name) {
  return find_text("*", name, 0) != 0 || find_text("?", name, 0) != 0;
}

}  // namespace

void open_file_form(char* name, int direct) {
  editor_state_t& s = editor_state;
  set_cursor_shape(s.saved_cursor_shape);
  char width_text[8];
  std::snprintf(width_text, sizeof width_text, "%3i", s.display_width);
  int16_t page = 0;
  do {
    form_field(1, 3, 2, "File Name : ", "A64,", name);
    form_field(2, 3, 3, "Col Width : ", "3I,1 500", width_text);
    trim_trailing(name);

    if (current_field == 1 || direct) {
      while (has_wildcard(name) && last_key != key_esc) {
        const int listed = browse_directory(name, sizeof s.file_name);
        if (last_key == key_esc || listed == 0) {
          last_key = key_enter;
          name[0] = '\0';
          if (current_field > 0) --current_field;
        }
      }
      if (last_key != key_esc) {
        file_close(s.data_file);
        s.data_file = file_open(name, file_mode::read_update);
        if (s.data_file < 0) {
          const std::string message = std::string("Cannot open the file ") + name + "!";
          error_message(message.c_str());
          if (direct) {
            direct = 0;
          } else {
            --current_field;
          }
        } else {
          s.file_size = file_length(s.data_file);
          // The name in its field's 64 columns: a longer one would run on
          // over the width field.
          char shown[name_field_width + 1];
          substring(name, 1, name_field_width, shown);
          put_text(15, 2, attr_bright, shown);
          if (direct) {
            current_field = 2;
            last_key = key_enter;
          }
        }
      }
    }

    if (current_field == 2 && has_text(width_text)) s.display_width = std::atoi(width_text);
  } while (form_navigate(2, 0, 0, &page));

  if (last_key == key_esc) {
    // The program ends; a file opened in this form is not used.
    file_close(s.data_file);
    s.data_file = -1;
  }
}

}  // namespace morva
