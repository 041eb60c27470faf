// Bookmarks as the user meets them: set with Shift-F7, listed with Shift-F8
// (go, rename, delete), kept across runs for the file, said to be stale
// once the file has another size; state files that are damaged, another
// file's, unwritable or behind a symbolic link; names of any bytes.
#include "tools/bookmarks.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/shown_text.h"
#include "tests/editor_fixture.h"
#include "tools/bookmark_store.h"

namespace morva {
namespace {

// Where the list's rows and columns are on 80 x 25.
constexpr int first_row = 7;
constexpr int stale_col = 9;
constexpr int name_col = 10;
constexpr int offset_col = 39;
constexpr int bytes_col = 53;

class BookmarksTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    data_ = byte_ramp(3000);
    path_ = make_file(data_);
  }
  // A new run of the program on the file, with the keys (and text) given
  // so far, and Esc to leave the file and the form after them.
  void run(const std::string& path) {
    host_.keys({key_esc, key_esc});
    set_defaults(run_state);
    host_.forget_reads();
    run_program({"morva", path}, {});
    // The state folder and its files are closed with the file.
    EXPECT_EQ(host_.open_handles, 0);
  }
  void go_to(int64_t offset) {
    host_.keys({key_alt_g});
    host_.text(std::to_string(offset));
    host_.keys({key_enter});
  }
  // Shift-F7 at the offset, the name typed (none: the default kept).
  void set_at(int64_t offset, const std::string& name) {
    go_to(offset);
    host_.keys({key_shift_f7});
    host_.text(name);
    host_.keys({key_enter});
  }
  // The first read from `from` on whose screen a row holds the text; -1
  // when none does.
  int read_showing(const std::string& text, size_t from = 0) const {
    for (size_t n = from; n < host_.screens_at_read.size(); ++n) {
      for (int row = 1; row <= 25; ++row) {
        if (host_.row_at_read(n, row).find(text) != std::string::npos) return static_cast<int>(n);
      }
    }
    return -1;
  }
  bool said(const std::string& text) const {
    for (const std::string& m : messages()) {
      if (m.find(text) != std::string::npos) return true;
    }
    return false;
  }
  static bookmark_identity identity(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    bookmark_identity id{real, 0, 0};
    ::free(real);
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  std::string state_path(const std::string& path) const {
    return host_.state_folder + "/" + bookmark_file_name(identity(path));
  }
  // The marks the state folder keeps for the file; none when it keeps no
  // readable file of them.
  std::vector<bookmark> kept(const std::string& path) const {
    bookmark_set set;
    std::string reason;
    if (!parse_bookmarks(read_file(state_path(path)), &set, &reason)) return {};
    EXPECT_EQ(set.identity, identity(path));
    return set.marks;
  }
  void plant(const std::string& path, const std::string& text) const {
    std::filesystem::create_directories(host_.state_folder);
    ::chmod(host_.state_folder.c_str(), 0700);
    ::chmod((dir_ + ".state").c_str(), 0700);
    std::ofstream(state_path(path), std::ios::binary) << text;
  }
  // The cells of the list's row from the column on, as bytes.
  std::string cells_at(size_t read, int col, int row, int width) const {
    std::string out;
    for (int c = col; c < col + width; ++c) {
      out.push_back(static_cast<char>(TestHost::char_at(host_.screens_at_read.at(read), c, row)));
    }
    return out;
  }

  std::string data_, path_;
};

// Two set out of order, listed in order with their first bytes as the file
// holds them; Enter goes to one; R renames; D asks, N keeps, Y deletes;
// the state folder holds what is left after each change.
TEST_F(BookmarksTest, AreSetListedGoneToRenamedAndDeleted) {
  set_at(2000, "far");
  host_.keys({key_ctrl_pgup});
  set_at(100, "");  // the offset is the name it opens with
  host_.keys({key_shift_f8, key_down, key_enter});
  host_.keys({key_shift_f8, 'r'});
  host_.text("near");
  host_.keys({key_enter, key_esc});
  host_.keys({key_shift_f8, key_down, 'd', 'n', 'd', 'y', key_esc});
  run(path_);

  ASSERT_TRUE(said("Bookmark \"far\" set at 2000."));
  ASSERT_TRUE(said("Bookmark \"100\" set at 100."));
  const int list = read_showing(" Bookmarks ");
  ASSERT_GE(list, 0);
  // A box of two rows, "100" then "far", each with its offset and bytes.
  EXPECT_EQ(cells_at(list, name_col, first_row, 4), "100 ");
  EXPECT_EQ(cells_at(list, offset_col, first_row, 12), "         100");
  EXPECT_EQ(cells_at(list, name_col, first_row + 1, 4), "far ");
  EXPECT_EQ(cells_at(list, offset_col, first_row + 1, 12), "        2000");
  EXPECT_EQ(cells_at(list, bytes_col, first_row, 16), data_.substr(100, 16));
  EXPECT_EQ(cells_at(list, bytes_col, first_row + 1, 16), data_.substr(2000, 16));
  EXPECT_NE(
      host_.row_at_read(list, first_row + 2).find("Enter - Go  R - Rename  D - Delete  Esc - Exit"),
      std::string::npos);
  // Down, Enter: the cursor on the second.
  EXPECT_EQ(header_at(static_cast<size_t>(list) + 2).offset, 2000);

  const int renamed = read_showing("Bookmark renamed \"near\"");
  ASSERT_GE(renamed, 0);
  EXPECT_EQ(cells_at(renamed, name_col, first_row, 4), "near");
  // N keeps it: the list is back with both; then Y deletes it, and the
  // list goes on with the one left.
  const int asked = read_showing("Delete the bookmark \"far\"? Y/N");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(status_at_read(static_cast<size_t>(asked) + 1), "");
  EXPECT_EQ(cells_at(asked + 1, name_col, first_row + 1, 3), "far");
  EXPECT_NE(status_at_read(static_cast<size_t>(asked) + 2).find("Delete the bookmark"),
            std::string::npos);
  const int deleted = read_showing("Bookmark \"far\" deleted.");
  ASSERT_EQ(deleted, asked + 3);
  EXPECT_EQ(cells_at(deleted, name_col, first_row, 4), "near");
  EXPECT_EQ(host_.row_at_read(deleted, first_row + 1).find("far"), std::string::npos);

  const std::vector<bookmark> left = kept(path_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "near");
  EXPECT_EQ(left[0].offset, 100);
  EXPECT_EQ(left[0].size_then, 3000);
  EXPECT_EQ(read_file(path_), data_);
}

// Esc leaves the name's box with nothing set; Shift-F8 then has no box,
// only a message; the last one deleted closes the list and the file of
// them goes.
TEST_F(BookmarksTest, NoneSetMeansNoListAndTheLastDeletedLeavesNoFile) {
  go_to(10);
  host_.keys({key_shift_f7, 'x', key_esc, key_shift_f8});
  set_at(20, "only");
  host_.keys({key_shift_f8, 'd', 'y', key_shift_f8});
  run(path_);
  EXPECT_TRUE(said("No bookmarks in this file: Shift-F7 sets one."));
  const int list = read_showing(" Bookmarks ");
  ASSERT_GE(list, 0);
  EXPECT_TRUE(said("Bookmark \"only\" deleted."));
  EXPECT_EQ(read_showing(" Bookmarks ", static_cast<size_t>(list) + 2), -1);
  EXPECT_FALSE(std::filesystem::exists(state_path(path_)));
  // An empty file has no byte to mark.
  host_.keys({key_shift_f7});
  run(make_file("", "empty.bin"));
  EXPECT_TRUE(said("Nothing to mark past the end of the file!!"));
}

// Kept across runs, under the file's identity: the next run, through
// another name of the same file (a symbolic link, a path with ..), has
// them; another file has none of them.
TEST_F(BookmarksTest, AreKeptAcrossRunsForTheFileAlone) {
  set_at(500, "mid");
  run(path_);
  const std::string link = dir_ + "/link.bin";
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  for (const std::string& name :
       {link, dir_ + "/../" + std::filesystem::path(dir_).filename().string() + "/data.bin"}) {
    host_.keys({key_shift_f8, key_enter});
    run(name);
    const int list = read_showing(" Bookmarks ");
    ASSERT_GE(list, 0) << name;
    EXPECT_EQ(cells_at(list, name_col, first_row, 3), "mid") << name;
    EXPECT_EQ(header_at(static_cast<size_t>(list) + 1).offset, 500) << name;
  }
  const std::string other = make_file(data_, "other.bin");
  host_.keys({key_shift_f8});
  run(other);
  EXPECT_TRUE(said("No bookmarks in this file"));
}

// The file grew (or shrank) since they were set: the open says so, the
// list marks them, and one still inside the file is gone to; one past
// the new end is refused.
TEST_F(BookmarksTest, AfterTheFileChangedSizeTheyAreStale) {
  set_at(10, "early");
  set_at(2990, "late");
  run(path_);
  EXPECT_FALSE(said("another size"));
  std::filesystem::resize_file(path_, 100);
  host_.keys({key_shift_f8, key_enter, key_shift_f8, key_down, key_enter});
  run(path_);
  EXPECT_TRUE(said("2 bookmarks were set when the file had another size: * in Shift-F8."));
  const int list = read_showing(" Bookmarks ");
  ASSERT_GE(list, 0);
  EXPECT_EQ(TestHost::char_at(host_.screens_at_read[list], stale_col, first_row), '*');
  EXPECT_EQ(TestHost::char_at(host_.screens_at_read[list], stale_col, first_row + 1), '*');
  EXPECT_EQ(cells_at(list, bytes_col, first_row, 16), data_.substr(10, 16));
  EXPECT_NE(host_.row_at_read(list, first_row + 1).find("past the end"), std::string::npos);
  EXPECT_EQ(header_at(static_cast<size_t>(list) + 1).offset, 10);
  EXPECT_TRUE(said("That bookmark lies past the end of the file!!"));
  // Set again at its offset, one is the file's as it is now.
  set_at(10, "early");
  run(path_);
  const std::vector<bookmark> now = kept(path_);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].size_then, 100);
  EXPECT_EQ(now[1].size_then, 3000);
}

