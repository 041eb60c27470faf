// The window of file bytes: read from the file, typed over, written back,
// and where each of its bytes stands on the screen.
#pragma once

#include <cstdint>

#include "core/editor_state.h"
#include "core/view.h"
#include "host/host.h"

namespace morva {

// The byte area: from row 5 down to the frame's bottom row, from column 2 to
// the frame's right side (rows 5 to 23 and columns 2 to 79 on 80 x 25).
constexpr int byte_area_left = 2;
inline int area_top(const editor_state_t& s) {
  return s.view.area_top;
}
inline int byte_area_bottom(const editor_state_t& s) {
  return area_top(s) + s.view.display_lines - 1;
}
inline int byte_area_right(const editor_state_t& s) {
  return byte_area_left + s.view.visible_width - 1;
}
// The frame's bottom row, which holds the key bar: just above the status line.
inline int key_bar_row() {
  return screen_rows - 1;
}

// The view shown now, as its arithmetic sees it.
view_shape shape_shown(const editor_state_t& s);

// The one place where a byte of the window and its cell on the screen are
// turned into each other. A cell, 1-based:
struct screen_cell {
  int col;
  int row;
};
// The cell of the byte at window index i: on its line's row, its column
// counted from the sideways scroll (outside the byte area when scrolled off).
screen_cell cell_of_index(const editor_state_t& s, int i);
// The cursor's byte: its index in the window, its file offset, its cell.
int cursor_index(const editor_state_t& s);
int64_t cursor_offset(const editor_state_t& s);
screen_cell cursor_cell(const editor_state_t& s);
// Puts the cursor on the byte at window index i, the view scrolled sideways
// as little as needed to show it; true when the view scrolled (the caller
// paints).
bool place_cursor(editor_state_t& s, int64_t i);

// Sizes the byte area for the screen as it is now. With keep set, the window
// keeps its offset and what still fits of it, pending edits included, and
// the lines it gains are read from the file; the caller has offered to save
// any pending edit that would no longer fit.
void fit_window_to_screen(editor_state_t& s, bool keep);
// Fills the window's bytes from the file at its offset; the
// window then holds no pending edit.
void load_window(editor_state_t& s);
// Writes a typed byte over the window at the index, remembering what it
// replaced; the window is then modified.
void write_window_byte(editor_state_t& s, int index, uint8_t byte);
// Types over a byte already typed (its low half in the hex pane): the byte
// it replaced stays the one an undo brings back.
void retype_window_byte(editor_state_t& s, int index, uint8_t byte);
// The selected range's first and last offset; false when nothing is
// selected.
bool selected_range(const editor_state_t& s, int64_t* first, int64_t* last);
// The hex view's width for the screen and the file: at first the widest
// multiple of 8 that fits, later no wider than fits.
void fit_hex_width(editor_state_t& s);
// Whether a typed byte waits to be saved at or past the index.
bool pending_from(const editor_state_t& s, int index);
// Takes back the last typed byte still pending: the byte it replaced comes
// back, in its brightness then, and the cursor goes to it. Nothing is taken
// back when nothing is pending, or when the byte lies on a line the screen
// does not show (after the display was narrowed).
enum class undo_result { taken_back, nothing, off_screen };
undo_result undo_edit(editor_state_t& s);
// Lays the typed bytes the window holds over `count` bytes read from the
// file at `first`: the bytes as the screen shows them. True when any was.
bool lay_typed_over(const editor_state_t& s, int64_t first, uint8_t* bytes, int64_t count);
// Whether the byte at the offset is on a line the window shows.
bool window_holds(const editor_state_t& s, int64_t offset);
// Puts the cursor on the byte at the offset: only the cursor moves when the
// window shows the byte; otherwise the window moves to the page that holds
// it and is read again, so the caller settles typed bytes first. The view
// scrolls sideways when the byte lies past the visible width.
void move_to_offset(editor_state_t& s, int64_t offset);
// The view placed as a search places a match it found: the cursor just past
// its last byte, `match_end`, the window read again from there.
void place_after_match(editor_state_t& s, int64_t match_end);
// The answer Y to the save question: writes the typed bytes that lie in
// the file, each run at its own offset, as one journaled write; none is
// pending afterwards. False, with the reason said, when the write was
// refused: the typed bytes stay typed, and the file as it was.
bool write_typed_bytes(editor_state_t& s);
// Any other answer: the typed bytes are given up (the window still shows
// them until it is read again).
void forget_typed_bytes(editor_state_t& s);
// The same for the typed bytes among the window's first `count` alone (the
// ones a screen shows), those past them still pending: written (the
// answer Y) or given up, the file's bytes shown again in their place.
bool write_typed_bytes_before(editor_state_t& s, int count);
void give_up_typed_bytes_before(editor_state_t& s, int count);
// The window moved on by whole lines of the view, its typed bytes with it:
// the lines it leaves at its start hold none; those it reaches are read.
void scroll_window_down(editor_state_t& s, int lines);
// Writes `count` bytes of data over the file's from the offset on, straight
// to the file (never past what it holds now), as one journaled write: typed
// bytes are given up and the window read again. False, with the reason
// said, when it was refused or failed.
bool write_in_place(editor_state_t& s, int64_t offset, const std::vector<uint8_t>& data,
                    int64_t count);
// The same for `count` bytes filled with the pattern from the offset on;
// returns how many were written (none when it was refused or failed).
int64_t fill_in_place(editor_state_t& s, int64_t offset, int64_t count,
                      const std::vector<uint8_t>& pattern);
}  // namespace morva
