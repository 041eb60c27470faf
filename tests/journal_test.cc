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
#include <cstring>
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

// A save's four regions, the last to the file's end, and what they make
// of the file.
std::vector<journal_region> save_regions() {
  const bytes& b = save_bytes();
  return {bytes_region(100, b.data(), 10), bytes_region(5000, b.data(), 300),
          bytes_region(8190, b.data() + 50, 7), bytes_region(11990, b.data(), 10)};
}
void apply_save(bytes& f) {
  const bytes& b = save_bytes();
  std::copy(b.begin(), b.begin() + 10, f.begin() + 100);
  std::copy(b.begin(), b.end(), f.begin() + 5000);
  std::copy(b.begin() + 50, b.begin() + 57, f.begin() + 8190);
  std::copy(b.begin(), b.begin() + 10, f.begin() + 11990);
}

const write_shape shapes[] = {
    {"save", 12000,
     [](journal_session& s, std::string* why) { return s.write("save", save_regions(), why); },
     apply_save},
    {"replace", 50000,
     [](journal_session& s, std::string* why) {
       static const uint8_t abcd[] = {'A', 'B', 'C', 'D'};
       if (!s.begin("replace", why)) return false;
       for (int batch = 0; batch < 3; ++batch) {
         std::vector<journal_region> regions;
         for (int i = 0; i < 8; ++i)
           regions.push_back(bytes_region(100 + (batch * 8 + i) * 997, abcd, 4));
         if (!s.write_batch(regions, why)) return false;
       }
       return s.finish(why);
     },
     [](bytes& f) {
       for (int i = 0; i < 24; ++i) {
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
    // The fill again in batches of 768 KiB, each batch's file writes made
    // while the next one is journaled: three batches, the last cut short.
    {"fill_in_batches", 5 << 19,
     [](journal_session& s, std::string* why) {
       s.set_batch_bytes(768 << 10);
       return s.write("fill_in_batches", {fill_region(3 * 4096 + 17, 2 << 20, {1, 2, 3})}, why);
     },
     [](bytes& f) {
       for (int64_t i = 0; i < (2 << 20); ++i)
         f[static_cast<size_t>(3 * 4096 + 17 + i)] = static_cast<uint8_t>(1 + i % 3);
     }},
    // The save into a journal made ahead of it (as the loop makes it while
    // it waits for a key): its folder synced first, then the write.
    {"save_made_ahead", 12000,
     [](journal_session& s, std::string* why) {
       s.make_ahead();
       return s.write("save_made_ahead", save_regions(), why);
     },
     apply_save},
};

class JournalTest : public ::testing::Test {
 public:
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
    before_write = random_bytes(size, 1);
    write_whole(file, before_write);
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
    bytes b = before_write;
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
  bytes before_write;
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
  host.real_syncs = false;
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
          EXPECT_TRUE(as_left == before_write || as_left == after);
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
          EXPECT_EQ(read_whole(file), before_write);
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

// A fault at each step of a save and of a fill, as the disk or the device
// gives it: before the file is written, the write is refused with its
// reason and the file and the folder are as before; after, the write says
// so, and what reached the file can still be put back.
struct step_fault {
  const char* step;
  // Finds the step's number among the write's events.
  std::function<size_t(const std::vector<TestHost::file_event>&, const std::string& journal_dir)>
      find;
  bool before_the_file;
  const char* says;  // part of the reason
};

size_t first_of(const std::vector<TestHost::file_event>& e, bool sync, const std::string& path,
                bool in) {
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i].sync == sync && (e[i].path.rfind(path, 0) == 0) == in) return i;
  }
  return e.size();
}

size_t last_of(const std::vector<TestHost::file_event>& e, bool sync, const std::string& path) {
  for (size_t i = e.size(); i-- > 0;) {
    if (e[i].sync == sync && e[i].path.rfind(path, 0) == 0) return i;
  }
  return e.size();
}

const step_fault step_faults[] = {
    {"journal write", [](const auto& e, const auto& j) { return first_of(e, false, j, true); },
     true, "the journal cannot be written"},
    {"journal sync", [](const auto& e, const auto& j) { return first_of(e, true, j + "/", true); },
     true, "the journal cannot be synced"},
    {"folder sync",
     [](const auto& e, const auto& j) {
       for (size_t i = 0; i < e.size(); ++i) {
         if (e[i].sync && e[i].path == j) return i;
       }
       return e.size();
     },
     true, "the journal folder cannot be synced"},
    {"file write", [](const auto& e, const auto& j) { return first_of(e, false, j, false); }, false,
     "the write to the file failed"},
    // A later batch: journaled before the first batch's file writes, then
    // synced after them.
    {"second batch's journal write",
     [](const auto& e, const auto& j) {
       const size_t synced = first_of(e, true, j + "/", true);
       for (size_t i = synced; i < e.size(); ++i) {
         if (!e[i].sync && e[i].path.rfind(j, 0) == 0) return i;
       }
       return e.size();
     },
     true, "the journal cannot be written"},
    {"second batch's journal sync",
     [](const auto& e, const auto& j) {
       const size_t file = first_of(e, false, j, false);
       for (size_t i = file; i < e.size(); ++i) {
         if (e[i].sync && e[i].path.rfind(j + "/", 0) == 0) return i;
       }
       return e.size();
     },
     false, "the journal cannot be synced"},
    {"file sync", [](const auto& e, const auto& j) { return first_of(e, true, j, false); }, false,
     "the file could not be synced"},
    {"journal mark", [](const auto& e, const auto& j) { return last_of(e, false, j); }, false,
     "marked finished"},
    {"journal mark's sync", [](const auto& e, const auto& j) { return last_of(e, true, j + "/"); },
     false, "marked finished"},
};

TEST_F(JournalTest, AFaultAtEachStepRefusesBeforeTheFileOrSaysSoAfter) {
  for (const write_shape* w : {&shapes[0], &shapes[2], &shapes[3]}) {
    for (const step_fault& f : step_faults) {
      // A write of one batch has no second one.
      const bool in_batches = std::string(w->name) == "fill_in_batches";
      if (!in_batches && std::string(f.step).find("second batch") == 0) continue;
      for (const int err : {ENOSPC, EIO}) {
        SCOPED_TRACE(testing::Message() << w->name << ", " << f.step << ", errno " << err);
        std::filesystem::remove_all(host.state_folder);
        start(w->file_size);
        size_t at;
        {
          auto s = session();
          host.file_events.clear();
          std::string why;
          ASSERT_TRUE(w->run(*s, &why));
          at = f.find(host.file_events, host.state_folder);
          ASSERT_LT(at, host.file_events.size());
        }
        start(w->file_size);
        std::string why;
        {
          auto s = session();
          host.file_events.clear();
          host.fault_at_event = static_cast<int64_t>(at);
          host.fault_errno = err;
          EXPECT_FALSE(w->run(*s, &why));
          host.fault_at_event = -1;
          EXPECT_NE(why.find(f.says), std::string::npos) << why;
          if (err == ENOSPC && (f.before_the_file || std::string(f.says) == "marked finished")) {
            EXPECT_NE(why.find("no space left in " + host.state_folder), std::string::npos) << why;
          }
          if (f.before_the_file) {
            EXPECT_EQ(read_whole(file), before_write);
            EXPECT_TRUE(journals().empty());
            EXPECT_TRUE(s->writes().empty());
            // Refused, the write leaves the way clear for the next.
            EXPECT_TRUE(w->run(*s, &why)) << why;
            EXPECT_EQ(read_whole(file), expected_after(*w));
            continue;
          }
          // What reached the file is one of the run's writes: it can be
          // taken back.
          ASSERT_EQ(s->writes().size(), 1u);
          std::string taken;
          EXPECT_TRUE(s->take_back(&taken)) << taken;
          EXPECT_EQ(read_whole(file), before_write);
        }
        // The run over, its journals are gone, but for one whose file was
        // never synced: the next open offers it.
        reopen();
        auto s = session();
        const auto left = s->find_left_journals();
        EXPECT_EQ(left.size(), std::string(f.step) == "file sync" ? 1u : 0u);
      }
    }
  }
}

// Old bytes that cannot be read cannot be put back: the write is refused.
TEST_F(JournalTest, OldBytesThatCannotBeReadRefuseTheWrite) {
  start(12000);
  auto s = session();
  host.failing_reads = 1;
  std::string why;
  EXPECT_FALSE(shapes[0].run(*s, &why));
  EXPECT_EQ(why, "the old bytes at offset 100 cannot be read");
  EXPECT_EQ(read_whole(file), before_write);
  EXPECT_TRUE(journals().empty());
}

// The folder: made when missing (mode 700, its parents too), refused when
// it is a symbolic link, another's, or open to the group or others.
TEST_F(JournalTest, JournalFolderMadeWhenMissingOwnAndPrivate) {
  start(1000);
  host.state_folder = dir + "/a/b/morva";
  std::string why;
  auto s = session(&why);
  ASSERT_TRUE(s) << why;
  struct stat st;
  ASSERT_EQ(::stat(host.state_folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir + "/a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const uint8_t x[] = {'x'};
  EXPECT_TRUE(s->write("save", {bytes_region(10, x, 1)}, &why)) << why;
}

TEST_F(JournalTest, JournalFolderRefusedWhenALinkOrOpenToOthers) {
  start(1000);
  const std::string elsewhere = dir + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir + "/state").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), host.state_folder.c_str()), 0);
  std::string why;
  EXPECT_FALSE(session(&why));
  EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;
  ASSERT_EQ(::unlink(host.state_folder.c_str()), 0);
  for (const mode_t mode : {0770, 0707, 0750}) {
    ASSERT_EQ(::mkdir(host.state_folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(host.state_folder.c_str(), mode), 0);
    EXPECT_FALSE(session(&why)) << mode;
    EXPECT_NE(why.find("not the user's own, or others may use it"), std::string::npos) << why;
    ASSERT_EQ(::rmdir(host.state_folder.c_str()), 0);
  }
  // Where a file stands in the way of a parent.
  write_whole(dir + "/state2", {1});
  host.state_folder = dir + "/state2/morva";
  EXPECT_FALSE(session(&why));
  EXPECT_NE(why.find("cannot be made"), std::string::npos) << why;
  host.state_folder = "";
  EXPECT_FALSE(session(&why));
  EXPECT_NE(why.find("no folder"), std::string::npos) << why;
  EXPECT_EQ(read_whole(file), before_write);
}

