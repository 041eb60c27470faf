// The command table against what the user reads: every key it holds is
// named in README.md and in the manual page.
#include "editor/commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "app/file_loop.h"

namespace morva {
namespace {

std::string read_doc(const std::string& relative) {
  std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/" + relative);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The manual page writes a hyphen as "\-".
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The name stands on its own: "Up" in "PgUp" or "F1" in "F10" does not count.
bool names(const std::string& text, const std::string& name) {
  auto part_of_name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
  };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool starts = at == 0 || !part_of_name(text[at - 1]);
    const size_t end = at + name.size();
    const bool ends = end == text.size() || !part_of_name(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(Commands, EveryKeyIsNamedInTheReadmeAndTheManualPage) {
  const std::string readme = read_doc("README.md");
  const std::string manual = read_doc("doc/morva.1");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  const auto table = command_names();
  ASSERT_GT(table.size(), 20u);
  for (const auto& c : table) {
    EXPECT_TRUE(names(readme, c.name)) << "README.md does not name " << c.name;
    EXPECT_TRUE(names(manual, c.name)) << "doc/morva.1 does not name " << c.name;
  }
  EXPECT_FALSE(names("PgUp F10 Shift-F5", "Up"));
  EXPECT_FALSE(names("F10", "F1"));
  EXPECT_FALSE(names("Shift-F5", "F5"));
}

// The help window's box is 43 cells inside its frame: a longer line
// would run over the frame.
TEST(Commands, EveryHelpLineFitsTheHelpWindow) {
  constexpr size_t help_box_inside = 43;
  for (const auto& c : command_names()) {
    if (c.help == nullptr) continue;
    EXPECT_LE(std::string(c.help).size(), help_box_inside) << c.help;
  }
}

}  // namespace
}  // namespace morva
