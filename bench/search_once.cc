// Runs one search of the editor over a file, from its first byte, and says
// where the match ends: for timing against grep in search_vs_grep.sh.
#include <cstdio>
#include <cstring>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "host/file_layer.h"
#include "screen/video.h"
#include "tests/test_host.h"
#include "tools/search.h"

int main(int argc, char** argv) {
  using namespace morva;
  if (argc != 3 || std::strlen(argv[2]) > max_search_length) {
    std::fprintf(stderr, "usage: search_once FILE STRING (at most 45 bytes)\n");
    return 2;
  }
  TestHost host;
  host.no_key();  // nothing typed while the search runs
  scheme_setup();
  set_defaults();
  editor_state.data_file = file_open(argv[1], file_mode::read_update);
  if (editor_state.data_file < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  editor_state.file_size = file_length(editor_state.data_file);
  load_window();
  editor_state.search_length = static_cast<int>(std::strlen(argv[2]));
  std::memcpy(search_string, argv[2], static_cast<size_t>(editor_state.search_length));
  if (search_file() == 0) {
    std::printf("no match\n");
    return 1;
  }
  const editor_state_t& s = editor_state;
  std::printf("match ends before offset %lld\n",
              static_cast<long long>(s.window_offset +
                                     static_cast<int64_t>(s.cursor_row - 5) * s.display_width +
                                     s.cursor_col + s.scroll_col - 2));
  return 0;
}