TEST_F(JournalTest, JournalFolderUnwritableRefusesTheWrite) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder; run as another user too";
  start(1000);
  auto s = session();
  ASSERT_TRUE(s);
  ASSERT_EQ(::chmod(host.state_folder.c_str(), 0500), 0);
  const uint8_t x[] = {'x'};
  std::string why;
  EXPECT_FALSE(s->write("save", {bytes_region(10, x, 1)}, &why));
  EXPECT_NE(why.find("the journal cannot be made: Permission denied"), std::string::npos) << why;
  EXPECT_EQ(read_whole(file), before_write);
}

TEST_F(JournalTest, JournalFolderOfAnotherUserOrAJournalPlantedIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  start(1000);
  ASSERT_EQ(::mkdir((dir + "/state").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(host.state_folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(host.state_folder.c_str(), 65534, 65534), 0);
  std::string why;
  EXPECT_FALSE(session(&why));
  EXPECT_NE(why.find("not the user's own"), std::string::npos) << why;
  ASSERT_EQ(::chown(host.state_folder.c_str(), 0, 0), 0);
  // A journal of this file, but another user's.
  auto s = session();
  ASSERT_TRUE(s);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  char name[80];
  std::snprintf(name, sizeof name, "%lx-%lx-9.journal", static_cast<unsigned long>(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  const std::string planted = host.state_folder + "/" + name;
  write_whole(planted, {'M', 'O', 'R', 'V', 'A'});
  ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  const auto left = s->find_left_journals();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].reason, "it is not the user's own");
  EXPECT_FALSE(s->put_back(left[0], &why));
  EXPECT_TRUE(s->retire(left[0], &why));
  EXPECT_TRUE(journals().empty());
  EXPECT_EQ(read_whole(file), before_write);
}

// An unfinished journal, as a crash between the file's sync and the
// journal's mark leaves it.
class JournalLeftTest : public JournalTest {
 public:
  std::string crash_after_file_sync(const write_shape& w) {
    start(w.file_size);
    size_t sync;
    {
      auto s = session();
      host.file_events.clear();
      std::string why;
      EXPECT_TRUE(w.run(*s, &why));
      sync = first_of(host.file_events, true, host.state_folder, false);
    }
    start(w.file_size);
    {
      auto s = session();
      host.file_events.clear();
      host.power_cut_after = static_cast<int64_t>(sync);
      std::string why;
      w.run(*s, &why);
    }
    close();
    host.lose_unsynced({});
    const auto names = journals();
    EXPECT_EQ(names.size(), 1u);
    reopen();
    return names.empty() ? "" : host.state_folder + "/" + names[0];
  }
};

TEST_F(JournalLeftTest, DescribedWithItsWriteAndWhatEachRegionHolds) {
  host.wall_seconds = 1712345678;
  crash_after_file_sync(shapes[1]);
  auto s = session();
  const auto left = s->find_left_journals();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].reason, "");
  EXPECT_EQ(left[0].contents.label, "replace");
  EXPECT_EQ(left[0].contents.path, file);
  EXPECT_EQ(left[0].contents.time, 1712345678);
  EXPECT_EQ(left[0].contents.records.size(), 24u);
  EXPECT_EQ(left[0].contents.bytes(), 96);
  EXPECT_FALSE(left[0].contents.finished);
  EXPECT_EQ(left[0].count(region_holds::new_bytes), 24);
  // Put back by hand in part: those regions hold their old bytes, the
  // rest the new.
  std::vector<uint8_t> now = read_whole(file);
  std::copy(before_write.begin() + 100, before_write.begin() + 104, now.begin() + 100);
  write_whole(file, now);
  const auto again = s->find_left_journals();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].holds[0], region_holds::old_bytes);
  EXPECT_EQ(again[0].count(region_holds::new_bytes), 23);
  std::string why;
  EXPECT_TRUE(s->put_back(again[0], &why)) << why;
  EXPECT_EQ(read_whole(file), before_write);
}

