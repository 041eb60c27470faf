// A fill of a range of a cached file, written as the editor's fill writes
// it today (MiB writes and one sync) and as a journaled write (its old
// bytes copied to the journal and synced first), in turn:
//   journal_fill_once [MIB] [ROUNDS] [FOLDER] [BATCH_MIB]
// prints each round's times and the medians and their ratio. BATCH_MIB sets
// the most old bytes a batch of the journal holds (16 by default, as the
// program has it; as large as the fill for the whole in one batch).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/file_layer.h"
#include "host/journal.h"
#include "host/os_files.h"

namespace {

using morva::file_mode;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The editor's fill: whole patterns to a MiB block, written block by
// block, then one sync.
void plain_fill(int handle, int64_t count, const std::vector<uint8_t>& pattern) {
  const int64_t n = static_cast<int64_t>(pattern.size());
  const int64_t block = std::min<int64_t>(count, (int64_t{1} << 20) / n * n + n);
  std::vector<uint8_t> bytes(static_cast<size_t>(block));
  for (int64_t i = 0; i < block; ++i) bytes[static_cast<size_t>(i)] = pattern[i % n];
  const int64_t step = block / n * n > 0 ? block / n * n : block;
  morva::file_seek(handle, 0);
  for (int64_t done = 0; done < count;) {
    const int64_t part = std::min(step, count - done);
    if (morva::file_write(handle, bytes.data(), part) != part) std::abort();
    done += part;
  }
  morva::file_sync(handle);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 256;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string folder = argc > 3 ? argv[3] : "/tmp/morva_journal_bench";
  const int64_t batch_mib = argc > 4 ? std::atoll(argv[4]) : 0;
  morva::OsFiles files;
  morva::set_files(&files);
  const std::string name = folder + "/data.bin";
  const std::string state = folder + "/state/morva";
  std::system(("mkdir -p '" + folder + "'").c_str());
  const int64_t count = mib << 20;
  {
    // A file of random-looking bytes, in the page cache.
    std::vector<uint8_t> block(size_t{1} << 20);
    uint32_t x = 1;
    for (auto& b : block) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    FILE* f = std::fopen(name.c_str(), "wb");
    for (int64_t i = 0; i < mib; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  const int handle = morva::file_open(name.c_str(), file_mode::read_update);
  if (handle < 0) return 1;
  std::vector<uint8_t> buffer(size_t{1} << 20);
  for (int64_t at = 0; at < count; at += static_cast<int64_t>(buffer.size())) {
    morva::file_read_at(handle, at, buffer.data(), static_cast<int64_t>(buffer.size()));
  }
  std::string why;
  auto session = morva::journal_session::open(state, name, handle, &why);
  if (!session) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  if (batch_mib > 0) session->set_batch_bytes(batch_mib << 20);
  std::vector<double> plain, journaled;
  for (int r = 0; r < rounds; ++r) {
    const std::vector<uint8_t> pattern = {static_cast<uint8_t>(r), 0x55, 0xAA};
    auto t = std::chrono::steady_clock::now();
    plain_fill(handle, count, pattern);
    plain.push_back(seconds_since(t));
    const std::vector<uint8_t> other = {static_cast<uint8_t>(r + 100), 0x33};
    t = std::chrono::steady_clock::now();
    if (!session->write("fill", {morva::fill_region(0, count, other)}, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    journaled.push_back(seconds_since(t));
    std::printf("round %d: plain %.3f s, journaled %.3f s\n", r + 1, plain.back(),
                journaled.back());
  }
  session.reset();  // the run's journals go
  morva::file_close(handle);
  std::printf(
      "%"
      "lld MiB: plain median %.3f s, journaled median %.3f s, ratio %.2f\n",
      static_cast<long long>(mib), median(plain), median(journaled),
      median(journaled) / median(plain));
  std::remove(name.c_str());
  return 0;
}