// A damaged file is said and ignored, and left as it is until the
// bookmarks change; then it is set aside whole beside the new one. A file
// of the name made for another file is none of this one's.
TEST_F(BookmarksTest, ADamagedFileOrAnotherFilesIsIgnored) {
  const std::string damaged = "morva bookmarks 1\nfile 1 2 3\nab";
  const bookmark_identity elsewhere{"/elsewhere/data.bin", identity(path_).device,
                                    identity(path_).inode};
  const std::string others = format_bookmarks({elsewhere, {{5, 3000, "theirs"}}});
  const struct {
    const char* what;
    std::string text;
    bool said;
  } cases[] = {{"damaged", damaged, true}, {"another file's", others, false}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_ + ".state");
    plant(path_, c.text);
    host_.keys({key_shift_f8});
    run(path_);
    EXPECT_EQ(said("This file's bookmarks are damaged, ignored: "), c.said) << c.what;
    EXPECT_TRUE(said("No bookmarks in this file")) << c.what;
    EXPECT_EQ(read_file(state_path(path_)), c.text) << c.what;

    set_at(7, "mine");
    run(path_);
    const std::vector<bookmark> now = kept(path_);
    ASSERT_EQ(now.size(), 1u) << c.what;
    EXPECT_EQ(now[0].name, "mine");
    const std::string aside = host_.state_folder + "/" + damaged_file_name(identity(path_));
    EXPECT_EQ(said("Bookmark \"mine\" set at 7; the damaged file of them is kept as *.damaged."),
              c.said)
        << c.what;
    EXPECT_EQ(std::filesystem::exists(aside), c.said) << c.what;
    if (c.said) {
      EXPECT_EQ(read_file(aside), damaged);
    }
  }
}