// A fill cut short part of the way holds some of its new bytes: still put
// back whole.
TEST_F(JournalLeftTest, AFillCutPartOfTheWayHoldsSomeOfEach) {
  const write_shape& w = shapes[2];
  start(w.file_size);
  size_t second_file_write;
  {
    auto s = session();
    host.file_events.clear();
    std::string why;
    ASSERT_TRUE(w.run(*s, &why));
    second_file_write = first_of(host.file_events, false, host.state_folder, false) + 1;
  }
  start(w.file_size);
  {
    auto s = session();
    host.file_events.clear();
    host.power_cut_after = static_cast<int64_t>(second_file_write);
    std::string why;
    w.run(*s, &why);
  }
  close();
  host.lose_unsynced({});
  reopen();
  auto s = session();
  const auto left = s->find_left_journals();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].holds, std::vector<region_holds>{region_holds::some_of_each});
  std::string why;
  EXPECT_TRUE(s->put_back(left[0], &why)) << why;
  EXPECT_EQ(read_whole(file), before_write);
}

struct left_case {
  const char* name;
  // Changes the journal, the file, or which file it is of.
  std::function<void(JournalLeftTest&, const std::string& journal)> change;
  const char* says;
};

void flip(const std::string& path, size_t at) {
  bytes b = read_whole(path);
  b.at(at) ^= 0x40;
  write_whole(path, b);
}

