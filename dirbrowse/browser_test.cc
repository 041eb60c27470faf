/*
 * Drives the directory browser with queued keys over directories described in a table, and in the
 * last test over a real tree. A call returns once a key has ended the listing, so the checks use
 * the returned name and result together with the screens the host stored at each key read. Screen
 * n shows the effect of the n keys before it, and the numbering runs on over several calls until
 * the stored screens are cleared.
 */
#include "dirbrowse/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/dir_search.h"
#include "screen/window.h"
#include "tests/input_fixture.h"

namespace morva {
namespace {

// A subdirectory is listed when its attribute is exactly this bit; with a further bit set, as for
// .git below, it is left out.
constexpr uint8_t dir = attr_directory;

class BrowserTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    host_.directories["/data/"] = {
        {".", dir},       {"..", dir},          {"notes.txt", 0},  {"a.txt", 0},
        {"OLD", dir},     {"b.dat", 0},         {".hidden", 0x02}, {"fifo", 0x04},
        {"ro.txt", 0x01}, {".git", dir | 0x02}, {"old.txt", dir},
    };
  }

  // Runs the browser on pattern with the keys; returns the buffer after.
  std::string browse(const std::string& pattern, std::initializer_list<key_code> keys,
                     browse_result* result = nullptr) {
    // The browser reads the pattern from this buffer and writes a pick back into it, so it is
    // filled anew before each run.
    std::strcpy(name_, pattern.c_str());
    host_.keys(keys);
    const browse_result r = browse_directory(name_, sizeof name_);
    if (result != nullptr) *result = r;
    return name_;
  }

  // The listing as it stood when the n-th key was read: the entries of the
  // page in order, and the title row.
  std::vector<std::string> page_at(size_t n) const {
    // Slot k of a row starts at column 12 + 14 * k and is 13 wide, so the sixth entry is at column
    // 26 of row 13. Padding is cut off and empty slots are skipped, which makes the result shorter
    // than 20 on a page that is not full.
    std::vector<std::string> out;
    const auto& s = host_.screens_at_read.at(n);
    for (int row = 12; row < 17; ++row) {
      for (int k = 0; k < 4; ++k) {
        std::string slot = TestHost::text_at(s, 12 + 14 * k, row, 13);
        while (!slot.empty() && slot.back() == ' ') slot.pop_back();
        if (!slot.empty()) out.push_back(slot);
      }
    }
    return out;
  }

  char name_[4096];
};

TEST_F(BrowserTest, PickAFileFromAPattern) {
  // A changing byte pattern instead of a blank screen, so that cells the browser fails to restore
  // show up in the comparison at the end.
  for (int i = 0; i < screen_bytes(); ++i) video_memory[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> before(video_memory, video_memory + screen_bytes());
  browse_result result{};
  // Sorted, the list is *old.txt, a.txt, notes.txt, ro.txt; two steps right from index 0 reach
  // notes.txt.
  EXPECT_EQ(browse("/data/*.txt", {key_right, key_right, key_enter}, &result), "/data/notes.txt");
  EXPECT_EQ(result, browse_result::picked_file);
  // Read-only files are listed; the directory old.txt matches and is too.
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"*old.txt", "a.txt", "notes.txt", "ro.txt"}));
  const auto& shown = host_.screens_at_read[0];
  EXPECT_NE(TestHost::row_text(shown, 10).find(" Directory of /data/*.txt    4 files "),
            std::string::npos);
  EXPECT_EQ(TestHost::attr_at(shown, 12, 12), colours.highlight);  // the selection
  EXPECT_EQ(TestHost::attr_at(shown, 26, 12), attr_on_window(colours.normal));
  EXPECT_EQ(TestHost::attr_at(shown, 26, 12), 0x07);
  EXPECT_EQ(host_.cursor_styles_at_read[0], cursor_style::hidden);
  // The screen given back; the cursor is the next mode's to show.
  EXPECT_EQ(std::vector<uint8_t>(video_memory, video_memory + screen_bytes()), before);
}

TEST_F(BrowserTest, SubdirectoriesBecomePatterns) {
  EXPECT_EQ(browse("/data/*", {key_enter}), "/data/./OLD/*");
  // "." and ".." go; hidden entries, a FIFO and a hidden directory are not listed.
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"*OLD", "*old.txt", "a.txt", "b.dat", "notes.txt",
                                                  "ro.txt"}));
  EXPECT_NE(
      TestHost::row_text(host_.screens_at_read[0], 10).find("Directory of /data/*    6 files"),
      std::string::npos);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 2, 21, 78),
            "║║  <Up>, <Down>, <Right>, <Left> - movements / <Enter>, <Esc> - return     ║║");

  // A pattern without a slash has an empty prefix: the subdirectory still gets its ./ in front,
  // while a file comes back as its bare name.
  host_.directories["."] = {{".", dir}, {"..", dir}, {"SRC", dir}, {"x.c", 0}};
  EXPECT_EQ(browse("*", {key_enter}), "./SRC/*");
  EXPECT_EQ(browse("*.c", {key_enter}), "x.c");
}

