// The program's file cycles: the open-file form, the browser it calls, and
// the next cycle after a file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/morva_main.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class OpenFileFormTest : public EditorTest {
 protected:
  int run(std::vector<std::string> args, std::initializer_list<key_code> keys) {
    return run_program(std::move(args), keys);
  }
  std::string row(size_t read, int r) const {
    return TestHost::row_text(host_.screens_at_read.at(read), r);
  }
  // The name as the form shows it, from the field's first column.
  std::string name_field(size_t read) const {
    return TestHost::text_at(host_.screens_at_read.at(read), 15, 2, 64);
  }
};

std::string padded(const std::string& s, size_t width) {
  return s + std::string(width - s.size(), ' ');
}

TEST_F(OpenFileFormTest, NameOnTheCommandLineOpensAtOnce) {
  const std::string path = make_file("Hello, file");
  EXPECT_EQ(run({"morva", path}, {key_esc, key_esc}), 0);
  EXPECT_EQ(row(0, 5).substr(0, 14), "║Hello, file");
  EXPECT_NE(row(0, 2).find("Display Width:  78"), std::string::npos);
  EXPECT_EQ(host_.opens, std::vector<std::string>{path});
  // The next cycle's form offers the same name.
  EXPECT_EQ(name_field(1), padded(path, 64));
  EXPECT_EQ(host_.screens_at_read.size(), 2u);
}

TEST_F(OpenFileFormTest, MissingNameFromTheCommandLineIsEditedNext) {
  const std::string missing = dir_ + "/missing.bin";
  const std::string path = make_file("here");
  host_.keys({key_ctrl_backspace});
  host_.text(path);
  EXPECT_EQ(run({"morva", missing}, {key_enter, key_enter, key_esc, key_esc}), 0);
  const std::string why = "! (No such file or directory)";
  const std::string message = "Cannot open the file " + missing + why;
  // A long name keeps its end, so the reason fits the status line.
  EXPECT_EQ(status_at_read(0),
            message.size() <= 80
                ? message
                : "Cannot open the file ..." +
                      missing.substr(missing.size() - (80 - 21 - 3 - why.size())) + why);
  EXPECT_EQ(name_field(0), padded(missing, 64));
  EXPECT_EQ(host_.cursor_styles_at_read[0], cursor_style::text);
  EXPECT_EQ(host_.opens, (std::vector<std::string>{missing, path}));
  EXPECT_NE(host_.row_at_read(last_read() - 1, 2).find("Display Width:  78"), std::string::npos);
}

TEST_F(OpenFileFormTest, TypedNameOpensBeforeTheWidthAndAgainAfterUp) {
  const std::string path = make_file("content");
  host_.keys({'x'});  // the title screen
  host_.text(path);
  host_.keys({key_enter, key_up, key_enter, key_enter, key_esc, key_esc});
  EXPECT_EQ(run({"morva"}, {}), 0);
  EXPECT_EQ(host_.opens, (std::vector<std::string>{path, path}));
  EXPECT_EQ(host_.open_handles, 0);  // the first opening closed when the name was opened again
}

TEST_F(OpenFileFormTest, WidthsOutsideOneToFiveHundredAreRefused) {
  const std::string path = make_file(pattern_bytes(100));
  host_.keys({'x'});
  host_.text(path);
  host_.keys({key_enter, '0', key_enter, '5', '0', '1', key_enter, '5', '0', '0', key_enter});
  host_.keys({key_esc, key_esc});
  EXPECT_EQ(run({"morva"}, {}), 0);
  const auto all = messages();
  EXPECT_EQ(all, (std::vector<std::string>{"Error, number must be between 1 and 500.",
                                           "Error, number must be between 1 and 500."}));
  EXPECT_NE(host_.row_at_read(last_read() - 1, 2).find("Display Width: 500"), std::string::npos);
}

TEST_F(OpenFileFormTest, AnEmptiedWidthKeepsTheWidth) {
  const std::string path = make_file("abc");
  host_.keys({key_f6, key_f6, key_esc});  // the first file, left at width 80
  host_.keys({key_down, key_ctrl_backspace, key_enter, key_esc, key_esc});
  EXPECT_EQ(run({"morva", path}, {}), 0);
  EXPECT_NE(host_.row_at_read(last_read() - 1, 2).find("Display Width:  80"), std::string::npos);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[3], 15, 3, 3), " 80");  // the second form
}

