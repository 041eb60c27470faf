// What a line, page or end step of the editor costs: loading and painting
// the window, near the start and near the end of a 5 GiB sparse file, and
// in a small file as the reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "host/file_layer.h"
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
BENCHMARK(BM_StepSmallFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFiveGibStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepFiveGibEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva

BENCHMARK_MAIN();
