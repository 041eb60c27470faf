#include "tools/help_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

// The help's pages: as many lines as the screen has room for between the
// header and the key bar (17 on 80 x 25, and on 80 x 24 too, over the key
// bar); the rest on further pages.
class help_mode : public mode {
 public:
  explicit help_mode(std::vector<const char*> lines) : lines_(std::move(lines)) {}

  void draw() override {
    const int count = static_cast<int>(lines_.size());
    const int dx = popup_dx(), dy = popup_dy();
    const int shown = std::min(page_lines(), count - first_);
    draw_window(20 + dx, 5 + dy, 45, shown + 2, 2, "NR", " VIEW - Help ", colours.normal);
    int row = 6 + dy;
    for (int i = first_; i < first_ + shown; ++i) {
      const char* line = lines_[static_cast<size_t>(i)];
      put_text(21 + dx, row, colours.normal, line);
      // The key names stand out; their characters stay.
      const char* dash = std::strstr(line, " - ");
      if (dash != nullptr)
        paint_attr(colours.bright, 21 + dx, row, static_cast<int>(dash - line) + 1, 1);
      ++row;
    }
    if (page_lines() >= count) {
      put_text(32 + dx, 6 + shown + dy, colours.highlight, " Press any key to exit ");
    } else if (first_ + shown < count && first_ > 0) {
      put_text(23 + dx, 6 + shown + dy, colours.highlight,
               " PgUp, PgDn - more keys, other - exit ");
    } else if (first_ + shown < count) {
      put_text(23 + dx, 6 + shown + dy, colours.highlight, " PgDn - more keys, any other - exit ");
    } else {
      put_text(23 + dx, 6 + shown + dy, colours.highlight, " PgUp - back, any other key - exit ");
    }
  }

  void take_key(key_code key) override {
    const int count = static_cast<int>(lines_.size());
    if (key == key_pgdn && first_ + page_lines() < count) {
      first_ += page_lines();
    } else if (key == key_pgup && first_ > 0) {
      first_ = std::max(first_ - page_lines(), 0);
    } else {
      finish();
      return;
    }
    redraw();
  }

  void resized() override {
    // The page that holds the first line shown, at the new page length.
    first_ = first_ / page_lines() * page_lines();
    redraw();
  }

 private:
  int page_lines() const {
    return std::min(static_cast<int>(lines_.size()),
                    std::max(fixed_rows - 8, screen_rows - 8 - popup_dy()));
  }

  const std::vector<const char*> lines_;
  int first_ = 0;
};

}  // namespace

intent help_window(std::vector<const char*> lines) {
  return intent::showing<help_mode>(
      [lines = std::move(lines)] { return std::make_unique<help_mode>(lines); }, nullptr,
      mode_screen::popup);
}

}  // namespace morva