// The state file cannot be written (no room on its disk): the change is
// said not to be kept, the run's bookmarks still work, and neither the
// old file nor a temporary one is left half written.
TEST_F(BookmarksTest, AnUnwritableStateFolderLeavesThemForTheRun) {
  set_at(40, "first");
  run(path_);
  const std::string before = read_file(state_path(path_));
  // Every write and sync of the state folder from now on fails.
  host_.file_events.clear();
  host_.fault_errno = 28;
  for (int64_t step = 0; step < 3; ++step) {
    host_.fault_at_event = step;
    std::filesystem::remove(state_path(path_) + ".new");
    set_at(80, "second");
    host_.keys({key_shift_f8, key_down, key_enter});
    host_.file_events.clear();
    run(path_);
    host_.fault_at_event = -1;
    if (step < 2) {
      EXPECT_TRUE(said("Bookmark \"second\" set at 80, not kept: no space left!!")) << step;
      EXPECT_EQ(read_file(state_path(path_)), before) << step;
    } else {
      // The folder's sync failed after the rename: the new file is there,
      // and the message says it may not have reached the disk.
      EXPECT_TRUE(said("they may not have reached the disk")) << step;
    }
    EXPECT_FALSE(std::filesystem::exists(state_path(path_) + ".new")) << step;
    const int list = read_showing(" Bookmarks ");
    ASSERT_GE(list, 0);
    EXPECT_EQ(header_at(static_cast<size_t>(list) + 2).offset, 80) << step;
  }
}

