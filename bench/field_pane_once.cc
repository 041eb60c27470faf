// What the field pane costs on a file too large to read: a sparse file of
// 10 GiB of 16-byte records under a template of a magic, a count and the
// records to the end; then files of 100,000 and ten million chunks of
// varying size. Timed: the pane shown (the tree's first read, the
// marks, the drawing), a step down, the records opened (their elements on
// the screen marked), a jump to the file's last byte (the
// pane follows to the record there) and a step there; each a median of
// several runs. The screen is the test host's 80 x 25.
//   field_pane_once [FOLDER [10g|100k|10m]]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "host/keys.h"
#include "input/event_loop.h"
#include "screen/video.h"
#include "tests/test_host.h"
#include "tools/field_pane.h"

namespace morva {
namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

const char* const templ =
    "meta:\n  id: big\n  endian: le\nseq:\n  - {id: magic, contents: BIG1}\n  - {id: count, type: "
    "u4}\n"
    "  - {id: recs, type: rec, repeat: eos}\ntypes:\n  rec:\n    seq:\n      - {id: a, type: u4}\n"
    "      - {id: b, type: u4}\n      - {id: c, type: u8}\n";

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void draw(editor_state_t& s) {
  mark_fields(s);
  paint_window(s);
  draw_field_pane(s);
}

// A pane's key, the byte cursor taken to the field it picks as the editor
// takes it.
void press(editor_state_t& s, key_code k) {
  const std::optional<intent> want = field_pane_command(s, input_event{k});
  if (want && std::holds_alternative<wants::go_to>(want->what))
    move_to_offset(s, std::get<wants::go_to>(want->what).offset);
}

int run(const std::string& folder) {
  TestHost host;
  host.record_reads = false;
  scheme_setup();
  const std::string path = folder + "/morva_bench_pane.bin";
  const std::string ksy = folder + "/morva_bench_pane.ksy";
  const int64_t size = (int64_t{10} << 30) + 8;
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0 || ::ftruncate(fd, size) != 0 || ::pwrite(fd, "BIG1\0\0\0\0", 8, 0) != 8) {
    std::perror(path.c_str());
    return 1;
  }
  ::close(fd);
  std::ofstream(ksy) << templ;
  std::vector<double> shown, step, opened, jump, far_step;
  for (int run = 0; run < 7; ++run) {
    editor_state_t s;
    set_defaults(s);
    s.file.handle = file_open(path.c_str(), file_mode::read_only);
    s.file.size = size;
    s.file.name = path;
    load_window(s);
    auto t = clock_type::now();
    s.file.templates = open_template(ksy, {});
    field_pane_command_toggle(s);
    fit_window_to_screen(s, false);
    load_window(s);
    draw(s);
    shown.push_back(ms_since(t));
    t = clock_type::now();
    field_pane_command(s, input_event{key_down});
    draw(s);
    step.push_back(ms_since(t));
    field_pane_command(s, input_event{key_down});
    t = clock_type::now();
    field_pane_command(s, input_event{key_right});
    draw(s);
    opened.push_back(ms_since(t));
    t = clock_type::now();
    move_to_offset(s, size - 1);
    draw(s);
    jump.push_back(ms_since(t));
    t = clock_type::now();
    field_pane_command(s, input_event{key_up});
    draw(s);
    far_step.push_back(ms_since(t));
    if (run == 0) {
      std::printf("at the end the line says: %s\n", field_under_cursor(s).c_str());
    }
    file_close(s.file.handle);
  }
  std::printf(
      "10 GiB, %lld records of 16 bytes: pane shown %.3f ms, a step %.3f ms, "
      "the records opened %.3f ms, to the last byte %.3f ms, a step there %.3f ms "
      "(medians of 7)\n",
      static_cast<long long>((size - 8) / 16), median(shown), median(step), median(opened),
      median(jump), median(far_step));
  ::unlink(path.c_str());
  ::unlink(ksy.c_str());
  return 0;
}

