/*
 * Checks the template reader from outside, through load_template and load_template_text. Errors
 * and ignored keys are tried on text in memory, while imports need real files in a temporary
 * folder. The import tests go on to parse a few bytes with the loaded template and compare the
 * dump, which shows that the imported types are really usable. Each test installs its file layer
 * with set_files before loading, since finding and opening imports goes through it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/os_files.h"
#include "tools/ksy_test_util.h"

namespace morva::ksy {
namespace {

TEST(TemplateReader, ErrorsNameTheFileLineAndColumn) {
  // want is the start of the message. Where it ends in ": " the rest is the wording of yaml-cpp or
  // of the expression parser, which the test leaves open.
  struct error_case {
    const char* what;
    const char* text;
    const char* want;
  } cases[] = {
      {"an unknown key in a field", "meta:\n  id: t\nseq:\n  - id: a\n    sise: 4\n",
       "/d/t.ksy:5:5: unknown key 'sise' in a field"},
      {"an unknown key at the top", "meta:\n  id: t\nsequence: []\n", "/d/t.ksy:3:1: unknown key 'sequence'"},
      {"YAML that does not parse", "meta:\n  id: t\nseq: [\n", "/d/t.ksy:4:1: "},
      {"an expression that does not parse, at its column", "meta:\n  id: t\nseq:\n  - id: a\n    size: 4 +\n",
       "/d/t.ksy:5:14: expression '4 +': "},
      {"an argument that does not parse", "meta:\n  id: t\nseq:\n  - id: a\n    type: x(1, 2 *)\n",
       "/d/t.ksy:5:19: expression ' 2 *': "},
      {"no id", "seq: []\n", "/d/t.ksy:1:1: meta/id is missing"},
      {"repeat without its count", "meta:\n  id: t\nseq:\n  - id: a\n    repeat: expr\n",
       "/d/t.ksy:4:5: repeat: expr needs repeat-expr"},
      {"an import not found", "meta:\n  id: t\n  imports:\n    - /common/nothing_here\n",
       "/d/t.ksy:4:7: import '/common/nothing_here' not found"},
  };
  // The case of the missing import looks for files on the disk, so a file layer must be set even
  // though the templates are text.
  OsFiles os;
  set_files(&os);
  for (const error_case& c : cases) {
    const load_result r = load_template_text("/d/t.ksy", c.text);
    // A failed load must give no template at all, not a partly read one.
    EXPECT_FALSE(r.loaded) << c.what;
    EXPECT_TRUE(r.error.starts_with(c.want)) << c.what << ": " << r.error;
  }
}

TEST(TemplateReader, DocAndExtensionKeysAreIgnoredAndMetaIsRead) {
  const load_result r = load_template_text(
      "/d/t.ksy",
      "meta:\n  id: t\n  title: T\n  file-extension: [ab, cd]\n  endian: le\n  -webide: x\ndoc: |\n  words\n"
      "seq:\n  - id: a\n    type: u2\n    doc: the a\n    -orig-id: A\n");
  ASSERT_TRUE(r.loaded) << r.error;
  // The flow list in file-extension must arrive as two entries, in order.
  EXPECT_EQ(r.loaded->main().extensions, (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(r.loaded->root().byte_order(), endian::le);
}

// Gives each test an empty tree with two roots: gallery, where the templates are, and mine, which
// can be reached only as a template folder.
class Imports : public ::testing::Test {
 protected:
  void SetUp() override {
    set_files(&os_);
    // The process id keeps test runs at the same time apart; the removal that follows clears what
    // an earlier run with the same id may have left.
    dir_ = std::filesystem::temp_directory_path() / ("ksy_imports_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "gallery/common");
    std::filesystem::create_directories(dir_ / "gallery/image/sub");
    std::filesystem::create_directories(dir_ / "mine/common");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& rel, const std::string& text) {
    const std::filesystem::path p = dir_ / rel;
    // The stream is a temporary, closed at the end of this statement, so the text is on the disk
    // before the path is returned.
    std::ofstream(p) << text;
    return p.string();
  }
  OsFiles os_;
  std::filesystem::path dir_;
};

TEST_F(Imports, AbsoluteFromTheNearestFolderAboveThenTheTemplateFolders) {
  write("gallery/common/word.ksy", "meta:\n  id: word\n  endian: be\nseq:\n  - {id: w, type: u2}\n");
  write("mine/common/only_mine.ksy", "meta:\n  id: only_mine\nseq:\n  - {id: m, type: u1}\n");
  write("gallery/image/sub/pair.ksy", "meta:\n  id: pair\nseq:\n  - {id: p, type: u1}\n");
  // The three imports take the three ways: word is two folders up in gallery/common, only_mine is
  // in the given folder alone, and pair lies beside t.ksy.
  const std::string main = write("gallery/image/sub/t.ksy",
                                 "meta:\n  id: t\n  imports:\n    - /common/word\n    - /common/only_mine\n"
                                 "    - pair\nseq:\n  - {id: a, type: word}\n  - {id: b, type: only_mine}\n"
                                 "  - {id: c, type: pair}\n");
  load_result r = load_template(main, {(dir_ / "mine").string()});
  ASSERT_TRUE(r.loaded) << r.error;
  std::shared_ptr<const ksy_template> tpl = std::move(r.loaded);
  // word takes bytes 01 02 in its own big-endian order, 1 * 256 + 2 = 258, though t sets no order.
  // The other two take a byte each, 3 and 4.
  auto root = parse(tpl, std::make_shared<stream>(memory_source("\x01\x02\x03\x04"), 0, 4, 0));
  std::string lines;
  EXPECT_TRUE(dump_fields(*tpl, *root, [&](std::string_view s) { lines += s; }));
  EXPECT_EQ(lines, "a 0 2 {word}\na.w 0 2 258\nb 2 1 {only_mine}\nb.m 2 1 3\nc 3 1 {pair}\nc.p 3 1 4\n");
  // Without the template folder the one only there is not found.
  const load_result missing = load_template(main);
  EXPECT_NE(missing.error.find("t.ksy:5:7: import '/common/only_mine' not found"), std::string::npos)
      << missing.error;
}

// Two formats that name each other (a packet whose body may be another
// packet): each sees the other's types, and neither is read twice.
TEST_F(Imports, ImportsThatNameEachOtherShareTheirTypes) {
  write("gallery/a.ksy",
        "meta:\n  id: a\n  imports: [b]\nseq:\n  - {id: k, type: u1}\n"
        "  - {id: inner, type: b, if: k == 1}\n");
  write("gallery/b.ksy",
        "meta:\n  id: b\n  imports: [a]\nseq:\n  - {id: n, type: u1}\n"
        "  - {id: again, type: a, if: n == 2}\n");
  load_result r = load_template((dir_ / "gallery/a.ksy").string());
  ASSERT_TRUE(r.loaded) << r.error;
  // b finds a among the files being read, so there are two files and not an endless chain.
  EXPECT_EQ(r.loaded->files.size(), 2u);
  std::shared_ptr<const ksy_template> tpl = std::move(r.loaded);
  // k = 1 makes inner a b, n = 2 makes again an a, and its k = 5 fails the condition, so the chain
  // ends with a null inner.
  auto root = parse(tpl, std::make_shared<stream>(memory_source(std::string("\x01\x02\x05", 3)), 0, 3, 0));
  std::string lines;
  EXPECT_TRUE(dump_fields(*tpl, *root, [&](std::string_view s) { lines += s; }));
  EXPECT_EQ(lines,
            "k 0 1 1\ninner 1 2 {b}\ninner.n 1 1 2\ninner.again 2 1 {a}\ninner.again.k 2 1 5\n"
            "inner.again.inner - - null\n");
}

}  // namespace
}  // namespace morva::ksy
