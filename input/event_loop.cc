#include "input/event_loop.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/host.h"
#include "screen/timing.h"

namespace morva {

namespace {

// The loop's own state: the key a repetition feeds the editor, and how many
// more times.
struct repetition {
  key_code key = 0;
  int left = 0;
};
repetition repeating;

// What the loop found for the mode on top: an input, a change of size, or
// (for a busy mode, which does not wait) nothing yet.
enum class found { input, resize, nothing };

// The next input for the mode on top, or a change of size that came first.
// Looking for a key is when a host learns of a new size, so the key is
// peeked at before the size is asked. Pastes and mouse reports are dropped
// for a mode that takes none.
found next_input(const mode& m, input_event* e) {
  if (m.takes_repetition() && repeating.left > 0) {
    --repeating.left;
    *e = input_event{repeating.key};
    return found::input;
  }
  for (;;) {
    const bool waiting = host().peek_key().has_value();
    if (host().resize_pending()) return found::resize;
    if (waiting) {
      *e = host().read_event();
      if ((e->key == key_paste || e->key == key_mouse) && !m.takes_pastes()) continue;
      return found::input;
    }
    if (m.busy()) return found::nothing;
    idle_hook();
  }
}

}  // namespace

void show_until_key(mode_screen screen, std::function<void()> draw, cursor_style cursor) {
  until_key m(std::move(draw), cursor);
  run_mode(m, screen);
}

key_code read_one_key(cursor_style cursor) {
  // The cursor stays where what is shown left it.
  const int col = get_cursor_col(), row = get_cursor_row();
  until_key m([col, row] { goto_xy(col, row); }, cursor);
  run_mode(m, mode_screen::over);
  return m.key;
}

namespace {

// Nothing of its own to draw: what it pushes is the screen.
class until_done : public mode {
 public:
  explicit until_done(std::function<void(std::function<void(key_code)>)> start)
      : start_(std::move(start)) {}
  void draw() override {}
  void take_key(key_code) override {}
  void refresh() override {
    if (started_) return;
    started_ = true;
    start_([this](key_code k) {
      key = k;
      finish();
    });
  }
  key_code key = 0;

 private:
  std::function<void(std::function<void(key_code)>)> start_;
  bool started_ = false;
};

}  // namespace

key_code run_until_done(std::function<void(std::function<void(key_code)>)> start) {
  until_done m(std::move(start));
  run_mode(m, mode_screen::over);
  return m.key;
}

void start_repetition(key_code key, int count) {
  repeating = {key, count};
}

void end_repetition() {
  repeating = {};
}

int repetitions_left() {
  return repeating.left;
}

void mode::redraw() {
  if (popup_ != nullptr) {
    popup_->redraw();
  } else {
    draw();
  }
}

// What the loop alone changes in a mode.
struct mode_access {
  static void set_popup(mode& m, popup_screen* p) { m.popup_ = p; }
};

namespace {

// A mode that is up, with the screen it takes, and what its pusher does once
// it is taken down.
struct mode_frame {
  mode_frame(mode& m, mode_screen screen, std::unique_ptr<mode> owned, std::function<void()> then)
      : m(m), owned(std::move(owned)), then(std::move(then)) {
    const auto draw = [&m] { m.draw(); };
    switch (screen) {
      case mode_screen::fixed:
        shown.emplace(screen_layout::fixed, draw);
        break;
      case mode_screen::terminal:
        shown.emplace(screen_layout::terminal, draw);
        break;
      case mode_screen::over:
        shown.emplace(screen_layout::over, draw);
        break;
      case mode_screen::popup:
        popup.emplace(draw);  // drawn as it is made
        break;
    }
  }
  mode& m;
  std::unique_ptr<mode> owned;
  std::function<void()> then;
  std::optional<shown_screen> shown;
  std::optional<popup_screen> popup;
};

// The modes of the innermost run, bottom first: the one it was started with,
// and those pushed over it since.
std::vector<std::unique_ptr<mode_frame>>* running = nullptr;

void put_up(std::vector<std::unique_ptr<mode_frame>>& stack, mode& m, mode_screen screen,
            std::unique_ptr<mode> owned, std::function<void()> then) {
  if (!m.takes_repetition() && !m.busy()) end_repetition();
  stack.push_back(std::make_unique<mode_frame>(m, screen, std::move(owned), std::move(then)));
  mode_frame& f = *stack.back();
  if (f.popup) mode_access::set_popup(m, &*f.popup);
  // A busy mode is drawn once; any other before each key, in the loop.
  if (f.shown && m.busy()) m.draw();
}

// Takes the top mode down (what it covered comes back), then lets its pusher
// go on.
void take_down(std::vector<std::unique_ptr<mode_frame>>& stack) {
  std::function<void()> then = std::move(stack.back()->then);
  // Its pusher may still read its result.
  const std::unique_ptr<mode> done = std::move(stack.back()->owned);
  mode_access::set_popup(stack.back()->m, nullptr);
  stack.pop_back();
  if (then) then();
}

}  // namespace

void push_mode(std::unique_ptr<mode> m, mode_screen screen, std::function<void()> then) {
  mode& pushed = *m;
  put_up(*running, pushed, screen, std::move(m), std::move(then));
}

void run_mode(mode& base, mode_screen screen) {
  std::vector<std::unique_ptr<mode_frame>> stack;
  std::vector<std::unique_ptr<mode_frame>>* const outer = running;
  running = &stack;
  put_up(stack, base, screen, nullptr, {});
  while (!base.finished()) {
    mode& m = stack.back()->m;
    if (&m != &base && m.finished()) {
      take_down(stack);
      continue;
    }
    m.refresh();
    // Bringing it up to date may have finished it, or put a mode up over it.
    if (m.finished() || &stack.back()->m != &m) continue;
    // Every mode that is up drawn from its state, bottom first, so the key
    // answers the screen as it stands.
    if (!m.busy()) draw_shown_screens();
    show_cursor_style(m.cursor());
    input_event input;
    switch (next_input(m, &input)) {
      case found::input:
        m.take_input(input);
        break;
      case found::resize:
        lay_out_shown_screens();
        m.resized();
        break;
      case found::nothing:
        m.work();
        break;
    }
  }
  // Whatever is still up over the mode goes with it, its pusher told nothing.
  while (stack.size() > 1) {
    stack.back()->then = {};
    take_down(stack);
  }
  mode_access::set_popup(base, nullptr);
  running = outer;
}

}  // namespace morva