TEST_F(BrowserTest, DotEntriesStayWhenANameSortsBeforeThem) {
  host_.directories["."] = {{".", dir}, {"..", dir}, {"-TMP", dir}, {"x", 0}};
  EXPECT_EQ(browse("*", {key_right, key_right, key_enter}), "./../*");
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"*-TMP", "*.", "*..", "x"}));
}

TEST_F(BrowserTest, PunctuationSortsBeforeSubdirectories) {
  // The subdirectory sorts by its "*" mark, byte 0x2A, which comes after '!', '#' and '(' but
  // before letters.
  host_.directories["."] = {{"zeta", dir}, {"!first", 0},    {"#x", 0}, {"b", 0},
                            {"(p", 0},     {"\x82t\x82", 0}, {"z", 0}};
  browse("*", {key_esc});
  // Bytes compare unsigned: a name starting with byte 0x82 comes after z.
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"!first", "#x", "(p", "*zeta", "b", "z", "été"}));
}

// Reading a directory may take long: its message is shown before.
TEST_F(BrowserTest, TheWaitMessageIsShownBeforeTheDirectoryIsRead) {
  host_.directories["."] = {{"b", 0}};
  browse("*", {key_esc});
  // The first presented screen is the one sent out by the browser just before it searches the
  // directory.
  ASSERT_FALSE(host_.screens_at_present.empty());
  EXPECT_EQ(TestHost::row_text(host_.screens_at_present[0], 25),
            "          Searching and Sorting Directory Information, Please wait...");
}

TEST_F(BrowserTest, CapitalsAndSmallLettersInByteOrder) {
  host_.directories["."] = {{"b", 0}, {"apple", 0}, {"Zed", 0}, {"A", 0}};
  browse("*", {key_esc});
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"A", "Zed", "apple", "b"}));
}

// The two digits make byte order equal to number order for up to 100 names; beyond that f100 would
// sort before f11.
std::vector<dir_entry> numbered_files(int n) {
  std::vector<dir_entry> out;
  for (int i = 0; i < n; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%02d", i);
    out.push_back({name, 0});
  }
  return out;
}

TEST_F(BrowserTest, PagingWithTwentyAndTwentyTwoEntries) {
  host_.directories["/twenty/"] = numbered_files(20);
  // Down goes 4, 8, 12, 16, and the fifth step to 20 is held at the last index, 19. With 20 names
  // nothing lies below the page, so it does not scroll.
  EXPECT_EQ(browse("/twenty/*", {key_down, key_down, key_down, key_down, key_down, key_enter}),
            "/twenty/f19");
  EXPECT_EQ(page_at(5).front(), "f00");  // no scrolling

  host_.directories["/more/"] = numbered_files(22);
  host_.screens_at_read.clear();
  // Three steps right and four down reach index 19 in the bottom row. The fifth Down scrolls the
  // top to 4 and would select 23, which is held at 21; the page then shows 22 - 4 = 18 names.
  EXPECT_EQ(browse("/more/*", {key_right, key_right, key_right, key_down, key_down, key_down,
                               key_down, key_down, key_enter}),
            "/more/f21");
  EXPECT_EQ(page_at(8).front(), "f04");  // one row scrolled
  EXPECT_EQ(page_at(8).size(), 18u);

  host_.screens_at_read.clear();
  // The fifth Down scrolls the top to 4 and selects 20. Four times Up leads to 4, the page's first
  // row; the next scrolls back and selects 0, and the sixth changes nothing.
  EXPECT_EQ(browse("/more/*", {key_down, key_down, key_down, key_down, key_down, key_up, key_up,
                               key_up, key_up, key_up, key_up, key_enter}),
            "/more/f00");
  EXPECT_EQ(page_at(11).front(), "f00");  // scrolled back
}

