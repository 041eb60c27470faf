#include "editor/editor_mode.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/intent.h"
#include "editor/commands.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/question.h"
#include "input/status_line.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tools/field_pane.h"

namespace morva {

namespace {

// One lambda a kind of intent, for std::visit.
template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

}  // namespace

namespace {

constexpr char save_prompt[] = "Save changes made to the file? Y/N : ";

// What a key can change that the user sees of the file: a repeated key
// that changes none of it has nothing more to do.
struct seen_state {
  int64_t cursor, window_offset, mark, half_typed;
  int scroll_col, width, edit_mode;
  size_t typed;
  bool hex, glyph_pane, classes;
  bool operator==(const seen_state&) const = default;
};
seen_state seen(editor_state_t& s) {
  return {s.view.cursor,     s.window.offset,   s.view.mark,      s.view.half_typed,
          s.view.scroll_col, line_bytes(s),     s.edit_mode,      s.window.history.size(),
          s.view.hex,        s.view.glyph_pane, s.session.classes};
}

// The byte area and its commands: the mode under every pop-up of the file.
// It alone asks the save question, when what a key wants would move the
// window past typed bytes, and works out what the key wants again after
// the answer, for the screen as it is then.
class editor_mode : public file_editor {
 public:
  editor_mode(editor_state_t& state, editor_companion* companion)
      : s(state), companion_(companion) {}
  // The editor as its record stands, drawn before every key whatever the
  // commands did (they draw nothing of it): the frame and key bar, the mode
  // badge, the header, the byte area with the cursor's byte marked in both
  // panes of the hex view and the selection, the cursor's place, the
  // status line.
  void draw() override {
    if (companion_ != nullptr) {
      companion_->draw(bar_);
    } else {
      mark_fields(s);
      draw_editor_screen(s, bar_);
      draw_field_pane(s);
    }
  }
  bool takes_repetition() const override { return true; }
  bool takes_pastes() const override { return true; }
  cursor_style cursor() const override { return cursor_style::block; }
  void refresh() override {
    // A resize, with the editor on top or under a pop-up, left the screen
    // at its new size and the window as it was: fitted here, before the
    // next key.
    if (resized_since_laid_out()) lay_out_anew(false);
    conclude();
  }

  void take_key(key_code key) override { take_input(input_event{key}); }

  void take_input(const input_event& e) override {
    const key_code key = e.key;
    const bool repeated = repetitions_left() > 0;
    const seen_state before = seen(s);
    // A message stays on the screen laid out again, until a key.
    status_line("");
    // A half-typed byte waits for its low half only from the very next key.
    const int64_t half = s.view.half_typed;
    s.view.half_typed = -1;
    std::optional<intent> own = companion_ != nullptr ? companion_->command(e) : std::nullopt;
    if (!own && companion_ == nullptr) own = field_pane_command(s, e);
    apply(own ? *own : command(s, e, half));
    conclude();
    // Esc is a stop whatever it did; a key whose work or question is up
    // has not yet done what it does.
    if (repeated && (key == key_esc || finished() || (!asking_ && seen(s) == before))) {
      end_repetition();
    }
  }

 private:
  editor_state_t& s;
  editor_companion* companion_;
  std::string save_prompt_ = save_prompt;
  const std::vector<key_bar_key> bar_ = key_bar();
  // Esc answered the save question, or the file is left: the mode ends once
  // what the key wanted is done.
  bool leaving_ = false;
  // A question or work is up over the editor: what the key wanted goes on
  // once it is done.
  bool asking_ = false;
  // The window's bytes the screen shows under a question put up after a
  // shrink, when typed bytes lie past them: the answer is for these alone.
  // -1 otherwise.
  int answer_covers_ = -1;
  // The view as a resize found it, while its questions move the window.
  std::optional<view_place> found_at_;

