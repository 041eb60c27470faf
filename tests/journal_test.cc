// The journal of writes to the user's file, on the test host: crashes at
// every step with every way the disk may keep what was not synced, the
// faults of each step, the folder's checks, journals that must be ignored,
// the lock, and taking writes back.
#include "host/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/file_layer.h"
#include "tests/test_host.h"

namespace morva {
namespace {

using bytes = std::vector<uint8_t>;

bytes read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_whole(const std::string& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(g());
  return b;
}

// A write as the editor makes them: a save (a few regions, one batch), a
// replace of all (many small regions, batch by batch) and a fill (one
// region of some MiB, copied in several pieces).
struct write_shape {
  const char* name;
  size_t file_size;
  std::function<bool(journal_session&, std::string*)> run;
  std::function<void(bytes&)> apply;  // what the write makes of the file
};

const bytes& save_bytes() {
  static const bytes b = random_bytes(300, 7);
  return b;
}

const write_shape shapes[] = {
    {"save", 12000,
     [](journal_session& s, std::string* why) {
       const bytes& b = save_bytes();
       return s.write("save",
                      {bytes_region(100, b.data(), 10), bytes_region(5000, b.data(), 300),
                       bytes_region(8190, b.data() + 50, 7)},
                      why);
     },
     [](bytes& f) {
       const bytes& b = save_bytes();
       std::copy(b.begin(), b.begin() + 10, f.begin() + 100);
       std::copy(b.begin(), b.end(), f.begin() + 5000);
       std::copy(b.begin() + 50, b.begin() + 57, f.begin() + 8190);
     }},
    {"replace", 50000,
     [](journal_session& s, std::string* why) {
       static const uint8_t abcd[] = {'A', 'B', 'C', 'D'};
       if (!s.begin("replace", why)) return false;
       for (int batch = 0; batch < 4; ++batch) {
         std::vector<journal_region> regions;
         for (int i = 0; i < 10; ++i)
           regions.push_back(bytes_region(100 + (batch * 10 + i) * 997, abcd, 4));
         if (!s.write_batch(regions, why)) return false;
       }
       return s.finish(why);
     },
     [](bytes& f) {
       for (int i = 0; i < 40; ++i) {
         for (int j = 0; j < 4; ++j)
           f[static_cast<size_t>(100 + i * 997 + j)] = static_cast<uint8_t>('A' + j);
       }
     }},
    {"fill", 5 << 19,
     [](journal_session& s, std::string* why) {
       return s.write("fill", {fill_region(3 * 4096 + 17, 2 << 20, {1, 2, 3})}, why);
     },
     [](bytes& f) {
       for (int64_t i = 0; i < (2 << 20); ++i)
         f[static_cast<size_t>(3 * 4096 + 17 + i)] = static_cast<uint8_t>(1 + i % 3);
     }},
};

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = ::testing::TempDir() + "morva_journal_XXXXXX";
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    dir = t;
    file = dir + "/data.bin";
    host.state_folder = dir + "/state/morva";
  }
  void TearDown() override {
    close();
    ::chmod(host.state_folder.c_str(), 0700);
    std::filesystem::remove_all(dir);
  }

  // The user's file as it was before any write, open for update.
  void start(size_t size) {
    close();
    original = random_bytes(size, 1);
    write_whole(file, original);
    handle = host.open_file(file.c_str(), file_mode::read_update);
    ASSERT_GE(handle, 0);
  }
  std::unique_ptr<journal_session> session(std::string* why = nullptr) {
    std::string reason;
    auto s = journal_session::open(host.state_folder, file, handle, &reason);
    if (why != nullptr) *why = reason;
    return s;
  }
  void close() {
    if (handle >= 0) host.close_file(handle);
    handle = -1;
  }
  void reopen() {
    close();
    handle = host.open_file(file.c_str(), file_mode::read_update);
    ASSERT_GE(handle, 0);
  }
  bytes expected_after(const write_shape& w) {
    bytes b = original;
    w.apply(b);
    return b;
  }
  // The journals in the state folder.
  std::vector<std::string> journals() {
    std::vector<std::string> names;
    const int f = host.open_private_folder(host.state_folder.c_str());
    if (f < 0) return names;
    host.list_folder(f, &names);
    host.close_file(f);
    return names;
  }

