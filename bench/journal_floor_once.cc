// The least a journaled fill can take on this disk: the same writes as
// journal_fill_once with nothing of Morva's around them. A plain fill (MiB
// writes and one fdatasync), then the old bytes read and written to a new
// file in the folder, synced with the folder, the file written (its
// writeback started a MiB at a time) and synced, and the new file marked
// and synced. With `thread`, the old bytes go to the new file on a thread
// of their own, in batches of BATCH MiB, each batch's new bytes written
// once its old bytes are synced.
//
//   build/bench/journal_floor_once [BATCH_MIB [thread]]
//
// Prints each round's times and the median ratio over 7 rounds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t size = int64_t{256} << 20;
  const int64_t batch = (argc > 1 ? std::atoll(argv[1]) : 256) << 20;
  const bool threaded = argc > 2 && std::string(argv[2]) == "thread";
  const std::string folder = "/tmp/morva_journal_bench";
  const std::string name = folder + "/floor.bin", journal = folder + "/floor.journal";
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) return 1;
  std::vector<char> block(size_t{1} << 20);
  uint32_t x = 1;
  for (char& c : block) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  const int fd = ::open(name.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  for (int64_t at = 0; at < size; at += static_cast<int64_t>(block.size()))
    if (::pwrite(fd, block.data(), block.size(), at) < 0) return 1;
  ::fdatasync(fd);
  const auto whole = [&](int f, const char* p, int64_t n, int64_t at) {
    return ::pwrite(f, p, static_cast<size_t>(n), at) == n;
  };
  std::vector<double> ratios;
  for (int round = 0; round < 7; ++round) {
    std::vector<char> fill(block.size(), static_cast<char>(round));
    double t0 = seconds();
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(fill.size()))
      if (!whole(fd, fill.data(), static_cast<int64_t>(fill.size()), at)) return 1;
    ::fdatasync(fd);
    const double plain = seconds() - t0;

    t0 = seconds();
    ::unlink(journal.c_str());
    const int j = ::open(journal.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    const int dir = ::open(folder.c_str(), O_RDONLY);
    const int64_t batches = (size + batch - 1) / batch;
    int64_t synced = 0;
    std::mutex lock;
    std::condition_variable ready;
    const auto copy_old = [&] {
      std::vector<char> old(block.size());
      for (int64_t k = 0; k < batches; ++k) {
        for (int64_t at = k * batch; at < std::min(size, (k + 1) * batch);
             at += static_cast<int64_t>(old.size())) {
          if (::pread(fd, old.data(), old.size(), at) < 0 ||
              !whole(j, old.data(), static_cast<int64_t>(old.size()), at))
            std::abort();
          ::sync_file_range(j, at, static_cast<int64_t>(old.size()), SYNC_FILE_RANGE_WRITE);
        }
        ::fdatasync(j);
        if (k == 0) ::fsync(dir);
        {
          std::lock_guard<std::mutex> l(lock);
          synced = k + 1;
        }
        ready.notify_one();
      }
    };
    std::thread copier;
    if (threaded) {
      copier = std::thread(copy_old);
    } else {
      copy_old();
    }
    std::vector<char> next(block.size(), static_cast<char>(round + 1));
    for (int64_t k = 0; k < batches; ++k) {
      {
        std::unique_lock<std::mutex> l(lock);
        ready.wait(l, [&] { return synced > k; });
      }
      for (int64_t at = k * batch; at < std::min(size, (k + 1) * batch);
           at += static_cast<int64_t>(next.size())) {
        if (!whole(fd, next.data(), static_cast<int64_t>(next.size()), at)) return 1;
        ::sync_file_range(fd, at, static_cast<int64_t>(next.size()), SYNC_FILE_RANGE_WRITE);
      }
    }
    if (copier.joinable()) copier.join();
    ::fdatasync(fd);
    if (!whole(j, "done", 4, 0)) return 1;
    ::fdatasync(j);
    const double journaled = seconds() - t0;
    ::close(j);
    ::close(dir);
    ratios.push_back(journaled / plain);
    std::printf("round %d: plain %.3f s, journaled %.3f s\n", round + 1, plain, journaled);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("batch %lld MiB%s: median ratio %.2f\n", static_cast<long long>(batch >> 20),
              threaded ? " on a thread" : "", ratios[ratios.size() / 2]);
  ::close(fd);
  ::unlink(name.c_str());
  ::unlink(journal.c_str());
}