  void apply(const intent& want);
  void ask_then(std::function<void()> then);
  void ask_then(intent want);
  void conclude();
  bool go(view_move move);
  void jump(int64_t offset);
  void write_typed(int64_t offset, const std::vector<uint8_t>& data);
  void paste(const wants::paste& want);
  void fill(const wants::fill& want);
  void align_hex_window();
  bool resized_since_laid_out() const {
    return s.view.display_lines != lines_for_screen(s) ||
           s.view.visible_width != visible_width_for_screen();
  }
  void lay_out_anew(bool answered);
  void show_typed_bytes(int lines);
};

// Works out what a key wants. Where that would move the window past typed
// bytes, the save question is put up over the editor as it stands, and the
// rest of the intent waits for the answer; so does what follows a question
// or a mode put up.
void editor_mode::apply(const intent& want) {
  const bool done =
      std::visit(overloaded{
                     [](const wants::nothing&) { return true; },
                     [this](const wants::move& m) {
                       for (int i = 0; i < m.times; ++i) {
                         if (!go(m.direction)) {
                           ask_then(intent::moving(m.direction, m.times - i));
                           return false;
                         }
                       }
                       return true;
                     },
                     [this, &want](const wants::go_to& g) {
                       if (!window_holds(s, g.offset) && s.window.modified) {
                         ask_then(want);
                         return false;
                       }
                       move_to_offset(s, g.offset);
                       if (g.then) {
                         // What follows sees the screen as the move left it.
                         align_hex_window();
                         apply(g.then(s));
                         return false;
                       }
                       return true;
                     },
                     [this](const wants::place& p) {
                       place_after_match(s, p.match_end);
                       return true;
                     },
                     [this, &want](const wants::jump& j) {
                       if (s.window.modified) {
                         ask_then(want);
                         return false;
                       }
                       jump(j.offset);
                       return true;
                     },
                     [this](const wants::write& w) {
                       write_typed(w.offset, w.bytes);
                       return !asking_;
                     },
                     [this](const wants::paste& p) {
                       paste(p);
                       return !asking_;
                     },
                     [this](const wants::fill& f) {
                       fill(f);
                       return !asking_;
                     },
                     [this](const wants::leave& l) {
                       leaving_ = true;
                       if (l.compare) to_compare = l.compare;
                       return true;
                     },
                     [this, &want](const wants::settle_then& n) {
                       if (s.window.modified) {
                         ask_then(want);
                       } else {
                         apply(n.next(s));
                       }
                       return false;
                     },
                     [this](const wants::ask& q) {
                       asking_ = true;
                       error_buzz();
                       ask_letter(q.prompt, q.letters, colours.highlight,
                                  [this, answered = q.answered](letter_answer a) {
                                    asking_ = false;
                                    status_line("");
                                    apply(answered(s, a));
                                    conclude();
                                  });
                       return false;
                     },
                     [this](const wants::show& w) {
                       asking_ = true;
                       std::unique_ptr<mode> m = w.make();
                       mode* shown = m.get();
                       push_mode(std::move(m), w.screen, [this, shown, then = w.then] {
                         asking_ = false;
                         if (then) apply(then(s, *shown));
                         conclude();
                       });
                       return false;
                     },
                 },
                 want.what);
  if (done) align_hex_window();
}

// The save question, pushed over the editor drawn as it stands, so that
// every typed byte it is about is seen bright. Y writes them; any other
// answer gives them up; Esc also leaves the file once the key's intent is
// done. Then the intent goes on, for the screen as it is at the answer.
void editor_mode::ask_then(std::function<void()> then) {
  asking_ = true;
  error_buzz();
  if (companion_ != nullptr) save_prompt_ = companion_->save_prompt();
  const int covers = answer_covers_;
  answer_covers_ = -1;
  // A write the journal refused: the typed bytes stay typed, the file and
  // the view as they were, and what the key wanted is not done.
  const auto refused = [this] {
    leaving_ = false;
    conclude();
  };
  ask_letter(save_prompt_.c_str(), nullptr, colours.highlight,
             [this, then, covers, refused](letter_answer a) {
               asking_ = false;
               if (a.left()) leaving_ = true;
               status_line("");
               if (covers >= 0) {
                 // Only the typed bytes the screen showed: the rest are asked about
                 // over a screen that shows them.
                 if (a.yes()) {
                   if (!write_typed_bytes_before(s, covers)) return refused();
                 } else {
                   give_up_typed_bytes_before(s, covers);
                 }
               } else if (a.yes()) {
                 if (!write_typed_bytes(s)) return refused();
               } else {
                 // Read again, the window gives the typed bytes up and shows the file,
                 // whatever the intent does next.
                 load_window(s);
               }
               then();
               conclude();
             });
}

void editor_mode::ask_then(intent want) {
  ask_then([this, want = std::move(want)] {
    // The terminal may have changed its size while the question waited.
    if (resized_since_laid_out()) lay_out_anew(true);
    apply(want);
  });
}

// The file is left once nothing waits for an answer and no typed byte is
// left unasked about; the screen left shows where the key took the view.
void editor_mode::conclude() {
  if (companion_ != nullptr && !asking_) companion_->follow();
  if (!leaving_ || asking_) return;
  if (s.window.modified) return ask_then(intent{});
  end_repetition();
  draw();
  finish();
}

// Bytes that would have gone past the file's end, said.
void say_dropped(int64_t dropped) {
  if (dropped <= 0) return;
  char message[96];
  std::snprintf(message, sizeof message, "%" PRId64 " bytes past the end of the file dropped!!",
                dropped);
  error_message(message);
}

// Takes the view where a move of the byte area leads: the window read
// again when it moves, the lines painted again when they scroll. False,
// and nothing moved, when the window would move past typed bytes.
bool editor_mode::go(view_move move) {
  const view_place at{s.window.offset, s.view.scroll_col, s.view.cursor};
  const view_place to = after_move(at, move, shape_shown(s), s.session.tab_spaces);
  if (to.window_offset != at.window_offset) {
    if (s.window.modified) return false;
    s.window.offset = to.window_offset;
    load_window(s);
  }
  s.view.scroll_col = to.scroll_col;
  s.view.cursor = to.cursor;
  return true;
}

// The window read again from the page that holds the offset, whatever it
// showed.
void editor_mode::jump(int64_t offset) {
  const view_place p = place_at(offset, shape_shown(s));
  s.window.offset = p.window_offset;
  s.view.scroll_col = p.scroll_col;
  s.view.cursor = p.cursor;
  load_window(s);
}

// Writes the bytes over the file's from the offset on, as typed bytes:
// bright, taken back by Alt-U, saved only after Y. None past the file's end
// (what would go there is dropped, and said). When they reach past what the
// screen shows, the window moves on as any move makes it: the save question
// is asked over the bytes written so far, and the rest written after the
// answer. The cursor ends just after them, where the screen shows that.
void editor_mode::write_typed(int64_t offset, const std::vector<uint8_t>& data) {
  const int64_t room = std::max<int64_t>(s.file.size - offset, 0);
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(data.size()), room);
  if (count > 0) {
    if (!window_holds(s, offset) && s.window.modified) {
      return ask_then(intent::writing(offset, data));
    }
    move_to_offset(s, offset);
  }
  const int64_t shown_end =
      s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
  int64_t done = 0;
  for (; done < count && offset + done < shown_end; ++done) {
    write_window_byte(s, static_cast<int>(offset + done - s.window.offset),
                      data[static_cast<size_t>(done)]);
  }
  if (done < count) {
    return ask_then(
        intent::writing(offset + done, std::vector<uint8_t>(data.begin() + done, data.end())));
  }
  if (count > 0) {
    const int64_t after = offset + count;
    move_to_offset(s, after < shown_end ? after : after - 1);
  }
  say_dropped(static_cast<int64_t>(data.size()) - count);
}

// A paste that the screen shows whole is a write of typed bytes. A longer
// one settles the bytes typed before it first, shows its first screen
// bright, and asks once for all of it: Y writes it straight to the file, N
// or Esc drops all of it.
void editor_mode::paste(const wants::paste& want) {
  const int64_t offset = want.offset;
  const int64_t room = std::max<int64_t>(s.file.size - offset, 0);
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(want.bytes.size()), room);
  if (count > 0 && !window_holds(s, offset)) {
    if (s.window.modified) return ask_then(want);
    move_to_offset(s, offset);
  }
  const int64_t shown_end =
      s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
  if (offset + count <= shown_end) return write_typed(offset, want.bytes);
  if (s.window.modified) return ask_then(want);
  write_typed(offset,
              std::vector<uint8_t>(want.bytes.begin(), want.bytes.begin() + (shown_end - offset)));
  char question[96];
  std::snprintf(question, sizeof question, "Write %" PRId64 " pasted bytes? Y/N : ", count);
  apply(intent::asking(
      question, [offset, count, bytes = want.bytes](editor_state_t& s, letter_answer a) {
        if (!a.yes()) {
          load_window(s);  // the bytes shown given up
          return intent{};
        }
        write_in_place(s, offset, bytes, count);
        say_dropped(static_cast<int64_t>(bytes.size()) - count);
        // The cursor just after the bytes, on the last of them at the file's end.
        return intent::going_to(offset + count < s.file.size ? offset + count : offset + count - 1);
      }));
}

