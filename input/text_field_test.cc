#include "input/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/input_fixture.h"

namespace morva {
namespace {

class TextFieldTest : public InputTest {
 protected:
  // Edits text in a field at column 10, row 5, with the scripted keys; the
  // key that ended the edit is left in end_key.
  std::string edit(const std::string& text, int width, const char* allowed,
                   std::initializer_list<key_code> keys, bool upper = false) {
    char buffer[field_work_size] = {};
    std::strcpy(buffer, text.c_str());
    host_.keys(keys);
    end_key = edit_text_field(field_place{10, 5}, width, allowed, buffer, upper);
    return buffer;
  }
  key_code end_key = 0;
};

TEST_F(TextFieldTest, TypingAndMoving) {
  const struct {
    const char* what;
    const char* text;
    int width;
    const char* allowed;
    std::initializer_list<key_code> keys;
    const char* want;
  } cases[] = {
      {"first key replaces", "hello", 10, "", {'x', key_enter}, "x"},
      {"a move first keeps the value", "hello", 10, "", {key_right, 'x', key_enter}, "hxllo"},
      {"full field overwrites its last character",
       "abc",
       3,
       "",
       {key_end, 'x', 'y', key_enter},
       "aby"},
      {"typing past the end fills with blanks",
       "ab",
       10,
       "",
       {key_end, key_right, 'c', key_enter},
       "ab c"},
      {"a typed blank at the end moves on", "ab", 10, "", {key_end, ' ', 'c', key_enter}, "ab c"},
      {"a trailing typed blank is not kept", "ab", 10, "", {key_end, ' ', key_enter}, "ab"},
      {"Ins opens a blank", "abc", 5, "", {key_right, key_ins, key_enter}, "a bc"},
      {"Ins on a full field does nothing", "abc", 3, "", {key_right, key_ins, key_enter}, "abc"},
      {"Del deletes at the cursor", "abc", 5, "", {key_right, key_del, key_enter}, "ac"},
      {"Del past the end does nothing",
       "abc",
       5,
       "",
       {key_end, key_del, key_right, key_del, key_enter},
       "abc"},
      {"Backspace deletes before the cursor",
       "abc",
       5,
       "",
       {key_right, key_right, key_backspace, 'x', key_enter},
       "ax"},
      {"Backspace on the start column does nothing",
       "abc",
       5,
       "",
       {key_backspace, key_enter},
       "abc"},
      {"Backspace in a one-column field empties it", "x", 1, "", {key_backspace, key_enter}, ""},
      {"Backspace on the last character of a full field",
       "abc",
       3,
       "",
       {key_end, key_backspace, key_enter},
       "ab"},
      {"Ctrl-Backspace empties and goes home",
       "abc",
       5,
       "",
       {key_end, key_ctrl_backspace, 'z', key_enter},
       "z"},
      {"Home after moving", "abc", 5, "", {key_end, key_home, 'X', key_enter}, "Xbc"},
      {"Left stops at the start",
       "abc",
       5,
       "",
       {key_right, key_left, key_left, 'X', key_enter},
       "Xbc"},
      {"Right stops at the last column",
       "",
       3,
       "",
       {'a', key_right, key_right, key_right, key_right, 'b', key_enter},
       "a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit(c.text, c.width, c.allowed, c.keys), c.want) << c.what;
    EXPECT_EQ(end_key, key_enter) << c.what;
  }
}

TEST_F(TextFieldTest, KeysThatEndTheEditAreReturned) {
  for (key_code k : {key_up, key_down, key_pgup, key_pgdn, key_shift_tab, key_f1, key_tab, key_esc,
                     key_enter, key_null, key_alt_s}) {
    EXPECT_EQ(edit("abc", 5, "", {k}), "abc") << k;
    EXPECT_EQ(end_key, k);
  }
}

TEST_F(TextFieldTest, AllowedSetMessages) {
  EXPECT_EQ(edit("N", 1, "YyNn", {'x', 'y', key_enter}), "y");
  EXPECT_EQ(status_at_read(1), "Bad entry 'x', only 'YyNn' allowed.");
  EXPECT_EQ(buzzes(), 1);

  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('!' + i);
  edit("", 5, sixty.c_str(), {'~', key_enter});
  // The status line shows the first 80 characters of the message.
  const std::string message = "Bad entry '~', only '" + sixty.substr(0, 47) + "...' allowed.";
  EXPECT_EQ(status_at_read(4), message.substr(0, 80));
}

TEST_F(TextFieldTest, FirstKeyReplacementAfterRejections) {
  // A control key is rejected and the next key still replaces.
  EXPECT_EQ(edit("hello", 10, "", {1, 'x', key_enter}), "x");
  EXPECT_EQ(status_at_read(1), "Bad entry '☺', only printable set allowed.");
  // A key outside the allowed set counts as the first key.
  EXPECT_EQ(edit("cab", 5, "abc", {'z', 'a', key_enter}), "aab");
}

TEST_F(TextFieldTest, UpperCaseComesAfterTheSetTest) {
  EXPECT_EQ(edit("", 5, "ABC", {'a', 'B', key_enter}, true), "B");
  EXPECT_EQ(status_at_read(1), "Bad entry 'a', only 'ABC' allowed.");
  EXPECT_EQ(edit("", 5, "", {'a', 'b', key_enter}, true), "AB");
  EXPECT_EQ(edit("", 5, "", {'a', 'b', key_enter}), "ab");
}

TEST_F(TextFieldTest, HighlightedWhileEditingBrightAfterAndStatusLineCleared) {
  error_message("old message");
  host_.keys({'a', key_enter});
  char text[8] = "xyz";
  edit_text_field(field_place{10, 5}, 5, "", text);
  ASSERT_EQ(host_.screens_at_read.size(), 2u);
  const auto& during = host_.screens_at_read[1];
  EXPECT_EQ(TestHost::row_text(during, 5), std::string(9, ' ') + "a");
  EXPECT_EQ(TestHost::attr_at(during, 10, 5), colours.highlight);
  EXPECT_EQ(TestHost::attr_at(during, 14, 5), colours.highlight);  // the whole width
  EXPECT_EQ(status_at_read(1), "");
  EXPECT_EQ(host_.attr_at(10, 5), colours.bright);
  EXPECT_EQ(host_.attr_at(14, 5), colours.bright);
  EXPECT_EQ(host_.cursor_col(), 11);
  // The bytes after the text up to the width are cleared.
  EXPECT_EQ(0, std::memcmp(text, "a\0\0\0\0\0", 6));
}

// A character beyond ASCII goes in as its UTF-8 bytes, one cell on screen;
// the width counts bytes.
TEST_F(TextFieldTest, Utf8CharactersAndAWidthInBytes) {
  host_.typed("\xC3\xBC\xC5\x82");  // ü (a key of the code page), ł (none)
  EXPECT_EQ(edit("", 10, "", {key_left, key_enter}), "\xC3\xBC\xC5\x82");
  EXPECT_EQ(host_.text_at(10, 5, 3), "ü¿ ");
  // Three bytes: ü fits, a second ü does not; the refusal buzzes.
  host_.typed("\xC3\xBC\xC3\xBC");
  EXPECT_EQ(edit("", 3, "", {'a', key_enter}),
            "\xC3\xBC"
            "a");
  EXPECT_EQ(buzzes(), 1);
  // Backspace and Del take whole characters.
  EXPECT_EQ(edit("a\xC3\xBC"
                 "b",
                 10, "", {key_end, key_left, key_backspace, key_enter}),
            "ab");
  EXPECT_EQ(edit("a\xC3\xBC"
                 "b",
                 10, "", {key_right, key_del, key_enter}),
            "ab");
  // A field with its own set of characters takes none of them.
  host_.typed("\xC5\x82");
  EXPECT_EQ(edit("x", 5, "xyz", {key_enter}), "x");
}

// The widest field a form allows, full: every cell of it is drawn, and
// nothing past its buffer is touched.
TEST_F(TextFieldTest, TheWidestFieldFull) {
  const std::string full(max_field_width, 'w');
  EXPECT_EQ(edit(full, max_field_width, "", {key_end, 'z', key_enter}), full.substr(1) + "z");
}

TEST_F(TextFieldTest, LongerTextScrollsInItsField) {
  std::string name(70, 'n');
  name[69] = 'Z';
  name[6] = 'S';
  // End shows the tail: the field's last column on the last character.
  EXPECT_EQ(edit(name, 64, "", {key_end, key_esc}), name);
  EXPECT_EQ(host_.text_at(10, 5, 64), name.substr(0, 64));  // shown from the start at exit
  host_.keys({key_end, key_f1});
  char buffer[field_work_size];
  std::strcpy(buffer, name.c_str());
  edit_text_field(field_place{10, 5}, 64, "", buffer);
  const auto& after_end = host_.screens_at_read.back();
  EXPECT_EQ(TestHost::row_text(after_end, 5).substr(9), name.substr(6));
  // Typing on the last column overwrites the last character.
  EXPECT_EQ(edit(name, 64, "", {key_end, 'q', key_enter}), name.substr(0, 69) + "q");
  // Left from the start column scrolls back; Backspace there deletes before.
  EXPECT_EQ(edit(name, 64, "", {key_end, key_home, key_right, key_backspace, key_enter}),
            name.substr(1));
}

}  // namespace
}  // namespace morva
