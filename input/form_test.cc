/*
 * Runs the form functions against a scripted host: a test queues keys, the call under test reads
 * them until it is done, and the checks look at the caller's buffer, the screen and the messages.
 * Parsing and navigation are checked from tables without an edit. Whole forms, single fields and
 * letter questions follow, and two long runs at the end type into buffers with no byte to spare. A
 * form_pass of 0 asks for drawing and the field's own number for editing, so a test can pick
 * either with a single call.
 */
#include "input/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "input/question.h"
#include "tests/input_fixture.h"

namespace morva {
namespace {

class FormTest : public InputTest {};

TEST_F(FormTest, ParseNumericSpec) {
  // The rows cover both letter cases, a digit without a type character ("9"), leading Ds without a
  // count ("DD.DD"), and F, whose decimals are not part of the sum.
  const struct {
    const char* picture;
    int width, digits, lead, decimals;
  } cases[] = {
      {"3I", 3, 3, 0, 0},     {"4I", 4, 4, 0, 0},    {"I", 10, 10, 0, 0}, {"z", 10, 10, 0, 0},
      {"5I.DD", 8, 5, 0, 2},  {"DD.DD", 5, 0, 2, 2}, {"F8", 8, 8, 0, 7},  {"3Z", 3, 3, 0, 0},
      {"dd3I.d", 7, 3, 2, 1}, {"9", 9, 9, 0, 0},
  };
  for (const auto& c : cases) {
    int digits, lead, decimals;
    EXPECT_EQ(parse_numeric_spec(c.picture, &digits, &lead, &decimals), c.width) << c.picture;
    EXPECT_EQ(digits, c.digits) << c.picture;
    EXPECT_EQ(lead, c.lead) << c.picture;
    EXPECT_EQ(decimals, c.decimals) << c.picture;
  }
}

TEST_F(FormTest, Navigation) {
  // The form has two fields, so 3 is past its end. The rows from 0 show that the display pass
  // leads to field 1 even on Up.
  const struct {
    key_code key;
    int16_t from;
    int16_t to;
  } cases[] = {
      {key_enter, 1, 2}, {key_enter, 2, 3}, {key_down, 1, 2},  {key_down, 2, 2}, {key_up, 2, 1},
      {key_up, 1, 1},    {key_pgdn, 1, 2},  {key_pgup, 2, 1},  {key_null, 2, 2}, {key_esc, 1, 3},
      {key_esc, 2, 3},   {key_up, 0, 1},    {key_enter, 0, 1},
  };
  for (const auto& c : cases) {
    form_pass pass{c.from};
    const bool goes_on = form_navigate(pass, c.key, 2);
    EXPECT_EQ(pass.field, c.to) << c.key << " from " << c.from;
    EXPECT_EQ(goes_on, c.to <= 2) << c.key << " from " << c.from;
  }
  // None of these keys is refused, not even Up on the first field or Down on the last.
  EXPECT_TRUE(messages().empty());
}

TEST_F(FormTest, NavigationRejectsOtherKeys) {
  form_pass pass{2};
  EXPECT_TRUE(form_navigate(pass, key_tab, 3));
  EXPECT_EQ(pass.field, 2);
  // The message has 15 characters; centred in 80 columns it has (80 - 15) / 2 = 32 blanks before
  // it.
  EXPECT_EQ(host_.row_text(25), std::string(32, ' ') + "Bad key pressed");
  EXPECT_EQ(buzzes(), 1);
}

TEST_F(FormTest, TwoFieldFormRunsPassByPass) {
  char name[field_work_size] = "old";
  char width[4] = " 78";
  // Tab ends the first edit but navigation refuses it, so field 1 is edited again and the Enter
  // after it moves on. The digits and the last Enter go to field 2.
  host_.keys({'a', 'b', 'c', key_tab, key_enter, '1', '2', '0', key_enter});
  form_pass pass;
  key_code key = 0;
  do {
    const key_code first = form_field(pass, 1, 3, 2, "File Name : ", "A64,", name);
    const key_code second = form_field(pass, 2, 3, 3, "Col Width : ", "3I,1 500", width);
    // In each pass at most one of the two calls edits, so the key that is not 0 is the one to
    // navigate by. In the display pass both are 0, which navigation ignores there.
    key = first != 0 ? first : second;
  } while (form_navigate(pass, key, 2));
  // The A64 field is filled to its width: 3 letters and 61 blanks.
  EXPECT_EQ(std::string(name), "abc" + std::string(61, ' '));
  EXPECT_STREQ(width, "120");
  EXPECT_EQ(pass.field, 3);
  EXPECT_EQ(key, key_enter);
  EXPECT_EQ(messages(), std::vector<std::string>{"Bad key pressed"});
  // The display pass drew both: labels in the normal colour, values bright.
  const auto& first = host_.screens_at_read[0];
  // Taken at the first key read, when field 1 is being edited and row 3 still is as the display
  // pass drew it. The label's 12 characters start at column 3, so " 78" starts at 15 and its 7
  // stands at 16.
  EXPECT_EQ(TestHost::row_text(first, 3), "  Col Width :  78");
  EXPECT_EQ(TestHost::attr_at(first, 3, 3), colours.normal);
  EXPECT_EQ(TestHost::attr_at(first, 16, 3), colours.bright);
}

TEST_F(FormTest, FieldKindsDisplayAndEdit) {
  char yes[2] = "N";
  host_.keys({'y', key_enter});
  form_field(form_pass{1}, 1, 1, 10, "Sure? ", "YN", yes);
  EXPECT_STREQ(yes, "Y");
  // The label's 6 characters from column 1 put the answer at column 7, and the screen shows the
  // capital too.
  EXPECT_EQ(host_.text_at(7, 10, 1), "Y");

  char number[4] = "";
  host_.keys({'7', '8', key_enter});
  form_field(form_pass{1}, 1, 1, 11, "Width: ", "3I,1 500", number);
  // The entry comes back right-justified in three columns, and the display pass below shows it the
  // same way.
  EXPECT_STREQ(number, " 78");
  form_field(form_pass{}, 1, 1, 11, "Width: ", "3I,1 500", number);
  EXPECT_EQ(host_.row_text(11), "Width:  78");

  char upper[6] = "";
  host_.keys({'a', 'b', key_enter});
  form_field(form_pass{1}, 1, 1, 12, "", "U5,", upper);
  EXPECT_STREQ(upper, "AB   ");

  // A spec of no known kind is neither shown nor edited; its edit pass
  // only puts the label.
  char nothing[4] = "abc";
  form_field(form_pass{}, 1, 1, 13, "Label", "Q3,", nothing);
  EXPECT_EQ(host_.row_text(13), "");
  form_field(form_pass{1}, 1, 1, 13, "Label", "Q3,", nothing);
  EXPECT_EQ(host_.row_text(13), "Label");
  EXPECT_STREQ(nothing, "abc");
  // The edits took all the keys queued for them, and the unknown spec waited for none.
  EXPECT_EQ(host_.keys_left(), 0u);
}

TEST_F(FormTest, LabelsTakeTheWindowBackground) {
  window_attr = 0x60;
  char value[6] = "ab";
  form_field(form_pass{1}, 1, 5, 7, "Name: ", "A5,", value);
  EXPECT_EQ(host_.attr_at(5, 7), attr_on_window(colours.normal));
  // The high half, the background, comes from window_attr. The value at column 11 keeps its own
  // colour and does not take the window's.
  EXPECT_EQ(host_.attr_at(5, 7), 0x67);
  EXPECT_EQ(host_.attr_at(11, 7), colours.bright);
}

// The question as the save question asks it, on the status line.
constexpr char save_prompt[] = "Save changes made to the file? Y/N : ";

// The 59 characters from the blank to Z. '[' comes right after Z, which makes it the nearest
// character to be refused.
std::string up_to_z() {
  std::string letters;
  for (char c = ' '; c <= 'Z'; ++c) letters += c;
  return letters;
}

// Asks at the start of row 25 and returns once the question is answered.
letter_answer ask(const char* prompt, const std::string& accepted, char shown = '\0') {
  letter_question question(1, 25, colours.highlight, prompt, accepted, shown);
  run_mode(question, mode_screen::over);
  return question.answer();
}

// `answer` is empty when no letter is expected, `last` is the key the question ends with, and
// `messages` holds one refusal for each key it turns down.
struct prompt_case {
  const char* what;
  std::initializer_list<key_code> keys;
  const char* answer;
  key_code last;
  std::vector<std::string> messages;
};

TEST_F(FormTest, SavePromptTakesOneKey) {
  // A letter answers without Enter, yet the end key is key_enter. The refusals would be 24 + 59 +
  // 9 = 92 characters long, so they are cut to the row's 80; a key with no character, such as F1,
  // is named as a blank.
  const prompt_case cases[] = {
      {"n", {'n'}, "N", key_enter, {}},
      {"y", {'y'}, "Y", key_enter, {}},
      {"space", {' '}, "", key_enter, {}},
      {"Enter", {key_enter}, "", key_enter, {}},
      {"Esc", {key_esc}, "", key_esc, {}},
      {"bracket refused",
       {'[', 'y'},
       "Y",
       key_enter,
       {std::string("Invalid input '[' only ' "
                    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ' allowed")
            .substr(0, 80)}},
      {"F1 refused",
       {key_f1, 'n'},
       "N",
       key_enter,
       {std::string("Invalid input ' ' only ' "
                    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ' allowed")
            .substr(0, 80)}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that index 0 is the case's own first read and the last sleep is
    // its own.
    host_.screens_at_read.clear();
    host_.sleeps_ms.clear();
    status_line("");
    host_.keys(c.keys);
    const uint8_t normal = colours.normal;
    const letter_answer a = ask(save_prompt, up_to_z());
    // A blank answers as Enter does: with no letter.
    const bool letter = a.letter != '\0' && a.letter != ' ';
    EXPECT_EQ(std::string(letter ? 1 : 0, a.letter), c.answer) << c.what;
    EXPECT_EQ(a.end, c.last) << c.what;
    EXPECT_EQ(colours.normal, normal) << c.what;
    std::vector<std::string> shown;
    // The first read sees the prompt before any key; each later one sees the message left by the
    // key refused before it.
    for (size_t i = 1; i < host_.screens_at_read.size(); ++i) shown.push_back(status_at_read(i));
    EXPECT_EQ(shown, c.messages) << c.what;
    EXPECT_EQ(host_.sleeps_ms.back(), 250u) << c.what;
  }
  // The prompt in its colour and the default answer highlighted.
  status_line("");
  host_.keys({'n'});
  ask(save_prompt, up_to_z());
  const auto& asked = host_.screens_at_read.back();
  // The prompt is 37 characters long, its last a blank that row_text() does not give back. The
  // answer therefore stands at column 38.
  EXPECT_EQ(TestHost::row_text(asked, 25), "Save changes made to the file? Y/N :");
  EXPECT_EQ(TestHost::attr_at(asked, 1, 25), colours.highlight);
  EXPECT_EQ(host_.text_at(38, 25, 1), "N");
  EXPECT_EQ(host_.attr_at(38, 25), colours.bright);
}

TEST_F(FormTest, QuestionWithItsOwnSet) {
  host_.keys({'q', 'b'});
  EXPECT_EQ(ask("Pick: ", "AB").letter, 'B');
  // The letter is raised to a capital before it is checked, so the message names 'Q' for a typed
  // q.
  EXPECT_EQ(status_at_read(1), "Invalid input 'Q' only 'AB' allowed");
  EXPECT_EQ(host_.keys_left(), 0u);
}

// Every kind of field, typed far past its end into a buffer of exactly
// width + 1 bytes on the heap: the sanitizer build sees any byte written
// beyond it.
TEST_F(FormTest, NoFieldWritesPastItsWidth) {
  // Each size is the field's width and a terminator: 5I.DD is 5 + 1 + 2 = 8 wide and gets 9 bytes.
  const struct {
    const char* spec;
    size_t size;
    char typed;
  } cases[] = {
      {"A5,", 6, 'x'},      {"U5,", 6, 'q'},          {"A3,ab", 4, 'a'}, {"YN", 2, 'y'},
      {"3I,1 500", 4, '4'}, {"5I.DD,0 1000", 9, '.'}, {"F4,", 5, '1'},   {"3Z,0 999", 4, '9'},
  };
  for (const auto& c : cases) {
    std::unique_ptr<char[]> value(new char[c.size]);
    std::memset(value.get(), ' ', c.size - 1);
    value[c.size - 1] = '\0';
    // 600 keys, against a widest field of 8; every third round sends Insert in place of the 1.
    for (int i = 0; i < 300; ++i)
      host_.keys({c.typed, static_cast<key_code>(i % 3 == 0 ? key_ins : '1')});
    // Out of any validation loop: an erased entry is always taken.
    for (int i = 0; i < 3; ++i) host_.keys({key_ctrl_backspace, key_enter});
    form_field(form_pass{1}, 1, 1, 10, "Value: ", c.spec, value.get());
    EXPECT_LE(std::strlen(value.get()), c.size - 1) << c.spec;
    form_field(form_pass{}, 1, 1, 10, "Value: ", c.spec, value.get());
    // Keys the field did not take are then read off, so that the next case starts with an empty
    // queue.
    host_.screens_at_read.clear();
    while (host_.keys_left() > 0) host_.read_event();
  }
}

// The same with random editing keys: moves, inserts, deletes and typing in
// any order, many times over.
TEST_F(FormTest, RandomEditingStaysInsideEveryField) {
  const struct {
    const char* spec;
    size_t size;
  } fields[] = {{"A5,", 6},          {"U3,", 4}, {"YN", 2},         {"3I,1 500", 4},
                {"5I.DD,0 1000", 9}, {"F4,", 5}, {"DD.DD,0 99", 6}, {"3Z,0 999", 4}};
  const key_code editing[] = {
      key_ins, key_del, key_backspace, key_left, key_right, key_home, key_end, key_ctrl_backspace,
      '1',     '9',     '.',           '-',      '/',       'y',      'a',     ' '};
  // The seed is fixed and the standard defines this generator's output, so a failing run comes
  // back the same each time.
  std::mt19937 rng(11);
  for (int run = 0; run < 40; ++run) {
    for (const auto& f : fields) {
      std::unique_ptr<char[]> value(new char[f.size]);
      // The field starts full, so an insertion has no room from the first key on.
      std::memset(value.get(), '1', f.size - 1);
      value[f.size - 1] = '\0';
      // From 0 to 39 editing keys, so an edit may also go straight to the erasing below.
      const int n = static_cast<int>(rng() % 40);
      for (int i = 0; i < n; ++i) host_.keys({editing[rng() % std::size(editing)]});
      for (int i = 0; i < 3; ++i) host_.keys({key_ctrl_backspace, key_enter});
      form_field(form_pass{1}, 1, 1, 10, "V: ", f.spec, value.get());
      ASSERT_LE(std::strlen(value.get()), f.size - 1) << f.spec;
      while (host_.keys_left() > 0) host_.read_event();
      host_.screens_at_read.clear();
    }
  }
}

}  // namespace
}  // namespace morva
