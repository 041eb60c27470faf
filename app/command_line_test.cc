// The command line's options: each option, --, unknown options and values
// out of range.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/dialogs.h"

namespace morva {
namespace {

struct parsed {
  command_line_action action;
  command_line options;
  std::string error;
};

// Takes the words by value because the parser needs writable char pointers, and these point into
// this function's own strings. The result stays valid after they are gone, since the record and
// the error hold std::string copies.
parsed parse(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken: inserting later could move the strings
  // and leave the pointers dangling. getopt starts at index 1, so without it the first option
  // would be skipped.
  args.insert(args.begin(), "morva");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // argv ends with a null pointer as it does in main; argc is taken from args and does not count
  // it.
  argv.push_back(nullptr);
  parsed p;
  p.action = parse_command_line(static_cast<int>(args.size()), argv.data(), &p.options, &p.error);
  return p;
}

TEST(CommandLine, Options) {
  using a = command_line_action;
  // Rows may leave out the last three fields, which then expect the parser's defaults. The row
  // with f before --readonly checks that options may follow a name, and the rows with -- that a
  // later word such as -r is a file name. For --offset=0x1A the expected value is 1 * 16 + 10 =
  // 26.
  const struct {
    std::vector<std::string> args;
    a action;
    std::string file;
    bool read_only;
    int width;
    int64_t offset;  // -1: none
    bool hex = false;
    bool classes = false;
    bool mouse = true;
  } cases[] = {
      {{}, a::run, "", false, 0, -1},
      {{"f.bin"}, a::run, "f.bin", false, 0, -1},
      {{"a", "b"}, a::run, "a", false, 0, -1},  // two names: compared
      {{"-"}, a::run, "", false, 0, -1},        // standard input: no file name
      {{"-h"}, a::help, "", false, 0, -1},
      {{"--help", "f"}, a::help, "", false, 0, -1},
      {{"-V"}, a::version, "", false, 0, -1},
      {{"--version"}, a::version, "", false, 0, -1},
      {{"-r", "f"}, a::run, "f", true, 0, -1},
      {{"f", "--readonly"}, a::run, "f", true, 0, -1},
      {{"-w", "1", "f"}, a::run, "f", false, 1, -1},
      {{"--width=500", "f"}, a::run, "f", false, 500, -1},
      {{"-w500", "f"}, a::run, "f", false, 500, -1},
      {{"--width", "16"}, a::run, "", false, 16, -1},
      {{"-o", "4096", "f"}, a::run, "f", false, 0, 4096},
      {{"--offset=0x1A", "f"}, a::run, "f", false, 0, 26},
      {{"--", "-r"}, a::run, "-r", false, 0, -1},
      {{"-r", "--", "--width"}, a::run, "--width", true, 0, -1},
      {{"-x", "f"}, a::run, "f", false, 0, -1, true},
      {{"--hex", "--classes", "f"}, a::run, "f", false, 0, -1, true, true},
      {{"--no-mouse", "f"}, a::run, "f", false, 0, -1, false, false, false},
  };
  for (const auto& c : cases) {
    const parsed p = parse(c.args);
    std::string what;
    for (const auto& s : c.args) what += s + " ";
    EXPECT_EQ(p.action, c.action) << what;
    // Help and version return before the names are read: in the row --help f the file stays empty,
    // so only the action is compared.
    if (p.action != a::run) continue;
    EXPECT_EQ(p.options.file, c.file) << what;
    EXPECT_EQ(p.options.read_only, c.read_only) << what;
    EXPECT_EQ(p.options.width, c.width) << what;
    EXPECT_EQ(p.options.has_offset, c.offset >= 0) << what;
    // Without the option the record's offset stays 0, not the table's -1, so the value is compared
    // only when one was given.
    if (c.offset >= 0) {
      EXPECT_EQ(p.options.offset, c.offset) << what;
    }
    EXPECT_EQ(p.options.hex, c.hex) << what;
    EXPECT_EQ(p.options.classes, c.classes) << what;
    EXPECT_EQ(p.options.mouse, c.mouse) << what;
  }
}

TEST(CommandLine, UsageErrors) {
  // The whole message is compared, so a change of wording in the parser must be made here too. In
  // the row -o -1 the second word is taken as the option's value although it starts with a dash,
  // so the error is about the offset and not about an unknown option.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-q"}, "unknown option -q"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-w"}, "option -w needs a value"},
      {{"--width"}, "option --width needs a value"},
      {{"-w", "0"}, "the width must be a whole number from 1 to 500, not '0'"},
      {{"-w", "501"}, "the width must be a whole number from 1 to 500, not '501'"},
      {{"-w", "7x"}, "the width must be a whole number from 1 to 500, not '7x'"},
      {{"--width="}, "the width must be a whole number from 1 to 500, not ''"},
      {{"-o", "-1"}, "the offset must be a number of bytes (decimal, or hex after 0x), not '-1'"},
      {{"-o", "0x"}, "the offset must be a number of bytes (decimal, or hex after 0x), not '0x'"},
      {{"-o", "12g"}, "the offset must be a number of bytes (decimal, or hex after 0x), not '12g'"},
      {{"-o", "0x0x10"},
       "the offset must be a number of bytes (decimal, or hex after 0x), not '0x0x10'"},
      {{"-o", "0x10000000000000000"},
       "the offset '0x10000000000000000' is past the end of any file"},
  };
  for (const auto& c : cases) {
    const parsed p = parse(c.args);
    EXPECT_EQ(p.action, command_line_action::usage_error) << c.args[0];
    EXPECT_EQ(p.error, c.error) << c.args[0];
  }
}

// Calls parse_offset directly, without getopt. Signs and blanks are refused, even the leading ones
// strtol would skip, and a malformed text gives exactly -1. The value 5368709119 does not fit in
// 32 bits, and the last rows straddle the limit: INT64_MAX is accepted, while one more, in decimal
// or hex, gives offset_too_large.
TEST(CommandLine, Offsets) {
  const struct {
    const char* text;
    int64_t want;
  } cases[] = {{"0", 0},
               {"123", 123},
               {"0x0", 0},
               {"0xff", 255},
               {"0XFF", 255},
               {"5368709119", 5368709119},
               {"", -1},
               {"0x", -1},
               {"-5", -1},
               {"+5", -1},
               {" 5", -1},
               {"5 ", -1},
               {"0x-1", -1},
               {"1e3", -1},
               {"0xg", -1},
               {"0x0x10", -1},  // a second 0x is no digit
               {"0X0x1", -1},
               {"0x 1", -1},
               {"9223372036854775807", INT64_MAX},
               {"0x7fffffffffffffff", INT64_MAX},
               {"9223372036854775808", offset_too_large},
               {"0x8000000000000000", offset_too_large},
               {"0xffffffffffffffffff", offset_too_large}};
  for (const auto& c : cases) EXPECT_EQ(parse_offset(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace morva
