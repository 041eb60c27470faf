// Two files compared: the next and previous difference, lining up, editing
// one of them, taking the other's bytes, counting every difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class ComparisonTest : public EditorTest {
 protected:
  // The comparison of the two files as the command line opens it, the
  // cursor on the byte at `at` of the first, on an 80 x 25 screen.
  void run_compare(const std::string& a, const std::string& b, std::vector<key_code> keys,
                   int64_t at = 0) {
    editor_state_t& s = run_state;
    use_terminal_screen();
    start_file_cycle(s);
    s.view.display_width = 78;
    s.file.handle = file_open(a.c_str(), file_mode::read_update);
    ASSERT_GE(s.file.handle, 0);
    s.file.size = file_length(s.file.handle);
    s.file.name = a;
    start_journal(s.file);
    s.view.cursor = at;
    open_file second;
    second.handle = file_open(b.c_str(), file_mode::read_update);
    ASSERT_GE(second.handle, 0);
    second.size = file_length(second.handle);
    second.name = b;
    for (const key_code k : keys) host_.keys({k});
    edit_file(s, std::move(second));
  }
  // The cursor's offset in the header, every digit of it.
  int64_t offset_at(size_t n) const {
    const std::string row = host_.row_at_read(n, 3);
    const size_t label = row.find("OffSet:");
    EXPECT_NE(label, std::string::npos);
    return std::stoll(row.substr(label + 7));
  }
  static constexpr key_code pause = TestHost::no_key_now;
};

std::string with_changes(std::string bytes, std::vector<size_t> at) {
  for (const size_t i : at) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  return bytes;
}