// 301 names: 76 rows of four, the last page starting at name 284.
TEST_F(BrowserTest, PagesHomeAndEndInALongListing) {
  std::vector<dir_entry> many;
  for (int i = 0; i <= 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%03d", i);
    many.push_back({name, 0});
  }
  host_.directories["/many/"] = many;
  struct paging {
    std::vector<key_code> keys;
    const char* picked;
    const char* page_front;
  };
  const std::vector<key_code> pgdn15(15, key_pgdn);
  std::vector<key_code> pgdn16 = pgdn15;
  pgdn16.push_back(key_pgdn);
  // The last page starts at (76 - 5) * 4 = 284. Fifteen pages down select 15 * 20 = 300, while the
  // top is held at 284. End then PgUp takes 20 from both, giving 280 and 264.
  const paging cases[] = {
      {{key_pgdn}, "n020", "n020"},
      {{key_right, key_pgdn}, "n021", "n020"},  // the slot is kept
      {{key_pgup}, "n000", "n000"},             // at the start already
      {{key_pgdn, key_pgdn, key_pgup}, "n020", "n020"},
      {pgdn15, "n300", "n284"},  // the last name, the last page
      {pgdn16, "n300", "n284"},  // and no further
      {{key_end}, "n300", "n284"},
      {{key_end, key_pgup}, "n280", "n264"},
      {{key_end, key_home}, "n000", "n000"},
      {{key_end, key_up, key_pgdn}, "n300", "n284"},
      // Down from the page's last row scrolls a row; Up from its second
      // row does not.
      {{key_down, key_down, key_down, key_down, key_down}, "n020", "n004"},
      {{key_pgdn, key_down, key_up}, "n020", "n020"},
      {{key_pgdn, key_up}, "n016", "n016"},
  };
  for (const auto& c : cases) {
    host_.screens_at_read.clear();
    std::strcpy(name_, "/many/*");
    // The host takes a brace list of keys, so those of the vector are queued one at a time.
    for (key_code k : c.keys) host_.keys({k});
    host_.keys({key_enter});
    ASSERT_EQ(browse_directory(name_, sizeof name_), browse_result::picked_file);
    EXPECT_EQ(std::string(name_), std::string("/many/") + c.picked) << c.keys.size();
    // With n keys before Enter, screen n is the one Enter was pressed on, after all movements.
    const auto page = page_at(c.keys.size());
    EXPECT_EQ(page.front(), c.page_front) << c.picked;
    EXPECT_LE(page.size(), 20u);
    // The whole page is drawn: the names from its first on, in order.
    const int front = std::stoi(std::string(c.page_front).substr(1));
    // The names are consecutive, so slot i has to hold the front number plus i; a gap or a
    // leftover from the previous page would fail here.
    for (size_t i = 0; i < page.size(); ++i) {
      char want[8];
      std::snprintf(want, sizeof want, "n%03d", front + static_cast<int>(i));
      EXPECT_EQ(page[i], want) << c.picked << " slot " << i;
    }
  }
  // Paging against either end is still a movement and must not sound the bad-key buzz.
  EXPECT_EQ(buzzes(), 0);
}

TEST_F(BrowserTest, AFileWhoseNameBeginsWithAStarIsAFile) {
  // On screen both names begin with "*", and *star sorts before *sub. The directory flag, not the
  // character, decides that the first is returned whole and the second becomes a pattern.
  host_.directories["/odd/"] = {{"*star", 0}, {"sub", dir}};
  std::strcpy(name_, "/odd/*");
  host_.keys({key_enter});
  ASSERT_EQ(browse_directory(name_, sizeof name_), browse_result::picked_file);
  EXPECT_EQ(std::string(name_), "/odd/*star");
  std::strcpy(name_, "/odd/*");
  host_.keys({key_right, key_enter});
  ASSERT_EQ(browse_directory(name_, sizeof name_), browse_result::picked_directory);
  EXPECT_EQ(std::string(name_), "/odd/./sub/*");
}

TEST_F(BrowserTest, MovesStopAtTheEdges) {
  // Five names leave f04 alone in the second row: Down from f00 lands on it, Right has no next
  // entry, and Left is already in the first column.
  host_.directories["/five/"] = numbered_files(5);
  // Up on the first row, Left on the first column: nothing moves.
  EXPECT_EQ(browse("/five/*", {key_up, key_left, key_enter}), "/five/f00");
  // Right on the last entry; Left never wraps to the row above.
  EXPECT_EQ(browse("/five/*", {key_down, key_right, key_left, key_enter}), "/five/f04");
  EXPECT_EQ(browse("/five/*", {key_down, key_right, key_enter}), "/five/f04");
}

TEST_F(BrowserTest, EscAndBadKeys) {
  browse_result result{};
  EXPECT_EQ(browse("/data/*.txt", {key_right, key_down, key_f1, 'x', key_esc}, &result),
            "/data/*.txt");
  EXPECT_EQ(result, browse_result::left);
  // F1 is the third key, so its message is on the screen when the fourth is read. The line is
  // emptied at the start of each key, so the message after 'x' is a new one.
  EXPECT_EQ(status_at_read(3), "Bad Key Pressed");
  EXPECT_EQ(status_at_read(4), "Bad Key Pressed");
  EXPECT_EQ(buzzes(), 2);
}