TEST_F(OpenFileFormTest, WildcardGoesThroughTheBrowser) {
  make_file("first", "a.bin");
  make_file("second", "b.bin");
  make_file("text", "c.txt");
  host_.real_directories = true;
  EXPECT_EQ(run({"morva", dir_ + "/*.bin"}, {key_right, key_enter, key_esc, key_esc}), 0);
  EXPECT_EQ(host_.opens, std::vector<std::string>{dir_ + "/b.bin"});
  EXPECT_EQ(row(2, 5).substr(0, 9), "║second");
}

TEST_F(OpenFileFormTest, WildcardMatchingNothingEmptiesTheName) {
  host_.real_directories = true;
  const std::string pattern = dir_ + "/*.none";
  EXPECT_EQ(run({"morva", pattern}, {'k', key_esc}), 0);
  EXPECT_EQ(status_at_read(0), "No file(s) or path not found - press any key.");
  EXPECT_EQ(status_at_read(1), "Cannot open the file ! (No such file or directory)");
  EXPECT_EQ(name_field(1), std::string(64, ' '));
}

// Names with * and ? are files like any other once they name one: picked in
// the browser, given on the command line or typed in the form.
TEST_F(OpenFileFormTest, NamesWithStarsAndQuestionMarksOpenAsFiles) {
  const std::string star = make_file("hello", "a*b");
  const std::string query = make_file("quiz", "q?q");
  make_file("plain", "ab");
  host_.real_directories = true;
  struct route {
    const char* how;
    std::vector<std::string> args;
    std::vector<key_code> keys;
    std::string opened;
    std::string shown;
  };
  const route routes[] = {
      // The browser lists a*b, ab and q?q, in that order.
      {"picked a*b", {"morva", dir_ + "/*"}, {key_enter}, star, "hello"},
      {"picked q?q", {"morva", dir_ + "/*"}, {key_right, key_right, key_enter}, query, "quiz"},
      {"command line a*b", {"morva", star}, {}, star, "hello"},
      {"command line q?q", {"morva", query}, {}, query, "quiz"},
  };
  for (const auto& r : routes) {
    host_.opens.clear();
    host_.forget_reads();
    host_.keys({});
    for (key_code k : r.keys) host_.keys({k});
    EXPECT_EQ(run(r.args, {key_esc, key_esc}), 0) << r.how;
    EXPECT_EQ(host_.opens, std::vector<std::string>{r.opened}) << r.how;
    const size_t in_file = r.keys.size();
    EXPECT_EQ(row(in_file, 5).substr(0, 3 + r.shown.size()), "║" + r.shown) << r.how;
  }
  for (const std::string& typed : {star, query}) {
    host_.opens.clear();
    host_.keys({'x'});
    host_.text(typed);
    EXPECT_EQ(run({"morva"}, {key_enter, key_enter, key_esc, key_esc}), 0);
    EXPECT_EQ(host_.opens, std::vector<std::string>{typed});
  }
}

TEST_F(OpenFileFormTest, APatternThatNamesNoFileStillBrowses) {
  const std::string star = make_file("hello", "a*b");
  const std::string plain = make_file("plain", "ab");
  host_.real_directories = true;
  // a* names no file: the browser lists a*b and ab; ab is picked.
  EXPECT_EQ(run({"morva", dir_ + "/a*"}, {key_right, key_enter, key_esc, key_esc}), 0);
  EXPECT_NE(row(0, 10).find("Directory of"), std::string::npos);
  EXPECT_EQ(host_.opens, std::vector<std::string>{plain});
}

// A name from the command line is used byte for byte: beside a file of the
// trimmed name, the one named opens and a saved edit lands there.
TEST_F(OpenFileFormTest, CommandLineNamesKeepTrailingBlanksAndNewlines) {
  for (const std::string name : {"tr.bin ", "nl.bin\n"}) {
    std::string trimmed = name;
    trimmed.pop_back();
    const std::string named = make_file("X", name);
    const std::string other = make_file("Y", trimmed);
    host_.opens.clear();
    EXPECT_EQ(run({"morva", "-o", "0", named}, {key_f3, 'Z', key_f3, key_esc, 'y', key_esc}), 0);
    EXPECT_EQ(host_.opens, std::vector<std::string>{named});
    EXPECT_EQ(read_file(named), "Z") << name;
    EXPECT_EQ(read_file(other), "Y") << name;
  }
}