const left_case left_cases[] = {
    {"of another file",
     [](JournalLeftTest& t, const std::string& j) {
       // Named for another file, as a journal copied over would be.
       const std::string other = t.dir + "/other.bin";
       write_whole(other, read_whole(t.file));
       struct stat st;
       ASSERT_EQ(::stat(other.c_str(), &st), 0);
       char name[80];
       std::snprintf(name, sizeof name, "/%lx-%lx-1.journal", static_cast<unsigned long>(st.st_dev),
                     static_cast<unsigned long>(st.st_ino));
       ASSERT_EQ(::rename(j.c_str(), (t.host.state_folder + name).c_str()), 0);
       t.file = other;
       t.reopen();
     },
     "it is a journal of another file"},
    {"file cut short since",
     [](JournalLeftTest& t, const std::string&) {
       ASSERT_EQ(::truncate(t.file.c_str(), 40000), 0);
     },
     "the file is 40000 bytes long now, 50000 when the journal was written"},
    {"file changed since",
     [](JournalLeftTest& t, const std::string&) {
       bytes b = read_whole(t.file);
       b[100 + 997 * 5 + 1] ^= 1;
       write_whole(t.file, b);
     },
     "the bytes at offset 5085 are neither the old nor the new ones: the file was changed since"},
    {"header damaged", [](JournalLeftTest&, const std::string& j) { flip(j, 58); },
     "its header is damaged"},
    {"another version",
     [](JournalLeftTest&, const std::string& j) {
       bytes b = read_whole(j);
       b[8] = 2;
       write_whole(j, b);
     },
     "it is of version 2, not 1"},
    {"not a journal", [](JournalLeftTest&, const std::string& j) { flip(j, 0); },
     "it is not a Morva journal"},
    {"damaged in its first batch",
     [](JournalLeftTest& t, const std::string& j) {
       flip(j, 56 + 7 + t.file.size() + 8 + 32 + 20);
     },
     "checksum does not match"},
};