// A state folder that is a symbolic link, or the user's own but open to
// others, is never read or written: each open says so, and bookmarks last
// for the run.
TEST_F(BookmarksTest, AFolderThatIsALinkOrOpenToOthersIsRefused) {
  const std::string elsewhere = dir_ + ".elsewhere";
  std::filesystem::create_directories(dir_ + ".state");
  ::chmod((dir_ + ".state").c_str(), 0700);
  std::filesystem::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  const struct {
    const char* what;
    bool link;
    const char* said;
  } cases[] = {
      {"a link", true, "Bookmarks last this run only: the state folder is a symbolic link!!"},
      {"open to others", false, "Bookmarks last this run only: the state folder is not private!!"}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(host_.state_folder);
    if (c.link) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), host_.state_folder.c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(host_.state_folder.c_str(), 0777), 0);
      ::chmod(host_.state_folder.c_str(), 0777);
    }
    set_at(3, "here");
    host_.keys({key_shift_f8, key_enter});
    run(path_);
    EXPECT_TRUE(said(c.said)) << c.what;
    EXPECT_TRUE(said("Bookmark \"here\" set at 3 (this run only: state folder refused)."))
        << c.what;
    EXPECT_GE(read_showing(" Bookmarks "), 0) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << c.what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + ".state/morva")) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_TRUE(names.empty()) << c.what;
    std::filesystem::remove_all(host_.state_folder);
  }
  // The folder is sound but the file of them is a link (to a file that
  // would parse): it is not followed, read or written over.
  std::filesystem::create_directories(host_.state_folder);
  ::chmod(host_.state_folder.c_str(), 0700);
  const std::string planted = elsewhere + "/planted";
  const std::string text = format_bookmarks({identity(path_), {{3, 3000, "planted"}}});
  std::ofstream(planted, std::ios::binary) << text;
  ASSERT_EQ(::symlink(planted.c_str(), state_path(path_).c_str()), 0);
  set_at(3, "here");
  run(path_);
  EXPECT_TRUE(said("Bookmarks last this run only: their file: ")) << messages()[0];
  EXPECT_TRUE(said("Bookmark \"here\" set at 3 (this run only: their file refused)."));
  EXPECT_EQ(read_file(planted), text);
  std::filesystem::remove_all(elsewhere);
}

// Names of any bytes (control bytes, a line end, a NUL, invalid UTF-8)
// come back from the state file byte for byte, are shown as the safe text
// helpers show them, and go back whole when another bookmark changes.
TEST_F(BookmarksTest, NamesOfAnyBytesAreShownSafelyAndKeptWhole) {
  const std::vector<bookmark> planted = {
      {1, 3000, std::string("\x1b[2J\x07", 5)},
      {2, 3000, std::string("two\nlines\0nul", 13)},
      {3, 3000, "\xff\xfe\x80"},
      {4, 3000, "caf\xc3\xa9"},
  };
  plant(path_, format_bookmarks({identity(path_), planted}));
  host_.keys({key_shift_f8, key_esc});
  set_at(9, "new");
  run(path_);
  const int list = read_showing(" Bookmarks ");
  ASSERT_GE(list, 0);
  for (size_t i = 0; i < planted.size(); ++i) {
    const std::string cells = shown_text(planted[i].name);
    EXPECT_EQ(
        cells_at(list, name_col, first_row + static_cast<int>(i), static_cast<int>(cells.size())),
        cells)
        << i;
  }
  EXPECT_EQ(cells_at(list, name_col, first_row + 3, 4), "caf\x82");
  const std::vector<bookmark> now = kept(path_);
  ASSERT_EQ(now.size(), 5u);
  for (size_t i = 0; i < planted.size(); ++i) EXPECT_EQ(now[i].name, planted[i].name) << i;
}