TEST_F(BrowserTest, NothingToListGivesZero) {
  // A directory without a match and a directory that does not exist end the same way: the message
  // waits for one key and the buffer keeps the pattern.
  for (const char* pattern : {"/data/*.xyz", "/missing/*"}) {
    host_.screens_at_read.clear();
    // Starts as a different value, so the check fails unless the browser's own result arrives.
    browse_result result = browse_result::left;
    EXPECT_EQ(browse(pattern, {'k'}, &result), pattern);
    EXPECT_EQ(result, browse_result::not_listed) << pattern;
    EXPECT_EQ(status_at_read(0), "No file(s) or path not found - press any key.");
    EXPECT_EQ(host_.keys_left(), 0u);
  }
}

TEST_F(BrowserTest, EmptySubdirectoryShowsNoEntryAndGoesBack) {
  // The search does find entries here, but both are dot entries and get removed. That is why the
  // result is left and not not_listed, with an empty box shown until a key comes.
  host_.directories["/data/./OLD/"] = {{".", dir}, {"..", dir}};
  browse_result result{};
  EXPECT_EQ(browse("/data/./OLD/*", {'k'}, &result), "/data/./OLD/*");
  EXPECT_EQ(result, browse_result::left);
  EXPECT_TRUE(page_at(0).empty());
  EXPECT_NE(TestHost::row_text(host_.screens_at_read[0], 10).find("0 files"), std::string::npos);
}

TEST_F(BrowserTest, LongNamesAreCutOnScreenAndReturnedWhole) {
  const std::string long_name = "a-rather-long-file-name.bin";
  host_.directories["."] = {{long_name, 0}, {"short", 0}};
  EXPECT_EQ(browse("*", {key_enter}), long_name);
  // The slot holds 13 characters: a longer name keeps its first 12 and ends in "~". The pick above
  // uses the stored name, so it is not cut.
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"a-rather-lon~", "short"}));
}

TEST_F(BrowserTest, AResultLongerThanTheBufferIsRefused) {
  const std::string long_name(40, 'n');
  host_.directories["/d/"] = {{long_name, 0}};
  // The picked name would need 43 characters and a terminator, but the buffer has 20 bytes. The
  // refusal leaves the list up, so Esc is needed to end the run.
  std::unique_ptr<char[]> small(new char[20]);
  std::strcpy(small.get(), "/d/*");
  host_.keys({key_enter, key_esc});
  EXPECT_EQ(browse_directory(small.get(), 20), browse_result::left);
  EXPECT_STREQ(small.get(), "/d/*");
  EXPECT_EQ(status_at_read(1), "Name too long to open");
}

TEST_F(BrowserTest, LongPatternKeepsItsEndInTheTitle) {
  const std::string deep = "/" + std::string(70, 'p') + "/";
  host_.directories[deep] = {{"x", 0}};
  browse(deep + "*", {key_esc});
  const std::string title = TestHost::row_text(host_.screens_at_read[0], 10);
  EXPECT_NE(title.find("Directory of ..."), std::string::npos);
  EXPECT_NE(title.find("pp/*    1 files"), std::string::npos);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 10, 10, 2), "┌─");  // the corner stays
}

TEST_F(BrowserTest, RealDirectoryTree) {
  // The process id keeps the directories of test runs going on at the same time apart; mkdir fails
  // if the name exists.
  const std::string root = ::testing::TempDir() + "morva_browse_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/.cache").c_str(), 0755), 0);
  for (const char* f : {"one.bin", "two.txt", ".dotfile", "sub/inner.txt"}) {
    std::ofstream(root + "/" + f) << "x";
  }
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
  // From here on the listings come from the file system and no longer from the table of
  // directories.
  host_.real_directories = true;

  EXPECT_EQ(browse(root + "/*", {key_right, key_right, key_enter}), root + "/two.txt");
  EXPECT_EQ(page_at(0), (std::vector<std::string>{"*sub", "one.bin", "two.txt"}));
  // The pattern this pick returns is the one the next call starts from, as when a user walks down
  // into the subdirectory.
  EXPECT_EQ(browse(root + "/*", {key_enter}), root + "/./sub/*");
  EXPECT_EQ(browse(root + "/./sub/*", {key_enter}), root + "/./sub/inner.txt");

  // Files go first, since rmdir removes only an empty directory; for the same reason the root
  // comes last.
  for (const char* f : {"one.bin", "two.txt", ".dotfile", "sub/inner.txt", "pipe"}) {
    std::remove((root + "/" + f).c_str());
  }
  ::rmdir((root + "/sub").c_str());
  ::rmdir((root + "/.cache").c_str());
  ::rmdir(root.c_str());
}

}  // namespace
}  // namespace morva