// A fill the screen shows whole is written as typed bytes. A longer one
// settles the bytes typed before it first, then asks once: Y writes it
// straight to the file, for good. The cursor and the range stay as they
// were either way.
void editor_mode::fill(const wants::fill& want) {
  const int64_t first = want.offset, count = want.length;
  const std::vector<uint8_t>& pattern = want.pattern;
  if (pattern.empty() || count <= 0) return;
  const int64_t shown_end =
      s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
  if (first >= s.window.offset && first + count <= shown_end) {
    for (int64_t i = 0; i < count; ++i) {
      write_window_byte(s, static_cast<int>(first + i - s.window.offset),
                        pattern[static_cast<size_t>(i) % pattern.size()]);
    }
    return;
  }
  if (s.window.modified) return ask_then(want);
  char question[120];
  std::snprintf(
      question, sizeof question,
      "Fill %" PRId64 " bytes? Y/N (written at once, Alt-U cannot take it back) : ", count);
  apply(intent::asking(question, [first, count, pattern](editor_state_t& s, letter_answer a) {
    if (!a.yes()) return intent{};
    const int64_t filled = fill_in_place(s, first, count, pattern);
    if (filled == count) {
      char message[96];
      std::snprintf(message, sizeof message, "Filled %" PRId64 " bytes in the file", filled);
      notice_message(message);
    }
    return intent{};
  }));
}

