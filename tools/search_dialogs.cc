#include "tools/search_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/editor_state.h"
#include "core/search_pattern.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/pasted_keys.h"
#include "input/status_line.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/search.h"
#include "tools/search_history.h"
#include "tools/search_parts.h"

namespace morva {

namespace {

constexpr char case_label[] = "Ignore case sensitivity? Y/N : ";
// The case question's field under the string, wherever the box is; the
// search's box shows no cursor, in its field either.
const field_place case_place{17, 16, true, -1, cursor_style::hidden};

// The box both search dialogs share, with what is typed in it so far.
void draw_box(const typed_bytes& typed, bool hex, session_record::text_form form, bool asking_case,
              const char* case_answer) {
  using text_form = session_record::text_form;
  if (hex) {
    draw_search_box(" Search for Hex Data ", "Enter bytes as pairs of hex digits:", 17,
                    " Esc - Exit  F2 - Search  Alt B - Backspace ");
  } else if (form == text_form::bytes) {
    draw_search_box(" Search for ASCII Data ", "Enter search string (ASCII Format):", 18,
                    " F1 - Exit  F2 - Search  Alt B - Backspace ");
  } else {
    const bool le = form == text_form::utf16le;
    draw_search_box(
        le ? " Search for UTF-16LE Text " : " Search for UTF-16BE Text ",
        le ? "Enter search string (UTF-16LE Format):" : "Enter search string (UTF-16BE Format):",
        18, " F1 - Exit  F2 - Search  Alt B - Backspace ");
  }
  for (int n = 1; n <= typed.length; ++n) show_character(typed, n);
  if (asking_case) show_field(case_place, case_label, "YN", case_answer);
}

// The string typed over the box, a key at a time; F2 searches, F1 leaves,
// F3 looks for it as UTF-16 (little-endian, big-endian, then as bytes
// again). The previous string comes back to be edited. F2 then asks
// whether case matters, in the box.
class string_typing : public mode {
 public:
  string_typing(const editor_state_t& s, const typed_bytes& typed, session_record::text_form form,
                bool ignore_case)
      : t(typed), form(form), history_(s, false) {
    answer[0] = ignore_case ? 'Y' : 'N';
  }
  void draw() override { draw_box(t, false, form, asking_case_, answer); }
  bool takes_pastes() const override { return true; }
  // A paste is typed a character at a time; one that no byte shows is
  // refused, and ends it.
  void take_input(const input_event& e) override {
    if (e.key == key_mouse) return;
    if (e.key != key_paste) return take_key(e.key);
    for (const typed_key& k : keys_to_type(e)) {
      if (k.key == key_unicode) {
        refuse_key();
        return;
      }
      take_key(k.key);
    }
  }
  void take_key(key_code k) override {
    using text_form = session_record::text_form;
    if (k == key_f1) return finish();
    if (k == key_f2) {
      // A string of characters, with the case question.
      asking_case_ = true;
      asked = true;
      push_field_edit(case_place, case_label, "YN", answer, [this](key_code ended) {
        search = ended != key_esc;
        finish();
      });
      return;
    }
    if (k == key_f3) {
      const text_form next = form == text_form::bytes     ? text_form::utf16le
                             : form == text_form::utf16le ? text_form::utf16be
                                                          : text_form::bytes;
      if (t.length > most_characters(next)) {
        error_message(utf16_too_long);
        return;
      }
      form = next;
      return;
    }
    if (k == key_alt_b) {
      if (t.length > 0) erase_character(t.length--);
      return;
    }
    if (k == key_up || k == key_down) {
      if (!history_.step(k == key_up, t, most_characters(form))) refuse_key();
      return;
    }
    if (t.length == most_characters(form) || (k < 0 && k != key_alt_z)) return;
    const uint8_t byte = k == key_alt_z ? 0 : static_cast<uint8_t>(k & 0xFF);
    t.masks[t.length] = 0;
    t.bytes[t.length++] = byte;
    show_character(t, t.length);
  }
  bool ignore_case() const { return answer[0] == 'Y'; }