TEST_F(JournalLeftTest, IgnoredWithItsReasonNeverApplied) {
  for (const left_case& c : left_cases) {
    SCOPED_TRACE(c.name);
    file = dir + "/data.bin";
    std::filesystem::remove_all(host.state_folder);
    const std::string journal = crash_after_file_sync(shapes[1]);
    const bytes as_left = read_whole(file);
    ASSERT_NE(as_left, before_write);
    c.change(*this, journal);
    const bytes changed = read_whole(file);
    auto s = session();
    ASSERT_TRUE(s);
    const auto left = s->find_left_journals();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].reason.find(c.says), std::string::npos) << left[0].reason;
    std::string why;
    EXPECT_FALSE(s->put_back(left[0], &why));
    EXPECT_EQ(why, left[0].reason);
    EXPECT_EQ(read_whole(file), changed);
    EXPECT_TRUE(s->retire(left[0], &why));
    EXPECT_TRUE(journals().empty());
  }
}

// A journal's parser over every cut of a whole one: a cut never makes it
// refuse a journal whose header is whole, and it keeps exactly the batches
// that end before the cut; over every byte flipped, it never yields a
// region the journal does not hold, nor a finished write with fewer.
TEST_F(JournalTest, ParserKeepsTheWholeBatchesOfEveryCutAndNoFlipMakesARegion) {
  const write_shape& w = shapes[1];
  start(w.file_size);
  bytes whole;
  {
    auto s = session();
    std::string why;
    ASSERT_TRUE(w.run(*s, &why));
    const auto names = journals();
    ASSERT_EQ(names.size(), 1u);
    whole = read_whole(host.state_folder + "/" + names[0]);
  }
  const auto parse = [](const bytes& b, journal_contents* c, std::string* why) {
    return parse_journal(
        [&b](int64_t at, void* out, int64_t count) -> int64_t {
          if (at >= static_cast<int64_t>(b.size())) return 0;
          const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(b.size()) - at);
          std::memcpy(out, b.data() + at, static_cast<size_t>(n));
          return n;
        },
        static_cast<int64_t>(b.size()), c, why);
  };
  journal_contents all;
  std::string why;
  ASSERT_TRUE(parse(whole, &all, &why)) << why;
  ASSERT_TRUE(all.finished);
  ASSERT_EQ(all.records.size(), 24u);
  const size_t header = 56 + 7 + file.size() + 8;
  // Each batch: eight regions of 4 bytes, one checksum each, and its end.
  const size_t region_frame = 32 + 16 + 8 + 4 + 8;
  const size_t batch = 8 * region_frame + 32 + 16 + 8;
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    journal_contents c;
    const bool ok = parse(bytes(whole.begin(), whole.begin() + cut), &c, &why);
    if (cut < header) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(why, "it is cut short in its header");
      continue;
    }
    ASSERT_TRUE(ok) << why;
    const size_t batches = std::min<size_t>(3, (cut - header) / batch);
    EXPECT_EQ(c.records.size(), batches * 8);
    EXPECT_EQ(c.unused_tail,
              cut == whole.size() ? 0 : static_cast<int64_t>(cut - header - batches * batch));
    EXPECT_EQ(c.finished, cut == whole.size());
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    SCOPED_TRACE(at);
    bytes b = whole;
    b[at] ^= 0x01;
    journal_contents c;
    if (!parse(b, &c, &why)) continue;
    ASSERT_LE(c.records.size(), all.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(c.records[i].offset, all.records[i].offset);
      EXPECT_EQ(c.records[i].length, all.records[i].length);
    }
    if (c.finished) {
      EXPECT_EQ(c.records.size(), all.records.size());
    }
    // A flip before the last batch is damage in the middle.
    if (at >= header && at < header + 2 * batch) ADD_FAILURE() << "taken as a batch cut short";
  }
}