  TestHost host;
  std::string dir, file;
  bytes original;
  int handle = -1;
};

// Which of n writes the disk loses, case by case: every way for a few,
// and for more none, all, each alone lost and each alone kept.
std::vector<std::vector<bool>> losses(size_t n) {
  std::vector<std::vector<bool>> table;
  if (n <= 4) {
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
      std::vector<bool> lost(n);
      for (size_t i = 0; i < n; ++i) lost[i] = (mask >> i) & 1;
      table.push_back(lost);
    }
    return table;
  }
  table.push_back(std::vector<bool>(n, false));
  table.push_back(std::vector<bool>(n, true));
  for (size_t i = 0; i < n; ++i) {
    std::vector<bool> one(n, false);
    one[i] = true;
    table.push_back(one);
    std::vector<bool> all_but(n, true);
    all_but[i] = false;
    table.push_back(all_but);
  }
  return table;
}

class JournalCrashTest : public JournalTest, public ::testing::WithParamInterface<write_shape> {};

// The process ends after each write and each sync of the write in turn;
// then each way the disk may keep the writes not synced. Opened again, an
// unfinished journal puts back the file exactly as before, or keeps it as
// the crash left it; with none left, the file is either wholly before or
// wholly after the write.
TEST_P(JournalCrashTest, EveryStepEveryLossPutsBackOrKeeps) {
  const write_shape& w = GetParam();
  start(w.file_size);
  const bytes after = expected_after(w);
  // The write from a fresh start, the power cut after step `cut`, the disk
  // then as `lost` says: how many writes were not synced.
  const auto crash = [&](size_t cut, const std::vector<bool>& lost) {
    start(w.file_size);
    std::filesystem::remove_all(host.state_folder);
    host.file_events.clear();
    size_t unsynced;
    {
      auto s = session();
      host.power_cut_after = static_cast<int64_t>(cut);
      std::string why;
      w.run(*s, &why);
      EXPECT_TRUE(host.power_is_cut());
      unsynced = host.unsynced_writes();
      // The process ends: nothing it does on the way out reaches the disk.
    }
    close();
    host.lose_unsynced(lost);
    return unsynced;
  };
  size_t steps;
  {
    start(w.file_size);
    auto s = session();
    ASSERT_TRUE(s);
    host.file_events.clear();
    std::string why;
    ASSERT_TRUE(w.run(*s, &why)) << why;
    steps = host.file_events.size();
    ASSERT_EQ(read_whole(file), after);
  }
  int offered = 0;
  for (size_t cut = 0; cut < steps; ++cut) {
    const size_t unsynced = crash(cut, {});
    const auto table = losses(unsynced);
    for (size_t loss = 0; loss < table.size(); ++loss) {
      for (const bool put_back : {true, false}) {
        SCOPED_TRACE(testing::Message() << "cut after step " << cut << " of " << steps << ", loss "
                                        << loss << (put_back ? ", put back" : ", kept"));
        ASSERT_EQ(crash(cut, table[loss]), unsynced);
        const bytes as_left = read_whole(file);
        reopen();
        auto s = session();
        ASSERT_TRUE(s);
        const std::vector<left_journal> left = s->find_left_journals();
        if (left.empty()) {
          EXPECT_TRUE(as_left == original || as_left == after);
          EXPECT_TRUE(journals().empty());
          continue;
        }
        ++offered;
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].reason, "");
        EXPECT_EQ(left[0].contents.label, w.name);
        EXPECT_EQ(left[0].contents.time, host.wall_seconds);
        EXPECT_EQ(left[0].count(region_holds::neither), 0);
        std::string why;
        if (put_back) {
          ASSERT_TRUE(s->put_back(left[0], &why)) << why;
          EXPECT_EQ(read_whole(file), original);
        } else {
          ASSERT_TRUE(s->retire(left[0], &why)) << why;
          EXPECT_EQ(read_whole(file), as_left);
        }
        EXPECT_TRUE(s->find_left_journals().empty());
        EXPECT_TRUE(journals().empty());
      }
      if (HasFatalFailure()) return;
    }
  }
  // Some cuts come between the journal's sync and its mark.
  EXPECT_GT(offered, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, JournalCrashTest, ::testing::ValuesIn(shapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morva