  typed_bytes t;
  session_record::text_form form;
  bool asked = false;   // F2
  bool search = false;  // F2, and the case question answered

 private:
  history_walk history_;
  bool asking_case_ = false;
  char answer[2] = {'N', '\0'};
};

// The hex dialog's first digit of a byte, waiting for its second (-1: none),
// after the bytes typed.
void show_pending_digit(const typed_bytes& typed, int pending_digit) {
  const int dx = popup_dx(), dy = popup_dy();
  const int n = typed.length + 1;
  if (n > max_search_length) return;
  char text[4] = "   ";
  if (pending_digit >= 0) {
    text[0] = "0123456789ABCDEF?"[pending_digit];
    text[1] = '_';
  }
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.bright, text);
}

// The bytes typed over the box as pairs of hex digits (with wildcards, a
// ? for a digit that matches any); Enter or F2 takes them, Esc or F1
// leaves. The box draws them.
class hex_typing : public mode {
 public:
  // `box` draws the box around them; `history`, when given, is walked by
  // Up and Down.
  hex_typing(std::function<void(const typed_bytes&)> box, const typed_bytes& typed, bool wildcards,
             std::unique_ptr<history_walk> history = nullptr)
      : t(typed), box_(std::move(box)), wildcards_(wildcards), history_(std::move(history)) {}
  void draw() override {
    box_(t);
    for (int n = 1; n <= t.length; ++n) show_character(t, n);
    show_pending_digit(t, pending_digit);
  }
  bool takes_pastes() const override { return true; }
  // A paste is typed a digit at a time, a line end or a tab as a blank, up
  // to the first character refused; none of it takes the bytes or leaves.
  void take_input(const input_event& e) override {
    if (e.key == key_mouse) return;
    if (e.key != key_paste) return take_key(e.key);
    for (const typed_key& k : keys_to_type(e)) {
      const bool blank = k.key == ' ' || k.key == '\n' || k.key == '\r' || k.key == '\t';
      if (!blank && digit_of(k.key) < 0) {
        error_message(hex_digits_only);
        return;
      }
      take_key(blank ? key_code{' '} : k.key);
      if (status_message_shown()) return;
    }
  }
  void take_key(key_code k) override {
    status_line("");
    if (k == key_esc || k == key_f1) {
      finish();
      return;
    }
    if (k == key_enter || k == key_f2) {
      if (pending_digit >= 0) {
        error_message(hex_in_pairs);
      } else if (t.length > 0 &&
                 std::all_of(t.masks, t.masks + t.length, [](uint8_t m) { return m == 0xFF; })) {
        error_message(only_wildcards);
      } else {
        taken = true;
        finish();
      }
      return;
    }
    if ((k == key_up || k == key_down) && history_ != nullptr) {
      pending_digit = -1;
      if (!history_->step(k == key_up, t, max_search_length)) refuse_key();
      show_pending_digit(t, pending_digit);
      return;
    }
    if (k == key_alt_b) {
      if (pending_digit >= 0) {
        pending_digit = -1;
      } else if (t.length > 0) {
        erase_character(t.length--);
      }
      show_pending_digit(t, pending_digit);
      return;
    }
    const int digit = digit_of(k);
    if (k == ' ') {
      if (pending_digit >= 0) error_message(hex_in_pairs);
      return;
    }
    if (digit < 0) {
      error_message(hex_digits_only);
      return;
    }
    if (pending_digit < 0) {
      if (t.length == max_search_length) return;  // as the 46th character
      pending_digit = digit;
    } else {
      const int high = pending_digit == wildcard_digit ? 0 : pending_digit;
      const int low = digit == wildcard_digit ? 0 : digit;
      t.masks[t.length] = static_cast<uint8_t>((pending_digit == wildcard_digit ? 0xF0 : 0) |
                                               (digit == wildcard_digit ? 0x0F : 0));
      t.bytes[t.length++] = static_cast<uint8_t>(high * 16 + low);
      show_character(t, t.length);
      pending_digit = -1;
    }
    show_pending_digit(t, pending_digit);
  }
  bool taken = false;
  typed_bytes t;