// Chunks of varying size (a u4 length, four letters, the data): the pane
// reads such an array only as far as it shows, the byte cursor's jump a
// frame's worth on, and Ctrl-End to its end as work with progress.
int run_chunks(const std::string& folder, int chunks, int runs) {
  TestHost host;
  host.record_reads = false;
  scheme_setup();
  const std::string path = folder + "/morva_bench_chunks.bin";
  const std::string ksy = folder + "/morva_bench_chunks.ksy";
  int64_t length = 4;
  {
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    out << "CHNK";
    for (int i = 0; i < chunks; ++i) {
      const uint32_t len = static_cast<uint32_t>(i % 13);
      piece.clear();
      for (int k = 3; k >= 0; --k) piece += static_cast<char>(len >> (8 * k));
      piece += "data";
      piece += std::string(len, 'x');
      out << piece;
      length += static_cast<int64_t>(piece.size());
    }
  }
  std::ofstream(ksy) << "meta:\n  id: chunks\n  endian: be\nseq:\n  - {id: magic, contents: CHNK}\n"
                        "  - {id: chunks, type: chunk, repeat: eos}\ntypes:\n  chunk:\n    seq:\n"
                        "      - {id: len, type: u4}\n      - {id: kind, size: 4}\n"
                        "      - {id: data, size: len}\n";
  std::vector<double> shown, opened, step, jump, to_end, end_step;
  std::string line, last;
  for (int run = 0; run < runs; ++run) {
    editor_state_t s;
    set_defaults(s);
    s.file.handle = file_open(path.c_str(), file_mode::read_only);
    s.file.size = length;
    s.file.name = path;
    load_window(s);
    auto t = clock_type::now();
    s.file.templates = open_template(ksy, {});
    field_pane_command_toggle(s);
    fit_window_to_screen(s, false);
    load_window(s);
    draw(s);
    shown.push_back(ms_since(t));
    press(s, key_down);
    t = clock_type::now();
    press(s, key_right);
    draw(s);
    opened.push_back(ms_since(t));
    t = clock_type::now();
    press(s, key_pgdn);
    draw(s);
    step.push_back(ms_since(t));
    t = clock_type::now();
    move_to_offset(s, s.file.size - 1);
    draw(s);
    jump.push_back(ms_since(t));
    line = field_under_cursor(s);
    // Ctrl-End: the work's steps as the loop would run them, no key between.
    t = clock_type::now();
    const intent want = *field_pane_command(s, input_event{key_ctrl_end});
    if (!std::holds_alternative<wants::show>(want.what)) {
      std::printf("Ctrl-End read nothing: %s\n", field_under_cursor(s).c_str());
      return 1;
    }
    const auto& show = std::get<wants::show>(want.what);
    std::unique_ptr<mode> work = show.make();
    while (work->busy()) work->work();
    const intent then = show.then(s, *work);
    if (std::holds_alternative<wants::go_to>(then.what))
      move_to_offset(s, std::get<wants::go_to>(then.what).offset);
    draw(s);
    to_end.push_back(ms_since(t));
    t = clock_type::now();
    press(s, key_up);
    draw(s);
    end_step.push_back(ms_since(t));
    last = field_under_cursor(s);
    file_close(s.file.handle);
  }
  std::printf("%d chunks of varying size (%lld bytes), medians of %d:\n", chunks,
              static_cast<long long>(length), runs);
  std::printf("  pane shown %.3f ms, the chunks opened %.3f ms, PgDn %.3f ms\n", median(shown),
              median(opened), median(step));
  std::printf("  to the last byte %.3f ms (the line then: %s)\n", median(jump), line.c_str());
  std::printf("  Ctrl-End, read to the end %.3f ms, a step there %.3f ms (%s)\n", median(to_end),
              median(end_step), last.c_str());
  ::unlink(path.c_str());
  ::unlink(ksy.c_str());
  return 0;
}

}  // namespace
}  // namespace morva

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  // A second argument runs one file alone (for its memory): 10g, 100k, 10m.
  const std::string only = argc > 2 ? argv[2] : "";
  if ((only.empty() || only == "10g") && morva::run(folder) != 0) return 1;
  if ((only.empty() || only == "100k") && morva::run_chunks(folder, 100000, 5) != 0) return 1;
  if ((only.empty() || only == "10m") && morva::run_chunks(folder, 10'000'000, 3) != 0) return 1;
  return 0;
}