// -o belongs to the file named with it: another name typed in the form
// opens at its start.
TEST_F(OpenFileFormTest, TheOffsetBelongsToTheNamedFile) {
  const std::string typed = make_file(pattern_bytes(3000), "typed.bin");
  host_.keys({key_ctrl_backspace});
  host_.text(typed);
  EXPECT_EQ(run({"morva", "-o", "1234", dir_ + "/nonexist.bin"},
                {key_enter, key_enter, key_down, key_esc, key_esc}),
            0);
  EXPECT_EQ(host_.opens.back(), typed);
  EXPECT_EQ(header_at(last_read() - 2).offset, 0);
  EXPECT_EQ(header_at(last_read() - 1).offset, 78);
  // Named and found, it opens there.
  host_.screens_at_read.clear();
  EXPECT_EQ(run({"morva", "-o", "1234", typed}, {key_esc, key_esc}), 0);
  EXPECT_EQ(header_at(0).offset, 1234);
}

// A UTF-8 name typed in the form opens its file; names show as UTF-8 text
// where valid, any other byte as its glyph, never as a control byte.
TEST_F(OpenFileFormTest, Utf8NamesAreTypedAndShown) {
  const std::string polish = make_file("polish",
                                       "\xC5\x82\xC3\xB3"
                                       "d\xC5\xBA.bin");  // łódź.bin
  host_.keys({'x'});
  host_.typed(polish);
  EXPECT_EQ(run({"morva"}, {key_enter, key_enter, key_esc, key_esc}), 0);
  EXPECT_EQ(host_.opens, std::vector<std::string>{polish});
  const size_t in_file = last_read() - 1;
  EXPECT_NE(TestHost::row_text(host_.screens_at_read[in_file], 2).find("/¿ód¿.bin "),
            std::string::npos);

  const std::string odd = make_file("odd", "\xFF\x01\x1B[2J.bin");  // not UTF-8, with controls
  host_.screens_at_read.clear();
  EXPECT_EQ(run({"morva", odd}, {key_esc, key_esc}), 0);
  EXPECT_NE(TestHost::row_text(host_.screens_at_read[0], 2).find("/\u00A0☺←[2J.bin "),
            std::string::npos);
  // The form shows the whole name from its start the same way.
  EXPECT_NE(name_field(1).find("\u00A0☺←[2J.bin"), std::string::npos);

  host_.real_directories = true;
  host_.screens_at_read.clear();
  EXPECT_EQ(run({"morva", dir_ + "/*.bin"}, {key_esc, key_esc, key_esc}), 0);
  const std::string listing = TestHost::row_text(host_.screens_at_read[0], 12);
  EXPECT_NE(listing.find("¿ód¿.bin"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\u00A0☺←[2J.bin"), std::string::npos) << listing;
}

TEST_F(OpenFileFormTest, EscInEitherFieldEndsTheProgram) {
  const std::string path = make_file("abc");
  EXPECT_EQ(run({"morva"}, {'x', key_esc}), 0);
  EXPECT_TRUE(host_.opens.empty());

  host_.opens.clear();
  host_.keys({'x'});
  host_.text(path);
  EXPECT_EQ(run({"morva"}, {key_enter, key_esc}), 0);
  EXPECT_EQ(host_.opens, std::vector<std::string>{path});
  EXPECT_EQ(host_.open_handles, 0);  // the file opened in that form is closed
  for (int i = 0; i < screen_cells(); ++i) ASSERT_EQ(video_memory[i * 2], ' ');
}

TEST_F(OpenFileFormTest, LongNamesAreNeverCut) {
  std::string deep = dir_;
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    deep += "/a-folder-with-a-name-of-some-length-" + std::to_string(i);
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    made.push_back(deep);
  }
  const std::string path = deep + "/file.bin";
  std::ofstream(path) << "deep";
  ASSERT_GT(path.size(), 79u);
  EXPECT_EQ(run({"morva", path}, {key_esc, key_esc}), 0);
  EXPECT_EQ(host_.opens, std::vector<std::string>{path});
  EXPECT_EQ(row(0, 5).substr(0, 7), "║deep");
  // The form shows the name's start in its 64 columns.
  EXPECT_EQ(name_field(1), path.substr(0, 64));
  std::remove(path.c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

TEST_F(OpenFileFormTest, DirectoriesAndFifosDoNotOpen) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  files_.push_back(fifo);
  const std::pair<std::string, std::string> cases[] = {{dir_, "Is a directory"},
                                                       {fifo, "Not a file or a block device"}};
  for (const auto& [name, why] : cases) {
    host_.screens_at_read.clear();
    EXPECT_EQ(run({"morva", name}, {key_esc}), 0);
    EXPECT_NE(status_at_read(0).find("! (" + why + ")"), std::string::npos) << name;
    EXPECT_EQ(status_at_read(0).substr(0, 21), "Cannot open the file ");
  }
}

}  // namespace
}  // namespace morva