 private:
  // A hex digit's value, a ? wildcard_digit where wildcards are taken; -1.
  int digit_of(key_code k) const {
    if (k == '?' && wildcards_) return wildcard_digit;
    return hex_digit_value(k);
  }
  std::function<void(const typed_bytes&)> box_;
  bool wildcards_;
  std::unique_ptr<history_walk> history_;
  int pending_digit = -1;
};

// The search, with the dialog's box up while it runs.
intent search_under_box(editor_state_t& s, bool hex) {
  const typed_bytes typed = last_search(s);
  const auto form = s.session.search_form;
  const char answer = s.session.search_ignore_case ? 'Y' : 'N';
  return search_file(s, cursor_style::hidden, [typed, hex, form, answer] {
    const char shown[2] = {answer, '\0'};
    draw_box(typed, hex, form, !hex, shown);
  });
}

// A new search, once its dialog asked for it: in the range marked, or in
// the whole file, once typed bytes are settled.
intent search_asked(editor_state_t& s, const typed_bytes& typed, bool hex) {
  if (typed.length > 0) remember_search(s, typed, hex);
  s.marks.scope = {};
  take_scope(s);
  return intent::settling_then([hex](editor_state_t& t) { return search_under_box(t, hex); });
}

}  // namespace

intent search_command(editor_state_t& s) {
  // The dialog starts from the last search's bytes; text is matched as
  // typed, so a hex search's wildcards do not come with it.
  typed_bytes typed = last_search(s);
  std::fill(std::begin(typed.masks), std::end(typed.masks), 0);
  session_record::text_form form = s.session.search_form;
  if (typed.length > most_characters(form)) form = session_record::text_form::bytes;
  return intent::showing<string_typing>(
      [&s, typed, form] {
        return std::make_unique<string_typing>(s, typed, form, s.session.search_ignore_case);
      },
      [](editor_state_t& t, string_typing& box) -> intent {
        // The string typed so far stays the search even when the box is
        // left.
        keep_as_search(t, box.t);
        t.session.search_form = box.form;
        if (box.asked) {
          t.session.search_exact = 0;
          t.session.search_ignore_case = box.ignore_case() ? 1 : 0;
        }
        if (!box.search) return {};
        return search_asked(t, box.t, false);
      },
      mode_screen::popup);
}

intent hex_search_command(editor_state_t& s) {
  // The last search's bytes, when it was a hex search.
  typed_bytes typed = last_search(s);
  if (!s.session.search_exact) typed.length = 0;
  return intent::showing<hex_typing>(
      [&s, typed] {
        return std::make_unique<hex_typing>(
            [](const typed_bytes& t) {
              draw_box(t, true, session_record::text_form::bytes, false, "");
            },
            typed, true, std::make_unique<history_walk>(s, true));
      },
      [](editor_state_t& t, hex_typing& box) -> intent {
        // Leaving the box keeps the last search as it was, for Alt-A.
        if (!box.taken) return {};
        keep_as_search(t, box.t);
        t.session.search_exact = 1;
        return search_asked(t, box.t, true);
      },
      mode_screen::popup);
}

intent hex_bytes_dialog(const char* title, const std::string& prompt, const char* keys,
                        bool wildcards,
                        std::function<intent(editor_state_t&, const std::vector<uint8_t>& bytes,
                                             const std::vector<uint8_t>& masks)>
                            then) {
  return intent::showing<hex_typing>(
      [title = std::string(title), prompt, keys = std::string(keys), wildcards] {
        return std::make_unique<hex_typing>(
            [title, prompt, keys](const typed_bytes&) {
              draw_search_box(title.c_str(), prompt.c_str(), 17, keys.c_str());
            },
            typed_bytes{}, wildcards);
      },
      [then = std::move(then)](editor_state_t& s, hex_typing& box) -> intent {
        if (!box.taken) return {};
        return then(s, std::vector<uint8_t>(box.t.bytes, box.t.bytes + box.t.length),
                    std::vector<uint8_t>(box.t.masks, box.t.masks + box.t.length));
      },
      mode_screen::popup);
}

}  // namespace morva