// Ctrl-Down and Ctrl-Up from where the cursor is: to the first byte of the
// next (previous) run of differences, the header's offset read after the
// search, and what the status line said.
TEST_F(ComparisonTest, NextAndPreviousDifference) {
  const std::string base = pattern_bytes(3000);
  const int64_t size = 3000;
  const struct {
    const char* what;
    std::string b;
    int64_t from;
    key_code key;
    int64_t want;
    const char* said;
  } cases[] = {
      {"the first byte, back", with_changes(base, {0}), 100, key_ctrl_up, 0, ""},
      {"the last byte", with_changes(base, {2999}), 0, key_ctrl_down, size - 1, ""},
      {"out of the run the cursor is in", with_changes(base, {10, 11, 12, 14, 15}), 11,
       key_ctrl_down, 14, ""},
      {"adjacent runs, back to the first's start", with_changes(base, {10, 11, 12, 14, 15}), 14,
       key_ctrl_up, 10, ""},
      {"back from inside a run", with_changes(base, {10, 11, 12, 500}), 600, key_ctrl_up, 500, ""},
      {"the window's last byte", with_changes(base, {701}), 0, key_ctrl_down, 701, ""},
      {"the same files", base, 0, key_ctrl_down, 0, "No more differences"},
      {"nothing before", with_changes(base, {100}), 100, key_ctrl_up, 100, "No more differences"},
      {"the second longer", base + "tail", 0, key_ctrl_down, size - 1,
       "The other file goes on past the end of this one"},
      {"the second shorter, then the same", base.substr(0, 2000), 0, key_ctrl_down, 2000, ""},
      {"the second empty", "", 0, key_ctrl_down, 0, "No more differences"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string n = std::to_string(serial++);
    const std::string a = make_file(base, std::string("a").append(n));
    const std::string b = make_file(c.b, std::string("b").append(n));
    host_.forget_reads();
    run_compare(a, b, {c.key, pause, key_esc}, c.from);
    const size_t after = last_read();
    EXPECT_EQ(offset_at(after), c.want);
    EXPECT_EQ(status_at_read(after), c.said);
  }
}

// Whether the cursor is in a run is judged on the files once typed bytes
// are settled: a typed byte that agreed, given up, leaves it in one.
TEST_F(ComparisonTest, TheRunIsJudgedAfterTheSaveQuestion) {
  const std::string base = pattern_bytes(3000);
  const std::string a = make_file(base, "a.bin");
  std::string other = with_changes(base, {0, 100});
  const std::string b = make_file(other, "b.bin");
  run_compare(a, b,
              {key_f3, static_cast<key_code>(static_cast<uint8_t>(other[0])), key_left, key_f3,
               key_ctrl_down, 'n', pause, key_esc});
  EXPECT_EQ(offset_at(last_read()), 100);
  EXPECT_EQ(read_file(a), base);
}

// Esc stops a long scan and says so.
TEST_F(ComparisonTest, EscStopsTheScan) {
  const std::string base = pattern_bytes(3 * 1048576);
  const std::string a = make_file(base, "a.bin");
  const std::string b = make_file(base, "b.bin");
  run_compare(a, b, {key_ctrl_down, key_esc, key_esc});
  EXPECT_EQ(status_at_read(last_read()), "Stopped looking for differences");
  EXPECT_EQ(offset_at(last_read()), 0);
}

// Offsets past 4 GiB, in sparse files: the difference a few bytes past it,
// found from just before it either way.
TEST_F(ComparisonTest, PastFourGiBInSparseFiles) {
  constexpr int64_t four_gib = int64_t{4} << 30;
  const std::string a = make_sparse(four_gib + 4096, "a.bin");
  const std::string b = make_sparse(four_gib + 4096, "b.bin");
  {
    std::fstream f(b, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(four_gib + 7);
    f.put('!');
  }
  run_compare(a, b, {key_ctrl_down, pause, key_ctrl_pgdn, key_ctrl_up, pause, key_esc},
              four_gib - 100);
  EXPECT_EQ(offset_at(1), four_gib + 7);
  EXPECT_EQ(offset_at(2), four_gib + 4095);
  EXPECT_EQ(offset_at(last_read()), four_gib + 7);
}

// Holes both files have are passed unread: a difference near the end of
// two sparse files of a TiB is found, and counted, from the start.
TEST_F(ComparisonTest, HolesOfSparseFilesAreNotRead) {
  constexpr int64_t tib = int64_t{1} << 40;
  const std::string a = make_sparse(tib, "a.bin");
  const std::string b = make_sparse(tib, "b.bin");
  {
    std::fstream f(b, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(tib - 10);
    f.put('!');
    f.seekp(10);
    f.put('!');
  }
  run_compare(a, b,
              {key_ctrl_down, pause, key_f9, pause, key_ctrl_pgdn, key_ctrl_up, pause, key_ctrl_up,
               pause, key_esc},
              11);
  EXPECT_EQ(offset_at(1), tib - 10);
  EXPECT_EQ(status_at_read(2),
            "2 bytes differ in 2 runs, from offset 10 to " + std::to_string(tib - 10));
  EXPECT_EQ(offset_at(4), tib - 10);
  EXPECT_EQ(offset_at(5), 10);
}

// 100 bytes inserted in the second file: Alt-L finds the shift, after which
// nothing differs; the line between the windows shows it.
TEST_F(ComparisonTest, LineUpAfterBytesInserted) {
  const std::string base = pattern_bytes(5000);
  std::string inserted = base;
  inserted.insert(1000, std::string(100, '\x01'));
  const std::string a = make_file(base, "a.bin");
  const std::string b = make_file(inserted, "b.bin");
  run_compare(a, b, {key_alt_l, key_ctrl_down, pause, key_esc}, 1200);
  EXPECT_EQ(status_at_read(1), "Lined up: B +100");
  EXPECT_NE(host_.row_at_read(1, 14).find(" B +100 "), std::string::npos);
  EXPECT_EQ(status_at_read(last_read()), "No more differences");

  // Where nothing lines up within reach, it says so and keeps the shift.
  const std::string c = make_file(std::string(5000, 'x'), "c.bin");
  host_.forget_reads();
  run_compare(a, c, {key_alt_l, key_esc}, 10);
  EXPECT_EQ(status_at_read(1), "No shift within 64 KiB either way lines the files up here!!");
  EXPECT_EQ(host_.row_at_read(1, 14).find(" B "), std::string::npos);
}

// Bytes typed in one file are asked about by its name and written to it
// alone; switching files asks first.
TEST_F(ComparisonTest, EditingOneFileWritesOnlyIt) {
  const std::string a = make_file("abcdef", "a.bin");
  const std::string b = make_file("abcxyz", "b.bin");
  run_compare(a, b, {key_f7, key_f3, 'Z', key_f3, key_f7, 'y', key_esc});
  EXPECT_EQ(status_at_read(5).substr(0, 21), "Save changes made to ");
  EXPECT_NE(status_at_read(5).find("b.bin? Y/N :"), std::string::npos);
  EXPECT_EQ(read_file(a), "abcdef");
  EXPECT_EQ(read_file(b), "Zbcxyz");
  EXPECT_EQ(host_.writes, std::vector<int64_t>{1});
  // After the switch the cursor is in the first file.
  EXPECT_NE(host_.row_at_read(6, 2).find("a.bin"), std::string::npos);

  // N gives the typed byte up: neither file changes.
  host_.writes.clear();
  run_compare(a, b, {key_f3, 'Q', key_f3, key_esc, 'n'});
  EXPECT_EQ(read_file(a), "abcdef");
  EXPECT_TRUE(host_.writes.empty());
}

// Alt-Y types the other file's byte, or its bytes over the range, as typed
// bytes: written after Y, and refused in VIEW mode and where the other
// file has no byte.
TEST_F(ComparisonTest, TakeTheirs) {
  const std::string a = make_file("abcdefgh", "a.bin");
  const std::string b = make_file("ABCDEF", "b.bin");
  run_compare(a, b,
              {key_alt_y, key_f3, key_alt_y, key_right, key_alt_m, key_right, key_right, key_alt_y,
               key_right, key_right, key_alt_y, key_f3, key_esc, 'y'});
  EXPECT_EQ(status_at_read(1), "No editing allowed in VIEW mode!!");
  EXPECT_EQ(status_at_read(11), "The other file has no byte here!!");
  EXPECT_EQ(read_file(a), "AbCDEfgh");
  EXPECT_EQ(read_file(b), "ABCDEF");

  // A range of more than a MiB is refused; one of a MiB is asked about
  // once, as a paste is.
  const std::string big_a = make_file(std::string(1048577, 'a'), "big_a.bin");
  const std::string big_b = make_file(std::string(1048577, 'b'), "big_b.bin");
  host_.forget_reads();
  run_compare(big_a, big_b,
              {key_f3, key_alt_m, key_ctrl_pgdn, key_alt_y, key_esc, key_ctrl_pgup, key_right,
               key_alt_m, key_ctrl_pgdn, key_alt_y, 'n', key_f3, key_esc});
  EXPECT_EQ(status_at_read(4), "Over 1 MiB: take a smaller range!!");
  EXPECT_EQ(status_at_read(10), "Write 1048576 pasted bytes? Y/N :");
  EXPECT_EQ(read_file(big_a), std::string(1048577, 'a'));

  // A range to the file's last byte takes it too.
  const std::string c = make_file("123456", "c.bin");
  run_compare(c, b, {key_f3, key_alt_m, key_ctrl_pgdn, key_alt_y, key_f3, key_esc, 'y'});
  EXPECT_EQ(read_file(c), "ABCDEF");
}

// F7 puts the cursor at the same offset in the other file, or on its last
// byte when it is shorter; a window that started before the file's start
// (a shift put it there) starts at it.
TEST_F(ComparisonTest, SwitchingFiles) {
  const std::string a = make_file(pattern_bytes(3000), "a.bin");
  const std::string b = make_file(pattern_bytes(1000), "b.bin");
  run_compare(a, b, {key_f7, key_ctrl_pgdn, key_f7, key_esc}, 2500);
  EXPECT_NE(host_.row_at_read(1, 2).find("b.bin"), std::string::npos);
  EXPECT_EQ(offset_at(1), 999);
  EXPECT_EQ(offset_at(3), 999);

  // The lower file locked, the upper moved on three: the lower's window
  // starts three bytes before its start; F7 there shows it from offset 0.
  host_.forget_reads();
  run_compare(a, b, {key_f8, key_right, key_right, key_right, key_f7, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(4), 2, 15, 3), "   ");
  const std::string first_bytes = TestHost::text_at(host_.screens_at_read.at(5), 2, 15, 3);
  // Bytes 0 to 2, as the upper window showed the other file's at the start
  // (their first bytes are the same); the upper one now from offset 3.
  EXPECT_EQ(first_bytes, TestHost::text_at(host_.screens_at_read.at(0), 2, 5, 3));
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(5), 2, 5, 3),
            TestHost::text_at(host_.screens_at_read.at(0), 5, 5, 3));
  EXPECT_EQ(offset_at(5), 0);
}

// F9: the bytes that differ, their runs, the first and the last; the same
// file twice says so at once.
TEST_F(ComparisonTest, CountEveryDifference) {
  const std::string base = pattern_bytes(3 * 1048576);
  const std::string a = make_file(base, "a.bin");
  const std::string b =
      make_file(with_changes(base, {5, 6, 7, 1048575, 1048576, 2000000}) + "xy", "b.bin");
  run_compare(a, b, {key_f9, pause, key_esc});
  EXPECT_EQ(status_at_read(last_read()),
            "8 bytes differ in 4 runs, from offset 5 to " + std::to_string(base.size() + 1));

  host_.forget_reads();
  run_compare(a, a, {key_f9, key_ctrl_down, key_esc});
  EXPECT_EQ(status_at_read(0), "The two names are the same file: no byte differs");
  EXPECT_EQ(status_at_read(1), "The two names are the same file: no byte differs");
  EXPECT_EQ(status_at_read(2), "The two names are the same file: no byte differs");
}

// Differing bytes are white on red in both windows, a byte only one file
// has a marked blank; a marked range keeps its own colour over them.
TEST_F(ComparisonTest, DifferingBytesAreMarkedInBothWindows) {
  const std::string a = make_file("abcdefgh", "a.bin");
  const std::string b = make_file("abXdZYgh!", "b.bin");
  run_compare(a, b, {key_right, key_right, key_alt_m, key_right, key_right, key_esc, key_esc});
  const auto& at_start = host_.screens_at_read.at(0);
  const auto attr = [](const std::vector<uint8_t>& screen, int col, int row) {
    return TestHost::attr_at(screen, col, row);
  };
  for (const int row : {5, 15}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(attr(at_start, 3, row), colours.normal);  // b
    EXPECT_EQ(attr(at_start, 4, row), 0x47);            // c, X
    EXPECT_EQ(attr(at_start, 7, row), 0x47);            // f, Y
    EXPECT_EQ(attr(at_start, 10, row), 0x47);           // only b.bin has a byte there
  }
  EXPECT_EQ(TestHost::text_at(at_start, 10, 5, 1), " ");  // past a.bin's end
  EXPECT_EQ(TestHost::text_at(at_start, 10, 15, 1), "!");
  EXPECT_EQ(attr(at_start, 11, 5), colours.normal);  // past both ends
  // Offsets 2 to 4 marked, the first and the last differing: the
  // selection's colour on them.
  const auto& marked = host_.screens_at_read.at(5);
  for (const int col : {4, 5, 6}) EXPECT_EQ(attr(marked, col, 5), selected_attr(false)) << col;
  EXPECT_EQ(attr(marked, 7, 5), 0x47);
  EXPECT_NE(host_.row_at_read(0, 1).find("═ 4 differ ═"), std::string::npos);

  // Without colour: reverse.
  host_.colour = false;
  scheme_setup();
  host_.forget_reads();
  run_compare(a, b, {key_esc});
  EXPECT_EQ(attr(host_.screens_at_read.at(0), 4, 15), 0x70);
  EXPECT_EQ(attr(host_.screens_at_read.at(0), 3, 15), colours.normal);
  host_.colour = true;
  scheme_setup();
}

// A change of size lays both windows out anew: half the rows each, the
// line between them under the upper one, the cursor's byte kept.
TEST_F(ComparisonTest, AResizeLaysBothWindowsOut) {
  const std::string base = pattern_bytes(30000);
  const std::string a = make_file(base, "a.bin");
  const std::string b = make_file(with_changes(base, {2000}), "b.bin");
  host_.resize(120, 31);
  run_compare(a, b, {key_ctrl_down, pause, key_esc});
  // 31 rows: 25 for the byte area, 12 lines a window and the line between.
  EXPECT_NE(host_.row_at_read(1, 17).find("\u25B2 "), std::string::npos)
      << host_.row_at_read(1, 17);
  EXPECT_EQ(offset_at(1), 2000);
  EXPECT_EQ(host_.row_at_read(1, 30).substr(0, 11), "╚ F1-Help");
  EXPECT_NE(host_.row_at_read(1, 1).find("═ 1 differ ═"), std::string::npos);
}

// On a screen whose byte area has an even number of rows, the row the two
// windows leave over, above the key bar, is blank.
TEST_F(ComparisonTest, TheRowLeftOverIsBlank) {
  const std::string a = make_file(pattern_bytes(30000), "a.bin");
  host_.resize(120, 32);
  run_compare(a, a, {key_esc});
  // 32 rows: 12 lines a window from row 5, the line between at 17, the
  // lower window to row 29.
  EXPECT_NE(host_.row_at_read(0, 17).find("\u25B2 "), std::string::npos);
  EXPECT_EQ(host_.row_at_read(0, 30), "║" + std::string(118, ' ') + "║");
  EXPECT_EQ(host_.row_at_read(0, 31).substr(0, 11), "╚ F1-Help");
}

// A second name that does not open is refused with its reason, and the
// first file is shown alone.
TEST_F(ComparisonTest, ASecondFileThatDoesNotOpen) {
  const std::string a = make_file("abc", "a.bin");
  run_program({"morva", a, dir_ + "/missing.bin"}, {key_esc, key_esc});
  EXPECT_NE(status_at_read(0).find("Cannot open the file "), std::string::npos);
  EXPECT_NE(status_at_read(0).find("missing.bin! (No such file or directory)"), std::string::npos);
  EXPECT_EQ(host_.row_at_read(0, 14).find("\u25B2"), std::string::npos);
}

// Alt-O takes the second file by its name, or picked from the names a
// pattern matches: the comparison follows with both on the screen. A pick
// of nothing (Esc in the list) leaves the one file as it was.
TEST_F(ComparisonTest, AltOComparesWithAFileNamedOrPicked) {
  const std::string a = make_file("abcd", "a.bin");
  const std::string b = make_file("abXd", "b.bin");
  const struct {
    const char* what;
    std::string typed;
    std::vector<key_code> then;  // in the browser
    bool compared;
  } cases[] = {
      {"named", b, {}, true},
      {"picked", dir_ + "/*.bin", {key_right, key_enter}, true},
      {"the list left", dir_ + "/*.bin", {key_esc}, false},
  };
  host_.real_directories = true;
  for (const auto& c : cases) {
    host_.forget_reads();
    host_.keys({key_alt_o});
    host_.text(c.typed);
    host_.keys({key_enter});
    for (const key_code k : c.then) host_.keys({k});
    host_.keys({TestHost::no_key_now, key_esc, key_esc});
    run_program({"morva", a}, {});
    EXPECT_EQ(host_.keys_left(), 0u) << c.what;
    // Some screen after the dialog shows the comparison, or none does.
    bool differ = false, divider = false;
    for (size_t n = 0; n < host_.screens_at_read.size(); ++n) {
      differ |= host_.row_at_read(n, 1).find(" 1 differ ") != std::string::npos;
      for (int row = 2; row < 25; ++row) {
        divider |= host_.row_at_read(n, row).find("b.bin (4) at 0") != std::string::npos;
      }
    }
    EXPECT_EQ(differ, c.compared) << c.what;
    EXPECT_EQ(divider, c.compared) << c.what;
  }
}

// A read that fails during the scan brings the device-error prompt; after
// Ignore nothing is found from bytes never read.
TEST_F(ComparisonTest, ADeviceErrorDuringTheScan) {
  const std::string base = pattern_bytes(3 * 1048576);
  const std::string a = make_file(base, "a.bin");
  const std::string b = make_file(with_changes(base, {3000000}), "b.bin");
  install_critical_handler();
  // The read fails once both windows are shown: the scan's first block.
  host_.key_source = [this]() -> std::optional<key_code> {
    host_.key_source = nullptr;
    // Past the two bytes at the cursor, read to tell whether it is in a run.
    host_.reads_before_failing = 2;
    host_.failing_reads = 1;
    host_.keys({key_ctrl_down, pause, 'i', key_enter, pause, key_esc});
    return std::nullopt;
  };
  run_compare(a, b, {});
  set_critical_handler(nullptr);
  EXPECT_NE(host_.row_at_read(1, 25).find("Read fault:"), std::string::npos);
  EXPECT_EQ(offset_at(last_read()), 0);
  EXPECT_EQ(status_at_read(last_read()), "The files could not be read!!");
}

// Alt-W refuses both files of a comparison, under any name, in either
// window: the other file would be replaced under the comparison, which
// would go on showing (and saving to) the old copy.
TEST_F(ComparisonTest, WriteARangeRefusesBothComparedFiles) {
  const std::string a = make_file(pattern_bytes(300), "a.bin");
  const std::string b = make_file(pattern_bytes(300) + "b", "b.bin");
  const std::string link = dir_ + "/link";
  ASSERT_EQ(::symlink(b.c_str(), link.c_str()), 0);
  files_.push_back(link);
  struct refusal {
    bool switched;  // F7 first: the cursor in the lower file, b
    std::string name, reason;
  };
  const refusal cases[] = {
      {false, b, "it is the file compared here"}, {false, link, "it is the file compared here"},
      {false, a, "it is the file open here"},     {true, a, "it is the file compared here"},
      {true, link, "it is the file open here"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name + (c.switched ? " after F7" : ""));
    host_.forget_reads();
    std::vector<key_code> keys;
    if (c.switched) keys.push_back(key_f7);
    keys.insert(keys.end(), {key_alt_m, key_right, key_alt_w});
    for (const char ch : c.name) keys.push_back(static_cast<key_code>(ch));
    keys.insert(keys.end(), {key_enter, key_esc, key_esc});
    run_compare(a, b, keys);
    EXPECT_EQ(host_.keys_left(), 0u);  // no question took a key
    const std::string said = status_at_read(host_.screens_at_read.size() - 2);
    EXPECT_NE(said.find("! (" + c.reason + ")"), std::string::npos) << said;
  }
  EXPECT_EQ(read_file(a), pattern_bytes(300));
  EXPECT_EQ(read_file(b), pattern_bytes(300) + "b");
}

// With the other file locked, the next difference moves both windows to
// it, the shift kept: the divider shows no shift, the screen the
// difference, and the count counts the one byte.
TEST_F(ComparisonTest, TheNextDifferenceMovesBothWindowsWhateverTheLock) {
  const std::string a = make_file(pattern_bytes(30000), "a.bin");
  const std::string b = make_file(with_changes(pattern_bytes(30000), {20000}), "b.bin");
  run_compare(a, b, {key_f8, key_ctrl_down, pause, key_f9, pause, key_esc});
  EXPECT_EQ(offset_at(2), 20000);
  const std::string divider = host_.row_at_read(2, 14);
  EXPECT_EQ(divider.find(" B -"), std::string::npos) << divider;
  // Both windows start at the same offset, the lock's word after a blank.
  const size_t up = divider.find(") at "), down = divider.find(") at ", up + 1);
  ASSERT_NE(down, std::string::npos) << divider;
  EXPECT_EQ(std::stoll(divider.substr(up + 5)), std::stoll(divider.substr(down + 5))) << divider;
  EXPECT_NE(divider.find("─ B locked ─"), std::string::npos) << divider;
  EXPECT_NE(host_.row_at_read(2, 1).find(" 1 differ "), std::string::npos)
      << host_.row_at_read(2, 1);
  EXPECT_EQ(status_at_read(3), "1 byte differs in 1 run, from offset 20000 to 20000");
}

// Under a shift, the count gives each file's first and last differing
// byte in its own offsets; a file with none of its own says none.
TEST_F(ComparisonTest, TheCountUnderAShiftSaysEachFilesOwnOffsets) {
  const std::string base = pattern_bytes(3000);
  const std::string a = make_file(base, "a.bin");
  const std::string b = make_file("xy" + with_changes(base, {100}), "b.bin");
  const std::string c = make_file("xy" + base, "c.bin");
  // Alt-L lines the files up: the lower one two bytes on.
  run_compare(a, b, {key_alt_l, key_f9, pause, key_esc});
  EXPECT_EQ(status_at_read(1), "Lined up: B +2");
  EXPECT_EQ(status_at_read(2), "3 bytes differ in 2 runs, ▲ 100 to 100, ▼ 0 to 102");
  host_.forget_reads();
  run_compare(a, c, {key_alt_l, key_f9, pause, key_esc});
  EXPECT_EQ(status_at_read(2), "2 bytes differ in 1 run, ▲ none, ▼ 0 to 1");
}

// F10 in a comparison: the map of the cursor's file marks the slice where
// the other file differs, and no other; equal files have none marked.
TEST_F(ComparisonTest, TheMapMarksTheDifferences) {
  const std::string bytes = byte_ramp(3000);
  const std::string a = make_file(bytes, "a.bin");
  const struct {
    const char* what;
    std::vector<size_t> changed;
    int marked;
  } cases[] = {{"one byte differs", {1500}, 1},
               {"the first byte, and one further on", {0, 1500}, 2},
               {"equal files", {}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string b = make_file(with_changes(bytes, c.changed), "b.bin");
    host_.screens_at_read.clear();
    host_.bytes_read = 0;
    set_defaults(run_state);
    run_compare(a, b, {key_f10, pause, key_esc, key_esc});
    // One scan answers every slice up to the difference it finds: equal
    // files are read about once, not again for each of the 702 slices.
    EXPECT_LT(host_.bytes_read, 100000);
    const auto& map = host_.screens_at_read.at(1);
    // The map's cells: the upper half's nine lines of 78 (the lower file's
    // bytes below may show 0xEB as themselves).
    int marked = 0;
    for (int row = byte_area_top; row < byte_area_top + 9; ++row) {
      for (int col = 2; col <= 79; ++col) marked += TestHost::char_at(map, col, row) == 0xEB ? 1 : 0;
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_NE(TestHost::row_text(map, 4).find(" Map of "), std::string::npos);
  }
}

}  // namespace
}  // namespace morva