// Two sessions on one file: the second is refused while the first holds
// it, from this process or another.
TEST_F(JournalTest, TheFileIsOneSessionsAtATime) {
  start(1000);
  auto first = session();
  ASSERT_TRUE(first);
  const int second_handle = host.open_file(file.c_str(), file_mode::read_update);
  std::string why;
  EXPECT_FALSE(journal_session::open(host.state_folder, file, second_handle, &why));
  EXPECT_EQ(why, "another Morva is writing this file");
  first.reset();
  close();
  EXPECT_TRUE(journal_session::open(host.state_folder, file, second_handle, &why)) << why;
  host.close_file(second_handle);
}

// Writes taken back and written again, each as a journaled write of its
// own; the run's journals go when the file is left.
TEST_F(JournalTest, TakeBackAndRedoWalkTheRunsWrites) {
  start(shapes[0].file_size);
  auto s = session();
  std::string why;
  ASSERT_TRUE(shapes[0].run(*s, &why)) << why;
  const bytes after_save = read_whole(file);
  ASSERT_TRUE(s->write("fill", {fill_region(90, 6000, {'z'})}, &why)) << why;
  const bytes after_fill = read_whole(file);
  ASSERT_EQ(s->writes().size(), 2u);
  EXPECT_EQ(s->writes()[1].contents.label, "fill");
  EXPECT_TRUE(s->take_back(&why)) << why;
  EXPECT_EQ(read_whole(file), after_save);
  EXPECT_TRUE(s->take_back(&why)) << why;
  EXPECT_EQ(read_whole(file), before_write);
  EXPECT_FALSE(s->take_back(&why));
  EXPECT_EQ(why, "no write to take back");
  ASSERT_EQ(s->taken_back().size(), 2u);
  EXPECT_EQ(s->taken_back()[1].contents.label, "take back save");
  EXPECT_TRUE(s->redo(&why)) << why;
  EXPECT_EQ(read_whole(file), after_save);
  EXPECT_TRUE(s->redo(&why)) << why;
  EXPECT_EQ(read_whole(file), after_fill);
  EXPECT_EQ(s->writes().back().contents.label, "fill");
  EXPECT_TRUE(s->take_back(&why)) << why;
  // A new write: what was taken back stays taken back.
  const uint8_t x[] = {'x'};
  ASSERT_TRUE(s->write("save", {bytes_region(0, x, 1)}, &why));
  EXPECT_TRUE(s->taken_back().empty());
  EXPECT_FALSE(s->redo(&why));
  // A change by another program since: not taken back over it.
  bytes changed = read_whole(file);
  changed[0] = 'y';
  write_whole(file, changed);
  EXPECT_FALSE(s->take_back(&why));
  EXPECT_EQ(why, "the file was changed since that write");
  EXPECT_FALSE(journals().empty());
  s.reset();
  EXPECT_TRUE(journals().empty());
  EXPECT_EQ(read_whole(file), changed);
}

