// What a line, page or end step of the editor costs: loading and painting
// the window, near the start and near the end of a 5 GiB sparse file, and
// in a small file as the reference. And what a key costs in the editor's
// loop, which draws the byte area from the view before every key.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "app/file_loop.h"
#include "core/editor_state.h"
#include "core/drawing.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "host/keys.h"
#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {
namespace {

int open_sized(const std::string& path, int64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) return -1;
  ::close(fd);
  return file_open(path.c_str(), file_mode::read_update);
}

void step_at(benchmark::State& state, int64_t size, int64_t offset) {
  TestHost host;
  scheme_setup();
  editor_state_t s;
  set_defaults(s);
  const std::string path = "/tmp/morva_bench_steps_" + std::to_string(size);
  s.file.handle = open_sized(path, size);
  s.file.size = size;
  for (auto _ : state) {
    s.window.offset = offset;
    load_window(s);
    paint_window(s);
    benchmark::DoNotOptimize(video_memory[0]);
  }
  file_close(s.file.handle);
  ::unlink(path.c_str());
}

constexpr int64_t five_gib = int64_t{5} << 30;

void BM_StepSmallFile(benchmark::State& state) {
  step_at(state, 100000, 1482);
}
void BM_StepFiveGibStart(benchmark::State& state) {
  step_at(state, five_gib, 1482);
}
void BM_StepFiveGibEnd(benchmark::State& state) {
  step_at(state, five_gib, five_gib - 1482);
}
// 1,000 keys (Right, Left, Down, Up, ...) in the command loop on a screen
// of the size, the file opened as a file cycle opens it.
void BM_KeysInTheEditor(benchmark::State& state) {
  TestHost host;
  host.record_reads = false;
  host.terminal_cols = static_cast<int>(state.range(0));
  host.terminal_rows = static_cast<int>(state.range(1));
  scheme_setup();
  editor_state_t s;
  set_defaults(s);
  const std::string path = "/tmp/morva_bench_keys";
  const int64_t size = 1 << 20;
  const key_code moves[] = {key_right, key_right, key_down, key_left, key_up, key_down};
  for (auto _ : state) {
    use_terminal_screen();
    fit_window_to_screen(s, false);
    start_file_cycle(s);
    s.file.handle = open_sized(path, size);
    s.file.size = size;
    s.file.name = path;
    load_window(s);
    for (int i = 0; i < 1000; ++i) host.keys({moves[i % 6]});
    host.keys({key_esc});
    edit_file(s);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  ::unlink(path.c_str());
}
BENCHMARK(BM_KeysInTheEditor)->Args({80, 25})->Args({250, 80})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_StepSmallFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFiveGibStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFiveGibEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva

BENCHMARK_MAIN();
