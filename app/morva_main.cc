#include "app/morva_main.h"

#include <cstring>

#include "app/file_loop.h"
#include "criterr/critical.h"
#include "editor/editor_state.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

int morva_main(editor_state_t& s, const command_line& options) {
  scheme_setup();
  install_critical_handler();
  // The whole name is kept, since a name cut short could open a different
  // file; one too long for the system is not taken.
  char* name = s.file_name;
  std::strcpy(name, " ");
  if (!options.file.empty() && options.file.size() < sizeof s.file_name) {
    std::strcpy(name, options.file.c_str());
  }
  set_defaults(s);
  s.settings.read_only_run = options.read_only;
  if (options.width != 0) s.view.display_width = options.width;
  s.view.hex = options.hex;
  // The command loop turns the classes off again, with a message, on a
  // terminal without colour.
  s.settings.classes = options.classes;
  run_file_loop(s, name, options.has_offset ? options.offset : -1);
  clear_screen();
  // The terminal's own cursor back for the shell.
  show_cursor_style(cursor_style::text);
  return exit_normal;
}

}  // namespace morva
