// What is up on the screen, bottom first. Each screen that is shown says how
// it draws itself from its own state, so that a change of the terminal's
// size lays the screen out again and draws every one, at once, at the new
// size: the editor or the form at the bottom, the pop-ups and questions
// over it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morva {

// How a screen takes the terminal: the fixed 80 x 25 layout shown centred,
// the whole terminal, or as the screens below it do (a pop-up).
enum class screen_layout { fixed, terminal, over };

// While one lives, its screen is up.
class shown_screen {
 public:
  shown_screen(screen_layout layout, std::function<void()> draw);
  ~shown_screen();
  shown_screen(const shown_screen&) = delete;
  shown_screen& operator=(const shown_screen&) = delete;
};

// A pop-up over the screens below: drawn when made; when closed (or at its
// end), what it covered comes back as it was or, when the screen was laid
// out again meanwhile, drawn anew by the screens below.
class popup_screen {
 public:
  explicit popup_screen(std::function<void()> draw);
  ~popup_screen();
  popup_screen(const popup_screen&) = delete;
  popup_screen& operator=(const popup_screen&) = delete;
  void close();
  // Draws it again over what it covered (a page of it changed).
  void redraw();

 private:
  std::function<void()> draw_;
  std::vector<uint8_t> covered_;
  unsigned layout_seen_;
  std::optional<shown_screen> shown_;
};

// Takes the terminal's size now, in the layout of the lowest screen that
// names one, and draws every screen that is up, bottom first.
void lay_out_shown_screens();
// Draws every screen that is up, bottom first, at the size in force.
void draw_shown_screens();

}  // namespace morva