// A file opened for reading only has bookmarks kept as any other, and is
// never written; data piped in has them for the run only.
TEST_F(BookmarksTest, AReadOnlyFileKeepsThemAndPipedDataHasThemForTheRun) {
  set_at(30, "ro");
  host_.keys({key_esc, key_esc});
  set_defaults(run_state);
  run_program({"morva", "-r", path_}, {});
  EXPECT_TRUE(said("Bookmark \"ro\" set at 30."));
  EXPECT_EQ(kept(path_).size(), 1u);
  EXPECT_EQ(read_file(path_), data_);
  EXPECT_TRUE(host_.writes.empty());

  std::filesystem::remove_all(dir_ + ".state");
  host_.forget_reads();
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "piped bytes", 11), 11);
  ::close(p[1]);
  set_defaults(run_state);
  reset_keyboard();
  host_.no_key();
  set_at(6, "pipe");
  host_.keys({key_shift_f8, key_enter, key_esc, key_esc});
  command_line options;
  options.standard_input = true;
  options.data_source = p[0];
  ++host_.open_handles;  // the pipe, handed to the program open
  morva_main(run_state, options);
  EXPECT_TRUE(said("Bookmark \"pipe\" set at 6 (this run only: piped data)."));
  const int list = read_showing(" Bookmarks ");
  ASSERT_GE(list, 0);
  EXPECT_EQ(cells_at(list, bytes_col, first_row, 5), "bytes");
  EXPECT_FALSE(std::filesystem::exists(dir_ + ".state/morva") &&
               !std::filesystem::is_empty(dir_ + ".state/morva"));
}

// Twenty bookmarks: the list shows fourteen at a time and scrolls with the
// one picked; each key of the list picks the one the table says.
TEST_F(BookmarksTest, TheListScrollsWithTheOnePicked) {
  std::vector<bookmark> twenty;
  for (int i = 0; i < 20; ++i)
    twenty.push_back({i * 100, 3000, std::string("m").append(std::to_string(i))});
  plant(path_, format_bookmarks({identity(path_), twenty}));
  const struct {
    std::vector<key_code> keys;
    int picked;
    int first_shown;
  } cases[] = {
      {{}, 0, 0},
      {{key_down, key_down, key_down}, 3, 0},
      {{key_down, key_up, key_up}, 0, 0},
      {{key_end}, 19, 6},
      {{key_end, key_down}, 19, 6},
      {{key_end, key_pgup}, 5, 5},
      {{key_pgdn}, 14, 1},
      {{key_pgdn, key_pgdn, key_home}, 0, 0},
      {{key_end, key_home, key_pgdn, key_up}, 13, 1},
  };
  for (const auto& c : cases) {
    go_to(1500);
    host_.keys({key_shift_f8});
    for (const key_code k : c.keys) host_.keys({k});
    host_.keys({key_enter});
    run(path_);
    // Alt-G, its digits and Enter, Shift-F8, then the keys.
    const size_t enter = 7 + c.keys.size();
    const std::string first = std::string("m").append(std::to_string(c.first_shown)).append(" ");
    EXPECT_EQ(cells_at(enter, name_col, first_row, static_cast<int>(first.size())), first)
        << c.picked;
    // The picked row is the highlighted one.
    const int row = first_row + c.picked - c.first_shown;
    EXPECT_EQ(TestHost::attr_at(host_.screens_at_read[enter], name_col, row), colours.highlight)
        << c.picked;
    EXPECT_EQ(header_at(enter + 1).offset, c.picked * 100) << c.picked;
  }
}

// Two files compared: each has its own, and F7, which moves the cursor to
// the other file, brings the other's bookmarks with it.
TEST_F(BookmarksTest, InAComparisonEachFileHasItsOwn) {
  const std::string other = make_file(data_, "other.bin");
  set_at(5, "mine");
  run(path_);
  set_at(9, "theirs");
  run(other);
  host_.keys({key_shift_f8, key_esc, key_f7, key_shift_f8, key_esc, key_esc, key_esc});
  set_defaults(run_state);
  host_.forget_reads();
  run_program({"morva", path_, other}, {});
  const int first = read_showing(" Bookmarks ");
  ASSERT_GE(first, 0);
  EXPECT_EQ(cells_at(first, name_col, first_row, 5), "mine ");
  const int second = read_showing(" Bookmarks ", static_cast<size_t>(first) + 1);
  ASSERT_GE(second, 0);
  EXPECT_EQ(cells_at(second, name_col, first_row, 6), "theirs");
}