// A journal made ahead (once after the open and after each write, while
// the loop waits): the write then syncs only its journal and its mark, not
// the folder; it is no journal left to the next open, and goes with the
// run. One that cannot be made leaves the write to make its own.
TEST_F(JournalTest, AJournalMadeAheadLeavesTheWriteTwoSyncsOfItsOwn) {
  start(12000);
  const auto syncs_in = [this](const std::string& path) {
    int n = 0;
    for (const auto& e : host.file_events) n += e.sync && e.path == path;
    return n;
  };
  std::string why;
  {
    auto s = session();
    ASSERT_TRUE(s);
    host.file_events.clear();
    s->make_ahead();
    s->make_ahead();  // one is made: no second
    ASSERT_EQ(host.file_events.size(), 1u);
    EXPECT_TRUE(host.file_events[0].sync);
    EXPECT_EQ(host.file_events[0].path, host.state_folder);
    ASSERT_EQ(journals().size(), 1u);
    EXPECT_TRUE(s->find_left_journals().empty());
    EXPECT_EQ(journals().size(), 1u);
    host.file_events.clear();
    ASSERT_TRUE(shapes[0].run(*s, &why)) << why;
    EXPECT_EQ(read_whole(file), expected_after(shapes[0]));
    EXPECT_EQ(syncs_in(host.state_folder), 0);
    EXPECT_EQ(syncs_in(host.state_folder + "/" + journals()[0]), 2);
    EXPECT_EQ(syncs_in(file), 1);
    // The next write, with none made ahead: its own, and the folder synced.
    host.file_events.clear();
    ASSERT_TRUE(s->write("again", {bytes_region(0, save_bytes().data(), 4)}, &why)) << why;
    EXPECT_EQ(syncs_in(host.state_folder), 1);
    // Made again after a write, and gone with the run.
    s->make_ahead();
    EXPECT_EQ(journals().size(), 3u);
  }
  EXPECT_TRUE(journals().empty());
  // The folder's sync fails: none is kept, none tried again before the next
  // write, and the write makes its own.
  start(12000);
  {
    auto s = session();
    ASSERT_TRUE(s);
    host.file_events.clear();
    host.fault_at_event = 0;
    s->make_ahead();
    host.fault_at_event = -1;
    EXPECT_TRUE(journals().empty());
    s->make_ahead();
    EXPECT_EQ(host.file_events.size(), 1u);
    host.file_events.clear();
    ASSERT_TRUE(shapes[0].run(*s, &why)) << why;
    EXPECT_EQ(read_whole(file), expected_after(shapes[0]));
    EXPECT_EQ(syncs_in(host.state_folder), 1);
  }
  // A folder that does not take a new file: none made, and the write says why.
  {
    auto s = session();
    ASSERT_TRUE(s);
    ASSERT_EQ(::chmod(host.state_folder.c_str(), 0500), 0);
    s->make_ahead();
    if (::geteuid() != 0) {
      EXPECT_TRUE(journals().empty());
      EXPECT_FALSE(s->write("refused", {bytes_region(0, save_bytes().data(), 4)}, &why));
      EXPECT_NE(why.find("the journal cannot be made"), std::string::npos) << why;
    }
    ::chmod(host.state_folder.c_str(), 0700);
  }
}

}  // namespace
}  // namespace morva
