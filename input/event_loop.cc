#include "input/event_loop.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/host.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

// The loop's own state: the key a repetition feeds the editor, and how many
// more times.
struct repetition {
  key_code key = 0;
  int left = 0;
};
repetition repeating;

std::vector<void (*)()>& idle_tasks() {
  static std::vector<void (*)()> tasks;
  return tasks;
}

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
    for (auto* task : idle_tasks()) task();
    idle_hook();
  }
}

}  // namespace

void on_idle(void (*task)()) {
  auto& tasks = idle_tasks();
  if (std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
}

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

// A mode that is up, with the screen it takes, what it covered (a pop-up),
// and what its pusher does once it is taken down.
struct mode_frame {
  mode_frame(mode& m, mode_screen screen, std::unique_ptr<mode> owned, std::function<void()> then,
             unsigned layout_seen)
      : m(m),
        screen(screen),
        owned(std::move(owned)),
        then(std::move(then)),
        layout_seen(layout_seen) {}
  mode& m;
  mode_screen screen;
  std::unique_ptr<mode> owned;
  std::function<void()> then;
  std::vector<uint8_t> covered;
  unsigned layout_seen;
};

namespace {

// Every mode that is up, of every run, bottom first: what a new layout
// draws, and what a pop-up that closes draws again when the screen was laid
// out while it was up.
std::vector<mode_frame*> up;
// Layouts so far: a pop-up's covered cells are the screen's only while none
// came since it was put up.
unsigned layouts = 0;

void draw_every_mode() {
  // A copy: a mode's drawing may not put up or take down another, but the
  // list must not move under the loop if one does.
  const std::vector<mode_frame*> frames = up;
  for (mode_frame* f : frames) f->m.draw();
}

// Takes the terminal's size now, in the layout of the lowest mode that
// names one, and draws every mode that is up, bottom first.
void lay_out_every_mode() {
  ++layouts;
  mode_screen layout = mode_screen::terminal;
  for (const mode_frame* f : up) {
    if (f->screen == mode_screen::fixed || f->screen == mode_screen::terminal) {
      layout = f->screen;
      break;
    }
  }
  if (layout == mode_screen::fixed) {
    use_fixed_layout();
  } else {
    use_terminal_screen();
  }
  clear_screen();
  draw_every_mode();
}

}  // namespace

// What the loop alone changes in a mode.
struct mode_access {
  static void set_frame(mode& m, mode_frame* f) { m.frame_ = f; }
};

void mode::redraw() {
  if (frame_ != nullptr && frame_->screen == mode_screen::popup) {
    if (layouts == frame_->layout_seen) {
      restore_screen(frame_->covered.data());
      draw();
    } else {
      lay_out_every_mode();
    }
  } else {
    draw();
  }
}

namespace {

// The modes of the innermost run, bottom first: the one it was started with,
// and those pushed over it since.
std::vector<std::unique_ptr<mode_frame>>* running = nullptr;

void put_up(std::vector<std::unique_ptr<mode_frame>>& stack, mode& m, mode_screen screen,
            std::unique_ptr<mode> owned, std::function<void()> then) {
  if (!m.takes_repetition() && !m.busy()) end_repetition();
  stack.push_back(
      std::make_unique<mode_frame>(m, screen, std::move(owned), std::move(then), layouts));
  mode_frame& frame = *stack.back();
  up.push_back(stack.back().get());
  mode_access::set_frame(m, stack.back().get());
  if (screen == mode_screen::popup) {
    // Drawn as it is made, over what it covers, which comes back when it
    // closes.
    frame.covered.resize(static_cast<size_t>(screen_bytes()));
    save_screen(frame.covered.data());
    m.draw();
  } else if (m.busy()) {
    // A busy mode is drawn once; any other before each key, in the loop.
    m.draw();
  }
}

// Takes a mode down: what it covered comes back (or, after a new layout
// since it was put up, every mode still up is drawn again).
void remove(mode_frame& f) {
  up.erase(std::find(up.begin(), up.end(), &f));
  mode_access::set_frame(f.m, nullptr);
  if (f.screen != mode_screen::popup) return;
  if (layouts == f.layout_seen) {
    restore_screen(f.covered.data());
  } else {
    lay_out_every_mode();
  }
}

// Takes the top mode down, then lets its pusher go on.
void take_down(std::vector<std::unique_ptr<mode_frame>>& stack) {
  std::function<void()> then = std::move(stack.back()->then);
  // Its pusher may still read its result.
  const std::unique_ptr<mode> done = std::move(stack.back()->owned);
  remove(*stack.back());
  stack.pop_back();
  if (then) then();
}

// Draws nothing of its own and takes no key: a caller's drawing, up.
class drawing_only : public mode {
 public:
  explicit drawing_only(std::function<void()> draw) : draw_(std::move(draw)) {}
  void draw() override { draw_(); }
  void take_key(key_code) override {}

 private:
  std::function<void()> draw_;
};

// Frames of drawings a caller keeps up, outside any run's stack.
std::vector<std::unique_ptr<mode_frame>> beneath;

}  // namespace

drawn_beneath::drawn_beneath(mode_screen screen, std::function<void()> draw)
    : drawing_(std::make_unique<drawing_only>(std::move(draw))) {
  put_up(beneath, *drawing_, screen, nullptr, {});
}

drawn_beneath::~drawn_beneath() {
  for (auto it = beneath.begin(); it != beneath.end(); ++it) {
    if (&(*it)->m == drawing_.get()) {
      remove(**it);
      beneath.erase(it);
      break;
    }
  }
}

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
    if (!m.busy()) draw_every_mode();
    show_cursor_style(m.cursor());
    input_event input;
    switch (next_input(m, &input)) {
      case found::input:
        m.take_input(input);
        break;
      case found::resize:
        lay_out_every_mode();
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
  remove(*stack.back());
  running = outer;
}

}  // namespace morva