// The state file's text: any bytes in names and the path come back whole;
// every text that is not one whole file of this version, in order, is
// refused with its reason.
TEST(BookmarkStore, AnyNameComesBackAndDamageIsRefused) {
  bookmark_set set{{"/a\nb/\x01.bin", 2049, 77}, {}};
  for (int start = 0; start < 256; start += 51) {
    std::string name;
    for (int b = start; b < start + 51 && b < 256; ++b) name.push_back(static_cast<char>(b));
    set.marks.push_back({start * 100, 9000, name});
  }
  set.marks.push_back({INT64_MAX, 0, std::string(bookmark_name_limit, '\n')});
  const std::string text = format_bookmarks(set);
  bookmark_set back;
  std::string reason;
  ASSERT_TRUE(parse_bookmarks(text, &back, &reason)) << reason;
  EXPECT_EQ(back.identity, set.identity);
  ASSERT_EQ(back.marks.size(), set.marks.size());
  for (size_t i = 0; i < set.marks.size(); ++i) {
    EXPECT_EQ(back.marks[i].name, set.marks[i].name) << i;
    EXPECT_EQ(back.marks[i].offset, set.marks[i].offset) << i;
    EXPECT_EQ(back.marks[i].size_then, set.marks[i].size_then) << i;
  }

  const std::string head = "morva bookmarks 1\nfile 1 2 3\n/ab\n";
  std::string many = head;
  for (int i = 0; i <= static_cast<int>(bookmark_count_limit); ++i) {
    many += "mark " + std::to_string(i) + " 5 1\nx\n";
  }
  many += "end 1001\n";
  const struct {
    const char* what;
    std::string text;
  } damaged[] = {
      {"empty", ""},
      {"another header", "morva bookmarkz 1\nfile 1 2 3\n/ab\nend 0\n"},
      {"another version", "morva bookmarks 2\nfile 1 2 3\n/ab\nend 0\n"},
      {"no end", head},
      {"a path cut short", "morva bookmarks 1\nfile 1 2 9\n/ab\nend 0\n"},
      {"a name longer than its count", head + "mark 1 5 2\nabc\nend 1\n"},
      {"a name past the text's end", head + "mark 1 5 200\nabc\nend 1\n"},
      {"a name too long", head + "mark 1 5 256\n" + std::string(256, 'a') + "\nend 1\n"},
      {"a sign", head + "mark -1 5 1\na\nend 1\n"},
      {"a leading zero", head + "mark 01 5 1\na\nend 1\n"},
      {"an offset past int64", head + "mark 9223372036854775808 5 1\na\nend 1\n"},
      {"a device past uint64", "morva bookmarks 1\nfile 18446744073709551616 2 3\n/ab\nend 0\n"},
      {"two at one offset", head + "mark 4 5 1\na\nmark 4 5 1\nb\nend 2\n"},
      {"out of order", head + "mark 9 5 1\na\nmark 4 5 1\nb\nend 2\n"},
      {"a count that does not match", head + "mark 4 5 1\na\nend 2\n"},
      {"bytes after the end", head + "end 0\nx"},
      {"a blank for a line end", head + "mark 4 5 1 a\nend 1\n"},
      {"too many", many},
  };
  for (const auto& d : damaged) {
    std::string why;
    EXPECT_FALSE(parse_bookmarks(d.text, &back, &why)) << d.what;
    EXPECT_FALSE(why.empty()) << d.what;
  }
  EXPECT_TRUE(parse_bookmarks(head + "end 0\n", &back, &reason)) << reason;
  // The name of the state file is the identity's: each part of it counts.
  const bookmark_identity id{"/a", 1, 2};
  EXPECT_NE(bookmark_file_name(id), bookmark_file_name({"/b", 1, 2}));
  EXPECT_NE(bookmark_file_name(id), bookmark_file_name({"/a", 3, 2}));
  EXPECT_NE(bookmark_file_name(id), bookmark_file_name({"/a", 1, 3}));
  EXPECT_EQ(bookmark_file_name(id), bookmark_file_name({"/a", 1, 2}));
}

// The map (F10) marks the slice that holds each bookmark of the run, and
// no other.
TEST_F(BookmarksTest, TheMapMarksThem) {
  set_at(1500, "");
  host_.keys({key_f10, TestHost::no_key_now, key_esc});
  run(path_);
  const int shown = read_showing(" Map of ");
  ASSERT_GE(shown, 0);
  // 3000 bytes over 78 x 19 cells: the slice of 1500 is cell 741, row 9
  // of the byte area, column 39 (the frame's left edge is column 1).
  int marks = 0;
  for (int row = byte_area_top; row < byte_area_top + fixed_layout_lines; ++row) {
    for (int col = 2; col <= 79; ++col) {
      if (TestHost::text_at(host_.screens_at_read.at(static_cast<size_t>(shown)), col, row, 1) ==
          "¶") {
        ++marks;
        EXPECT_EQ(row, byte_area_top + 9);
        EXPECT_EQ(col, 2 + 39);
      }
    }
  }
  EXPECT_EQ(marks, 1);
}

}  // namespace
}  // namespace morva
