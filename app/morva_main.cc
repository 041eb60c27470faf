#include "app/morva_main.h"

#include "app/file_loop.h"
#include "core/editor_state.h"
#include "criterr/critical.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

int morva_main(editor_state_t& s, const command_line& options) {
  scheme_setup();
  install_critical_handler();
  set_defaults(s);
  s.session.read_only_run = options.read_only;
  if (options.width != 0) s.view.display_width = options.width;
  s.view.hex = options.hex;
  // The command loop turns the classes off again, with a message, on a
  // terminal without colour.
  s.session.classes = options.classes;
  s.session.template_name = options.template_name;
  s.session.template_folders = options.template_folders;
  run_file_loop(s, options.file, options.has_offset ? options.offset : -1, options.data_source,
                options.second);
  clear_screen();
  // The terminal's own cursor back for the shell.
  show_cursor_style(cursor_style::text);
  return exit_normal;
}

}  // namespace morva
