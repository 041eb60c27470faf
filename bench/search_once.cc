// Runs the editor's search over a file, for timing against grep and cat in
// search_vs_grep.sh:
//   search_once [-i] [-b] [-x] [-u] [-c] [-R HEX] [-r N] [-w WIDTH] FILE STRING
// -i ignores case; -b searches backwards from the file's last byte instead
// of forward from its first; -x takes STRING as hex pairs, ? a nibble that
// matches any; -u looks for the text as UTF-16LE; -c counts every match in
// the file (Alt-N) instead; -R replaces every match in the file with the
// bytes HEX (as Alt-Q's A does, the file written); -r repeats the search N times (Alt-A) and says
// how many bytes were read on average for each repeat; -w limits the
// matcher's compares to WIDTH bytes (16 or 32), as on a processor without
// the wider ones.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <variant>
#include <vector>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/matcher.h"
#include "host/file_layer.h"
#include "host/os_files.h"
#include "input/event_loop.h"
#include "core/journaled.h"
#include "input/status_line.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "tests/test_host.h"
#include "tools/search.h"

namespace {

// The modes an intent shows, run one after the other as the editor would
// show them, what each wants after it followed.
void run_through(morva::editor_state_t& s, morva::intent i) {
  using namespace morva;
  for (;;) {
    if (auto* next = std::get_if<wants::settle_then>(&i.what)) {
      i = next->next(s);
    } else if (auto* shown = std::get_if<wants::show>(&i.what)) {
      const std::unique_ptr<mode> m = shown->make();
      run_mode(*m, shown->screen);
      i = shown->then ? shown->then(s, *m) : intent{};
    } else {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morva;
  bool fold = false, backward = false, hex = false, utf16 = false, count = false;
  const char* replacement = nullptr;
  long repeats = 0;
  for (int c; (c = ::getopt(argc, argv, "ibxucR:r:w:")) != -1;) {
    if (c == 'R') replacement = optarg;
    if (c == 'i') fold = true;
    if (c == 'b') backward = true;
    if (c == 'x') hex = true;
    if (c == 'u') utf16 = true;
    if (c == 'c') count = true;
    if (c == 'w') limit_scan_width(static_cast<int>(std::strtol(optarg, nullptr, 10)));
    if (c == 'r') repeats = std::strtol(optarg, nullptr, 10);
    if (c == '?') return 2;
  }
  if (argc - optind != 2 || std::strlen(argv[optind + 1]) > max_search_length) {
    std::fprintf(stderr, "usage: search_once [-i] [-b] [-r N] FILE STRING (at most 45 bytes)\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  host.no_key();  // nothing typed while the search runs
  // The file read through the system's files, as the program reads it (the
  // test host's reads take a lock that the count's threads would wait on).
  OsFiles os;
  set_files(&os);
  const std::string state_home = std::string("/tmp/morva_bench_state_") + std::to_string(::getpid());
  scheme_setup();
  editor_state_t s;
  set_defaults(s);
  s.file.handle = file_open(argv[optind], file_mode::read_update);
  if (s.file.handle < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[optind]);
    return 2;
  }
  s.file.size = file_length(s.file.handle);
  s.session.search_ignore_case = fold ? 1 : 0;
  if (backward) {
    move_to_offset(s, s.file.size - 1);
  } else {
    load_window(s);
  }
  s.session.search_length = static_cast<int>(std::strlen(argv[optind + 1]));
  std::memcpy(s.session.search_bytes, argv[optind + 1],
              static_cast<size_t>(s.session.search_length));
  if (hex) {
    const char* text = argv[optind + 1];
    int n = 0;
    for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
      const auto nibble = [](char c) { return c == '?' ? -1 : hex_digit_value(c); };
      const int high = nibble(text[i]), low = nibble(text[i + 1]);
      s.session.search_bytes[n] =
          static_cast<uint8_t>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low));
      s.session.search_masks[n++] =
          static_cast<uint8_t>((high < 0 ? 0xF0 : 0) | (low < 0 ? 0x0F : 0));
    }
    s.session.search_length = n;
    s.session.search_exact = 1;
  }
  if (utf16) s.session.search_form = session_record::text_form::utf16le;
  if (replacement != nullptr) {
    std::vector<uint8_t> bytes, masks;
    for (size_t i = 0; replacement[i] != '\0' && replacement[i + 1] != '\0'; i += 2) {
      bytes.push_back(static_cast<uint8_t>(hex_digit_value(replacement[i]) * 16 +
                                           hex_digit_value(replacement[i + 1])));
      masks.push_back(0);
    }
    // Written as the program writes: through the file's journal, in a
    // folder of the benchmark's own.
    ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    s.file.name = argv[optind];
    start_journal(s.file);
    run_through(s, replace_everywhere(s, bytes, masks));
    end_journal(s.file);
    long long replaced = -1;
    std::sscanf(status_message().c_str(), " Replaced %lld", &replaced);
    std::printf("%lld replaced\n", replaced);
    std::filesystem::remove_all(state_home);
    return 0;
  }
  if (count) {
    run_through(s, count_matches(s, nullptr));
    std::printf("%lld matches\n", static_cast<long long>(s.marks.count.matches));
    return 0;
  }
  auto cursor = [&s] { return cursor_offset(s); };
  // A search moves the cursor past its match; none leaves it.
  const auto found_by = [&s, &cursor](intent i) {
    const int64_t was = cursor();
    run_through(s, std::move(i));
    return cursor() != was ? 1 : 0;
  };
  const int found = found_by(backward ? search_file_backward(s) : search_file(s));
  if (repeats > 0) {
    const int64_t before = host.bytes_read;
    for (long i = 0; i < repeats; ++i) {
      host.no_key();
      if (found_by(search_file(s)) == 0) break;
    }
    std::printf("bytes read per repeat: %lld\n",
                static_cast<long long>((host.bytes_read - before) / repeats));
    return 0;
  }
  if (found == 0) {
    std::printf("no match\n");
    return 1;
  }
  std::printf("match ends before offset %lld\n", static_cast<long long>(cursor()));
  return 0;
}
