#include "app/morva_main.h"

#include <cstring>

#include "app/file_loop.h"
#include "criterr/critical.h"
#include "editor/editor_state.h"
#include "input/form.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

int morva_main(int argc, char** argv) {
  calibrate_delay();
  scheme_setup();
  install_critical_handler();
  field_flags = field_clear_first;
  // Only a single argument names a file; the whole of it is kept, since a
  // name cut short could open a different file.
  char* name = editor_state.file_name;
  std::strcpy(name, " ");
  if (argc == 2 && std::strlen(argv[1]) < sizeof editor_state.file_name) {
    std::strcpy(name, argv[1]);
  }
  set_defaults();
  run_file_loop(name);
  clear_screen();
  return exit_normal;
}

}  // namespace morva
