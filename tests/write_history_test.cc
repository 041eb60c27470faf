// The run's writes taken back and written again from their journals, their
// list, and the run's changes as a patch that xxd -r applies to a copy.
#include "editor/write_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tests/editor_fixture.h"

namespace morva {
namespace {

// Past 32 bits: xxd writes more digits.
constexpr int64_t far = 0x123456789;

class WriteHistoryTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    host_.wall_seconds = 1800000000;  // 2027-01-15 08:00:00 UTC
  }
  bool said(const std::string& text) const {
    for (size_t n = 0; n < host_.screens_at_read.size(); ++n) {
      if (status_at_read(n).find(text) != std::string::npos) return true;
    }
    return false;
  }
  static std::string shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
  }
};

// F11 settles the typed bytes (the save question), then names the write
// and puts its old bytes back after Y; F12 writes it again; N does
// nothing. Two saves are taken back one after the other.
TEST_F(WriteHistoryTest, SavesAreTakenBackAndWrittenAgain) {
  const std::string path = make_file("abcdefgh");
  run_loop(path, {key_f3, 'X', key_f11, 'y', 'n', key_f11, 'y', key_f3, key_esc});
  EXPECT_TRUE(said("Save changes made to the file? Y/N"));
  EXPECT_TRUE(said("Put back 1 byte written at 08:00:00? Y/N"));
  EXPECT_EQ(status_at_read(4), "Put back 1 byte written at 08:00:00? Y/N");
  EXPECT_EQ(read_file(path), "abcdefgh");
  EXPECT_TRUE(said("Put back 1 byte written at 08:00:00"));
  // The window shows the file as it now is.
  EXPECT_EQ(host_.text_at(2, 5, 3), "abc");

  const std::string second = make_file("abcdefgh", "second.bin");
  host_.screens_at_read.clear();
  host_.wall_seconds = 1800000061;
  run_loop(second, {key_f3,  'X', 'Y',     key_f3,  key_f11, 'y', 'n',  // saved: "XY"
                    key_f3,  'Z', key_f3,  key_f11, 'y',     'n',       // and "Z"
                    key_f11, 'y', key_f11, 'y',     key_f12, 'y', key_esc});
  EXPECT_TRUE(said("Put back 1 byte written at 08:01:01? Y/N"));
  EXPECT_TRUE(said("Put back 2 bytes written at 08:01:01? Y/N"));
  EXPECT_TRUE(said("Write again 2 bytes put back at 08:01:01? Y/N"));
  EXPECT_EQ(read_file(second), "XYcdefgh");
}

TEST_F(WriteHistoryTest, NothingToTakeBackIsSaid) {
  const std::string path = make_file("abcdefgh");
  run_loop(path, {key_f11, key_f12, key_alt_j, key_esc});
  EXPECT_EQ(status_at_read(1), "No write of this run to take back!!");
  EXPECT_EQ(status_at_read(2), "No write taken back to write again!!");
  EXPECT_EQ(status_at_read(3), "No write of this run to this file!!");
  EXPECT_EQ(buzzes(), 3);
  EXPECT_EQ(read_file(path), "abcdefgh");
}

// Something else wrote over the bytes since: taking the write back would
// lose that, and is refused with the reason.
TEST_F(WriteHistoryTest, AFileChangedSinceIsNotTakenBack) {
  const std::string path = make_file("abcdefgh");
  const std::vector<key_code> keys = {key_f3, 'X',     key_f11, 'y',    'n',
                                      key_f3, key_f11, 'y',     key_esc};
  size_t next = 0;
  host_.key_source = [&]() -> std::optional<key_code> {
    // Another program writes the first byte before the second F11.
    if (next == 6) std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "Q";
    if (next < keys.size()) return keys[next++];
    return std::nullopt;
  };
  run_loop(path, {});
  host_.key_source = nullptr;
  EXPECT_TRUE(said("Nothing written: the file was changed since that write!!"));
  EXPECT_EQ(read_file(path), "Qbcdefgh");
}

// Alt-J lists the writes, newest picked; Enter goes to the first place of
// the one picked.
TEST_F(WriteHistoryTest, TheListOfWritesGoesToOne) {
  const std::string path = make_file(std::string(3000, '.'));
  run_loop(path, {key_alt_g, '2',      '0',       '0',      '0',           key_enter, key_f3,
                  'A',       key_f11,  'y',       'n',      key_ctrl_pgup, 'B',       'C',
                  key_f11,   'y',      'n',       key_f3,   key_alt_j,     key_up,    key_enter,
                  key_alt_j, 'x',      key_home,  key_down, key_enter,     key_alt_j, key_pgup,
                  key_end,   key_pgdn, key_enter, key_esc});
  const size_t list = 19;  // as Up is read
  const auto& screen = host_.screens_at_read.at(list);
  const std::string title = TestHost::row_text(screen, 5);
  EXPECT_NE(title.find(" Writes of This Run "), std::string::npos) << title;
  EXPECT_EQ(TestHost::text_at(screen, 11, 7, 51),
            "08:00:00  save                    1               1");
  EXPECT_EQ(TestHost::text_at(screen, 11, 8, 51),
            "08:00:00  save                    1               2");
  EXPECT_EQ(TestHost::attr_at(screen, 11, 8), colours.highlight);  // the newest
  EXPECT_EQ(TestHost::attr_at(screen, 11, 7), colours.normal);
  // Up picks the older write, at 2000.
  EXPECT_EQ(header_at(21).offset, 2000);
  // A key the list does not take leaves it up; Home, then
  // Down, picks the newer one, at 0.
  EXPECT_NE(TestHost::row_text(host_.screens_at_read.at(23), 5).find(" Writes of This Run "),
            std::string::npos);
  EXPECT_EQ(header_at(26).offset, 0);
  // PgUp, End, PgDn: the newest again.
  EXPECT_EQ(header_at(31).offset, 0);
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(28), 11, 7), colours.highlight);  // PgUp
}

