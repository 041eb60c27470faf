#include "screen/shown_screens.h"

#include <utility>

#include "host/host.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

struct entry {
  screen_layout layout;
  std::function<void()> draw;
};

// The screens that are up, bottom first. Screens nest as the calls that
// show them do, so the stack is theirs alone.
std::vector<entry>& shown() {
  static std::vector<entry> screens;
  return screens;
}

unsigned layouts = 0;

}  // namespace

shown_screen::shown_screen(screen_layout layout, std::function<void()> draw) {
  shown().push_back({layout, std::move(draw)});
}

shown_screen::~shown_screen() {
  shown().pop_back();
}

popup_screen::popup_screen(std::function<void()> draw)
    : draw_(std::move(draw)), covered_(static_cast<size_t>(screen_bytes())), layout_seen_(layouts) {
  save_screen(covered_.data());
  shown_.emplace(screen_layout::over, draw_);
  draw_();
}

void popup_screen::redraw() {
  if (layouts == layout_seen_) {
    restore_screen(covered_.data());
    draw_();
  } else {
    lay_out_shown_screens();
  }
}

popup_screen::~popup_screen() {
  close();
}

void popup_screen::close() {
  if (!shown_) return;
  shown_.reset();
  if (layouts == layout_seen_) {
    restore_screen(covered_.data());
  } else {
    lay_out_shown_screens();
  }
}

void draw_shown_screens() {
  const std::vector<entry> screens = shown();
  for (const entry& e : screens) e.draw();
}

void lay_out_shown_screens() {
  ++layouts;
  screen_layout layout = screen_layout::terminal;
  for (const entry& e : shown()) {
    if (e.layout != screen_layout::over) {
      layout = e.layout;
      break;
    }
  }
  if (layout == screen_layout::fixed) {
    use_fixed_layout();
  } else {
    use_terminal_screen();
  }
  clear_screen();
  // A copy: a screen's drawing may not show or close another, but the
  // list must not move under the loop if one does.
  const std::vector<entry> screens = shown();
  for (const entry& e : screens) e.draw();
}

}  // namespace morva