// In the hex view every line starts at a multiple of its width, as its
// offset column says: a window that starts elsewhere (the glyph view's, or
// one of another width) is read again from the line that holds its start,
// after the save question when bytes are typed.
void editor_mode::align_hex_window() {
  if (!s.view.hex) return;
  const view_place at{s.window.offset, s.view.scroll_col, s.view.cursor};
  const view_place to = aligned_to_lines(at, shape_shown(s));
  if (to.window_offset == at.window_offset) return;
  if (s.window.modified) return ask_then(intent{});
  // The cursor keeps its byte.
  s.window.offset = to.window_offset;
  s.view.scroll_col = to.scroll_col;
  load_window(s);
}

// The terminal changed its size: the screen is laid out anew at once, and
// the byte under the cursor stays under it, the window moving only as far
// as it must. Typed bytes are kept unless the window must move or shrink
// past them; then they are offered for saving first, on the screen at its
// new size, and the window is read again whatever the answer (`answered`),
// so that no byte shows as typed that is not pending.
void editor_mode::lay_out_anew(bool answered) {
  const view_place at{s.window.offset, s.view.scroll_col, s.view.cursor};
  // A narrower screen may hold fewer bytes of a hex line.
  fit_hex_width(s);
  const int lines = lines_for_screen(s);
  const view_place to = after_resize(
      at, {line_bytes(s), lines, s.view.hex ? line_bytes(s) : visible_width_for_screen()});
  // Typed bytes that would leave the screen, at its top or past its last
  // line, are asked about first: the question on the screen at its new
  // size, over the window as it stands (the editor's drawing shows what fits
  // of it); the save itself still sees every line of it. The window is then
  // fitted to the size in force when the answer came.
  if (s.window.modified &&
      (to.window_offset != at.window_offset || pending_from(s, lines * line_bytes(s)))) {
    // Where the resize found the view, before any question moved it.
    if (!found_at_) found_at_ = at;
    show_typed_bytes(lines);
    return ask_then([this] {
      // Every typed byte settled: the view goes back to where the resize
      // found it, the window moved for the questions or not.
      if (!s.window.modified && found_at_) {
        s.window.offset = found_at_->window_offset;
        s.view.scroll_col = found_at_->scroll_col;
        s.view.cursor = found_at_->cursor;
        found_at_.reset();
      }
      lay_out_anew(true);
    });
  }
  s.window.offset = to.window_offset;
  if (answered || to.window_offset != at.window_offset) {
    fit_window_to_screen(s, false);
    load_window(s);
  } else {
    fit_window_to_screen(s, true);
  }
  s.view.scroll_col = to.scroll_col;
  s.view.cursor = to.cursor;
  align_hex_window();
}

// Before the question after a shrink: the window moved on by as few lines
// as bring its last typed byte onto the `lines` the screen now shows,
// keeping its first typed byte there, the cursor on a line shown. Where
// they cannot all show, the answer is for those that do.
void editor_mode::show_typed_bytes(int lines) {
  const int lb = line_bytes(s);
  const auto& p = s.window.pending;
  const auto first = std::find(p.begin(), p.end(), 1);
  if (first == p.end() || lb <= 0) return;
  const auto last = std::find(p.rbegin(), p.rend(), 1);
  const int first_line = static_cast<int>(first - p.begin()) / lb;
  const int last_line = static_cast<int>(p.rend() - last - 1) / lb;
  if (last_line >= lines) {
    scroll_window_down(s, std::min(first_line, last_line - lines + 1));
    const int64_t top = s.window.offset;
    const int64_t col = ((s.view.cursor - top) % lb + lb) % lb;
    if (s.view.cursor < top) s.view.cursor = top + col;
    const int64_t last_shown = top + static_cast<int64_t>(lines - 1) * lb;
    if (s.view.cursor >= last_shown + lb) s.view.cursor = last_shown + col;
    if (companion_ != nullptr) companion_->follow();
  }
  if (pending_from(s, lines * lb)) answer_covers_ = lines * lb;
}

}  // namespace

std::unique_ptr<file_editor> editor_mode_for(editor_state_t& s, editor_companion* companion) {
  if (s.session.classes && !colours.colour) {
    s.session.classes = false;
    error_message(no_colours);
  }
  if (s.view.hex) {
    // The file's size sets the offset column, and so the widest line.
    fit_hex_width(s);
    move_to_offset(s, cursor_offset(s));
  }
  return std::make_unique<editor_mode>(s, companion);
}

}  // namespace morva
