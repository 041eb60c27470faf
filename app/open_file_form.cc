#include "app/open_file_form.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/open_file.h"
#include "dirbrowse/browser.h"
#include "editor/commands.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "host/host.h"
#include "input/form.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

namespace {

constexpr int name_field_width = 64;

bool has_wildcard(const char* name) {
  return find_text("*", name, 0) != 0 || find_text("?", name, 0) != 0;
}

}  // namespace

form_result open_file_form(editor_state_t& s, char* name, int direct) {
  char width_text[8];
  std::snprintf(width_text, sizeof width_text, "%3i", s.view.display_width);
  bool opened_as_given = false;
  // The key that ended the field edited last (none in a pass that only
  // shows them).
  const auto fields = [&](const form_pass& p) {
    const key_code first = form_field(p, 1, 3, 2, "File Name : ", "A64,", name);
    const key_code second = form_field(p, 2, 3, 3, "Col Width : ", "3I,1 500", width_text);
    return first != 0 ? first : second;
  };
  form_pass pass;
  key_code key = 0;
  const drawn_beneath form(mode_screen::fixed, [&] {
    draw_main_frame(s, key_bar());
    fields(form_pass{});
    redraw_status_line();
  });
  do {
    key = fields(pass);
    // A typed name comes padded to the field's width; a name from the
    // command line is the user's exactly, trailing blanks and all.
    if (!direct) trim_trailing(name);

    if (pass.field == 1 || direct) {
      // A name that names a file is that file, * and ? included; only one
      // that names none is a pattern. A file picked in the browser is the
      // file of that name.
      bool picked = false;
      while (!picked && has_wildcard(name) && !files().names_file(name) && key != key_esc) {
        const browse_result r = browse_directory(name, file_name_size);
        picked = r == browse_result::picked_file;
        if (r == browse_result::left || r == browse_result::not_listed) {
          picked = false;
          key = key_enter;
          name[0] = '\0';
          if (pass.field > 0) --pass.field;
        }
      }
      const bool as_given = direct && !picked;
      if (key != key_esc) {
        file_close(s.file.handle);
        int error = 0;
        s.file.handle = open_for_editing(name, s.session.read_only_run, &s.file.read_only, &error);
        if (s.file.handle < 0) {
          s.file.read_only = 0;  // no file is open to be read-only
          const std::string message = open_error(name, error);
          error_message(message.c_str());
          if (direct) {
            direct = 0;
          } else {
            --pass.field;
          }
        } else {
          s.file.size = file_length(s.file.handle);
          s.file.name = name;
          opened_as_given = as_given;
          // The name in its field's 64 columns: a longer one would run on
          // over the width field.
          char shown[name_field_width + 1];
          substring(shown_text(name).c_str(), 1, name_field_width, shown);
          put_text(15, 2, colours.bright, shown);
          if (direct) {
            pass.field = 2;
            key = key_enter;
          }
        }
      }
    }

    if (pass.field == 2 && has_text(width_text)) s.view.display_width = std::atoi(width_text);
  } while (form_navigate(pass, key, 2));

  if (key == key_esc) {
    // The program ends; a file opened in this form is not used.
    file_close(s.file.handle);
    s.file.handle = -1;
    return form_result::left;
  }
  return opened_as_given ? form_result::opened_as_given : form_result::opened;
}

}  // namespace morva