// The patch of the run's changes: the lines of xxd's own dump of each
// stretch written, which xxd -r applies to a copy of the file as it was
// to give the file as it is.
TEST_F(WriteHistoryTest, ThePatchIsXxdsAndXxdAppliesIt) {
  std::string before(5000, '\0');
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>(i * 31 % 251);
  const std::string path = make_file(before);
  const std::string copy = make_file(before, "copy.bin");
  const std::string patch = dir_ + "changes.xxd";
  // Typed bytes at 1 and 2, and at 4000 (a later save), a fill over 100 to
  // 139 (0x41 0x0A: a line end in the patch's characters becomes '.').
  std::vector<key_code> keys = {
      key_f3, key_right, '3',       '4',       key_f11, 'y', 'n', key_alt_g, '4',       '0',
      '0',    '0',       key_enter, '5',       key_f11, 'y', 'n', key_alt_g, '1',       '0',
      '0',    key_enter, key_alt_m, key_alt_g, '1',     '3', '9', key_enter, key_alt_f, '4',
      '1',    '0',       'a',       key_f2,    key_f11, 'y', 'n', key_f3,    key_alt_j, 'p'};
  for (const char c : patch) keys.push_back(static_cast<key_code>(static_cast<uint8_t>(c)));
  keys.push_back(key_enter);
  keys.push_back(key_esc);
  for (const key_code k : keys) host_.keys({k});
  run_loop(path, {});
  const std::string after = read_file(path);
  ASSERT_NE(after, before);
  const std::string text = read_file(patch);
  const std::string expected = shell("xxd -s 1 -l 2 " + path) + shell("xxd -s 100 -l 40 " + path) +
                               shell("xxd -s 4000 -l 1 " + path);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(
      shell("xxd -r " + patch + " " + copy + " && cmp " + copy + " " + path + " && echo same"),
      "same\n");
}

// Offsets past 32 bits take more digits, as xxd writes them; a stretch of
// any length is cut in lines of 16 from its start; the text is the same
// however it is asked for.
TEST_F(WriteHistoryTest, PatchLinesAreXxdsAtAnyOffset) {
  // 43 bytes: an odd count in the last line, whose last pair stands alone.
  std::string bytes(43, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x30 + i * 5);
  const std::string small = make_file(bytes, "small.bin");
  const auto read = [&bytes](int64_t at, uint8_t* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
      out[i] = static_cast<uint8_t>(bytes[static_cast<size_t>(at - far + i)]);
    return true;
  };
  xxd_patch whole({{far, far + 43}}, read);
  const std::optional<std::vector<uint8_t>> all = whole.text(0, whole.size());
  ASSERT_TRUE(all);
  const std::string expected = shell("xxd -o 0x123456789 " + small);
  EXPECT_EQ(std::string(all->begin(), all->end()), expected);
  EXPECT_EQ(whole.size(), static_cast<int64_t>(expected.size()));
  xxd_patch pieces({{far, far + 43}}, read);
  std::string put_together;
  for (int64_t at = 0; at < pieces.size(); at += 7) {
    const auto piece = pieces.text(at, 7);
    ASSERT_TRUE(piece);
    put_together.append(piece->begin(), piece->end());
  }
  EXPECT_EQ(put_together, expected);
  // Asked out of order, or of bytes that cannot be read: nothing.
  EXPECT_FALSE(pieces.text(3, 1));
  xxd_patch unread({{0, 10}}, [](int64_t, uint8_t*, int64_t) { return false; });
  EXPECT_FALSE(unread.text(0, 10));
}

TEST(ChangedStretches, OverlapsAndTouchesAreJoined) {
  const auto write = [](std::vector<std::pair<int64_t, int64_t>> regions) {
    journal_write w;
    for (const auto& [offset, length] : regions)
      w.contents.records.push_back({offset, length, 0, 0});
    return w;
  };
  const std::vector<journal_write> writes = {write({{10, 5}, {40, 2}}), write({{14, 6}, {0, 0}}),
                                             write({{20, 1}, {30, 3}})};
  const std::vector<std::pair<int64_t, int64_t>> expected = {{10, 21}, {30, 33}, {40, 42}};
  EXPECT_EQ(changed_stretches(writes), expected);
}

}  // namespace
}  // namespace morva
