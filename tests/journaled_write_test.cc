// The program's writes through the journal, as the user meets them: a write
// the journal refuses keeps the typed bytes; a save, a fill and a replace of
// all cut by a power cut at every step are put back or kept when the file is
// opened again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/editor_fixture.h"

namespace morva {
namespace {

class JournaledWriteTest : public EditorTest {
 protected:
  // The status line as the last key was read.
  std::string last_status() const { return status_at_read(host_.screens_at_read.size() - 1); }
};

// No journal can be made: the save is refused with the reason before any
// byte of the file changes, and the typed bytes stay typed, to be saved
// once it can be.
TEST_F(JournaledWriteTest, ARefusedSaveKeepsTheTypedBytes) {
  const std::string path = make_file("abcdef");
  // A file where the folder would be.
  const std::string blocked = dir_ + ".state";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
  std::ofstream(blocked + "/morva") << "not a folder";
  run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', TestHost::no_key_now, key_esc, 'n'});
  EXPECT_EQ(read_file(path), "abcdef");
  // Asked, refused with its reason, then asked again at the next Esc, the
  // typed byte still there.
  bool refused = false;
  size_t asked = 0;
  for (size_t n = 0; n < host_.screens_at_read.size(); ++n) {
    const std::string status = status_at_read(n);
    refused |= status.find("Nothing written: ") != std::string::npos;
    asked += status.find("Save changes made to the file? Y/N") != std::string::npos ? 1 : 0;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(asked, 2u);
  EXPECT_TRUE(host_.writes.empty());
}

// While the editor waits for a key the next write's journal is made, its
// name synced with the folder: the save then syncs its journal twice (the
// old bytes, the mark) and the folder not at all.
TEST_F(JournaledWriteTest, ASaveAfterAPauseSyncsItsJournalTwiceAndNotTheFolder) {
  const std::string path = make_file("abcdef");
  run_loop(path, {TestHost::no_key_now, key_f3, 'X', key_f3, key_esc, 'y', key_esc});
  EXPECT_EQ(read_file(path), "Xbcdef");
  // The save: from the journal's first write to its mark's sync (the file
  // left after it syncs the folder once more, as its journal goes).
  const std::string folder = host_.state_folder;
  const auto& events = host_.file_events;
  const auto in_journal = [&folder](const TestHost::file_event& e) {
    return e.path.rfind(folder + "/", 0) == 0;
  };
  size_t first = events.size(), last = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (!in_journal(events[i])) continue;
    if (first == events.size()) first = i;
    if (events[i].sync) last = i;
  }
  ASSERT_LT(first, last);
  int folder_syncs = 0, journal_syncs = 0, file_syncs = 0;
  for (size_t i = first; i <= last; ++i) {
    if (!events[i].sync) continue;
    folder_syncs += events[i].path == folder;
    journal_syncs += in_journal(events[i]);
    file_syncs += events[i].path == path;
  }
  EXPECT_EQ(folder_syncs, 0);
  EXPECT_EQ(journal_syncs, 2);
  EXPECT_EQ(file_syncs, 1);
  // The journal was made, and its name synced, before the save.
  EXPECT_TRUE(events.front().sync);
  EXPECT_EQ(events.front().path, folder);
}

// The journal fails at a step of the write (no room on its disk): before
// the file changes, the write is refused with the reason and nothing is
// written; at the mark after the file was written, the write is said to
// have stopped.
TEST_F(JournaledWriteTest, AJournalThatFailsSaysWhy) {
  std::string many(3000, 'a');
  for (size_t i = 0; i < many.size(); i += 300) many[i] = 'b';
  const std::vector<key_code> save = {key_f3, 'X', key_f3, key_esc, 'y'};
  const std::vector<key_code> replace = {key_alt_h,
                                         '6',
                                         '2',
                                         key_enter,
                                         TestHost::no_key_now,
                                         key_ctrl_pgup,
                                         key_f3,
                                         key_alt_q,
                                         '6',
                                         '3',
                                         key_enter,
                                         'a',
                                         TestHost::no_key_now,
                                         'y',
                                         TestHost::no_key_now,
                                         key_f3};
  const struct {
    const char* what;
    std::vector<key_code> keys;
    bool at_mark;  // else at the journal's first write
    const char* said;
    bool file_changed;
  } cases[] = {
      {"a save, the journal's first write", save, false, "Nothing written: ", false},
      {"a replace of all, the journal's first write", replace, false, "Nothing written: ", false},
      {"a replace of all, the journal's mark", replace, true, "The write stopped: ", true},
  };
  int escapes = 0;
  host_.key_source = [&escapes]() -> std::optional<key_code> {
    if (++escapes > 100) std::abort();
    return key_esc;
  };
  for (const auto& c : cases) {
    const std::string path = make_file(many, "failing.bin");
    std::filesystem::remove_all(dir_ + ".state");
    host_.file_events.clear();
    // Each run as a new one: the last search does not come back in Alt-H.
    set_defaults(run_state);
    for (const key_code k : c.keys) host_.keys({k});
    run_loop(path, {});
    // The journal's first write and its last (the mark); a journal made
    // ahead while the keys paused syncs only its folder.
    int64_t first = -1, mark = -1;
    for (size_t i = 0; i < host_.file_events.size(); ++i) {
      const auto& e = host_.file_events[i];
      if (e.sync || e.path.rfind(host_.state_folder + "/", 0) != 0) continue;
      if (first < 0) first = static_cast<int64_t>(i);
      mark = static_cast<int64_t>(i);
    }
    ASSERT_GE(first, 0) << c.what;
    make_file(many, "failing.bin");
    std::filesystem::remove_all(dir_ + ".state");
    host_.file_events.clear();
    host_.forget_reads();
    escapes = 0;
    host_.fault_at_event = c.at_mark ? mark : first;
    set_defaults(run_state);
    for (const key_code k : c.keys) host_.keys({k});
    run_loop(path, {});
    host_.fault_at_event = -1;
    bool said = false;
    for (size_t n = 0; n < host_.screens_at_read.size(); ++n) {
      said |= status_at_read(n).find(c.said) != std::string::npos;
    }
    EXPECT_TRUE(said) << c.what;
    EXPECT_EQ(read_file(path) != many, c.file_changed) << c.what;
  }
}

// A save whose file never synced leaves its journal: the next open says
// what it was, over the form, before the file is shown, and asks; each
// answer does what it says. A journal the file no longer matches is said
// and not applied.
TEST_F(JournaledWriteTest, AnUnfinishedWriteIsSaidAndAsked) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  host_.wall_seconds = 1800000000;  // 2027-01-15 08:00:00 UTC
  const std::string before = "abcdefgh";
  const std::string path = make_file(before, "left.bin");
  const std::vector<key_code> save = {key_f3, 'X', key_right, 'Y', key_f3, key_esc, 'y'};
  // The file's sync among the save's steps.
  host_.file_events.clear();
  for (const key_code k : save) host_.keys({k});
  run_loop(path, {});
  size_t file_sync = 0;
  while (file_sync < host_.file_events.size() &&
         !(host_.file_events[file_sync].sync && host_.file_events[file_sync].path == path)) {
    ++file_sync;
  }
  ASSERT_LT(file_sync, host_.file_events.size());
  const auto leave_it = [&] {
    make_file(before, "left.bin");
    std::filesystem::remove_all(dir_ + ".state");
    set_defaults(run_state);
    host_.file_events.clear();
    // The machine's fault, with no prompt to answer (a run of the program
    // installs it).
    set_critical_handler(nullptr);
    host_.fault_at_event = static_cast<int64_t>(file_sync);
    for (const key_code k : save) host_.keys({k});
    run_loop(path, {});
    host_.fault_at_event = -1;
    ASSERT_EQ(read_file(path), "XbYdefgh");
  };
  const struct {
    char answer;
    std::string after;
    const char* said;
    bool asked_again;
  } cases[] = {
      {'P', before, "The old bytes are back: the file is as before that write", false},
      {'K', "XbYdefgh", "", false},
      {'R', "XbYdefgh", "Read-only: the unfinished write is offered again at the next open", true},
  };
  for (const auto& c : cases) {
    leave_it();
    host_.forget_reads();
    host_.tones.clear();
    // F3 after it: EDIT mode, refused in a file looked at read-only.
    run_program({"morva", path},
                {static_cast<key_code>(c.answer), key_f3, key_f3, key_esc, key_esc});
    EXPECT_EQ(
        host_.row_at_read(0, 5).rfind(
            "\u2551 A save did not finish: 2 bytes in 2 places, written 2027-01-15 08:00:00 ", 0),
        0u)
        << host_.row_at_read(0, 5);
    EXPECT_EQ(host_.row_at_read(0, 25), "Unfinished write: P put back, K keep, R read-only :");
    // The question's, and in a file looked at read-only each F3's.
    EXPECT_EQ(buzzes(), 1 + (c.answer == 'R' ? 2 : 0)) << c.answer;
    EXPECT_EQ(status_at_read(1), c.said) << c.answer;
    EXPECT_EQ(status_at_read(2) == "Read-only file, no editing allowed!!", c.answer == 'R')
        << c.answer;
    EXPECT_EQ(read_file(path), c.after) << c.answer;
    EXPECT_EQ(host_.keys_left(), 0u) << c.answer;
    host_.forget_reads();
    // Esc for the question when it is asked again, the file, the form.
    host_.keys({key_esc, key_esc});
    if (c.asked_again) host_.keys({key_esc});
    run_program({"morva", path}, {});
    EXPECT_EQ(host_.row_at_read(0, 25).find("Unfinished write: ") == 0, c.asked_again) << c.answer;
    EXPECT_EQ(host_.keys_left(), 0u) << c.answer;
  }
  // Changed by another program since: neither its old bytes nor its new.
  leave_it();
  std::ofstream(path, std::ios::binary) << "XbZdefgh";
  host_.forget_reads();
  run_program({"morva", path}, {key_esc, key_esc});
  EXPECT_EQ(status_at_read(0).find("A journal of this file is not put back: "), 0u)
      << status_at_read(0);
  EXPECT_EQ(read_file(path), "XbZdefgh");
}

struct cut_write {
  const char* what;
  std::string before_write;
  std::vector<key_code> keys;  // the write, up to its Y
  std::string written;         // the file once the write is done
};

// Each write is cut by a power cut after each of its writes and syncs, the
// writes the disk had not synced lost or kept; the file opened again is
// offered the old bytes back: P gives the file exactly as before, K keeps
// it as the cut left it. With no journal left, the write is wholly done or
// not at all.
TEST_F(JournaledWriteTest, AWriteCutAtEveryStepIsPutBackOrKept) {
  std::string many(3000, 'a');
  for (size_t i = 0; i < many.size(); i += 300) many[i] = 'b';
  std::string many_replaced = many;
  for (char& c : many_replaced) c = c == 'b' ? 'c' : c;
  const cut_write writes[] = {
      {"a save", "abcdefgh", {key_f3, 'X', key_right, 'Y', key_f3, key_esc, 'y'}, "XbYdefgh"},
      {"a long fill",
       std::string(4000, 'z'),
       {key_f3, key_alt_m, key_ctrl_pgdn, key_alt_f, '4', '1', key_enter, 'y', key_f3},
       std::string(4000, 'A')},
      {"a replace of all",
       many,
       {key_alt_h, '6', '2', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_f3, key_alt_q, '6',
        '3', key_enter, 'a', TestHost::no_key_now, 'y', TestHost::no_key_now, key_f3},
       many_replaced},
  };
  host_.real_syncs = false;
  // Each run ends on Esc, as many as it asks for (a write cut short asks
  // the save question again); a run that never ends on Esc is stopped.
  int escapes = 0;
  host_.key_source = [&escapes]() -> std::optional<key_code> {
    if (++escapes > 100) {
      ADD_FAILURE() << "a run does not end on Esc";
      std::abort();
    }
    return key_esc;
  };
  for (const cut_write& w : writes) {
    // Cuts that left a journal, and of them, ones that left the file changed:
    // each write has both.
    int offered = 0, put_back = 0;
    const std::string path = make_file(w.before_write, "cut.bin");
    // The steps of the whole write.
    host_.file_events.clear();
    // Each run as a new one: the last search does not come back in Alt-H.
    set_defaults(run_state);
    for (const key_code k : w.keys) host_.keys({k});
    run_loop(path, {});
    ASSERT_EQ(read_file(path), w.written) << w.what;
    const size_t steps = host_.file_events.size();
    ASSERT_GE(steps, 4u) << w.what;
    for (size_t cut = 0; cut < steps; ++cut) {
      for (const bool lost : {false, true}) {
        for (const char answer : {'P', 'K'}) {
          const std::string how = std::string(w.what) + ", cut after step " + std::to_string(cut) +
                                  (lost ? ", unsynced lost" : "") + ", " + answer;
          make_file(w.before_write, "cut.bin");
          std::filesystem::remove_all(dir_ + ".state");
          host_.file_events.clear();
          host_.power_cut_after = static_cast<int64_t>(cut);
          set_defaults(run_state);
          for (const key_code k : w.keys) host_.keys({k});
          // The machine stops here: no prompt is left to answer (the
          // program's start installs it).
          set_critical_handler(nullptr);
          escapes = 0;
          run_loop(path, {});
          host_.lose_unsynced(std::vector<bool>(host_.unsynced_writes(), lost));
          host_.power_cut_after = -1;
          const std::string left = read_file(path);
          host_.forget_reads();
          run_program({"morva", path}, {static_cast<key_code>(answer), key_esc, key_esc});
          const std::string now = read_file(path);
          bool asked = false;
          for (size_t n = 0; n < host_.screens_at_read.size(); ++n) {
            asked |= status_at_read(n).find("Unfinished write: ") != std::string::npos;
          }
          if (!asked) {
            EXPECT_TRUE(now == w.before_write || now == w.written) << how;
          } else if (answer == 'P') {
            EXPECT_TRUE(now == w.before_write) << how;
            ++offered;
            if (left != w.before_write) ++put_back;
          } else {
            EXPECT_TRUE(now == left) << how;
          }
          // The question is asked once: the journal is gone after it.
          host_.forget_reads();
          run_program({"morva", path}, {key_esc, key_esc});
          EXPECT_EQ(status_at_read(0).find("Unfinished write: "), std::string::npos) << how;
        }
      }
    }
    EXPECT_GT(offered, 0) << w.what;
    EXPECT_GT(put_back, 0) << w.what;
  }
}

}  // namespace
}  // namespace morva
