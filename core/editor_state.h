// The records of the open file and the run: the file and its marks, its
// window of bytes, the view, the mode, and the session that lives across
// files.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morva {

class journal_session;
class template_session;

// The longest search string.
constexpr int max_search_length = 45;

// The byte area's first row: under the frame's top edge and the header.
constexpr int byte_area_top = 5;
// Display lines in the fixed 80 x 25 layout: a window of 9500 bytes.
constexpr int fixed_layout_lines = 19;
constexpr int max_display_width = 500;
// The longest path the system allows, and its NUL.
constexpr int file_name_size = PATH_MAX + 1;

// A byte typed over the window, and what it replaced, so that it can be
// taken back.
struct window_edit {
  int index;
  uint8_t old_byte;
  uint8_t was_pending;
};

// A place of the file the user named, kept across runs under the file's
// identity (tools/bookmark_store).
struct bookmark {
  int64_t offset = 0;
  // The file's size when it was set: another size now makes it stale.
  int64_t size_then = 0;
  // Any bytes: as typed, or as a state file held them; shown only through
  // the safe text helpers.
  std::string name;
};

// The bookmarks of the open file, one at each offset, in order of offset,
// and the identity they are kept under.
struct file_bookmarks {
  std::vector<bookmark> list;
  // Kept in the state folder under the file's real path, device and inode;
  // otherwise they last for the run only, and `not_kept` says why.
  bool kept = false;
  std::string real_path;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string not_kept;
  // The state folder held a damaged file of them: it is left as it is
  // until they change, then set aside.
  bool damaged_left = false;
};

// The file of this cycle, as it was opened.
struct open_file {
  std::string name;  // as opened: the header shows it
  int handle = -1;   // a host file handle, -1 when none is open
  int64_t size = 0;
  // Opened for reading only: EDIT mode is refused.
  int read_only = 0;
  // Data piped in, kept in a file of Morva's own: the name is no file's.
  bool piped = false;
  // The journal of its writes while it is open for update (none for a
  // read-only one), or why it could not be had.
  std::shared_ptr<journal_session> journal;
  std::string journal_refusal;
  // Its bookmarks: they go where the file goes (a comparison's switch of
  // files swaps them with it).
  file_bookmarks bookmarks;
  // The structure template its fields are read by (tools/field_pane), if
  // one was picked or chosen.
  std::shared_ptr<template_session> templates;
};

// The window of bytes read from the file, with what was typed over it.
struct file_window {
  int64_t offset;  // the file offset of bytes[0]
  // view.display_lines whole lines of the widest display width:
  // window_size(s) bytes, and a 1 where a typed byte waits to be saved
  // (only these are ever written). The screen shows them; it keeps no
  // copy of its own.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> pending;
  // A 1 where a byte was typed since the window was read: it shows bright,
  // saved or not, until the window is read again.
  std::vector<uint8_t> typed;
  // Every byte typed since the window was loaded, oldest first.
  std::vector<window_edit> history;
  int modified;  // a typed byte is pending
};

// How the window is shown: the byte area's size, the display width, the
// sideways scroll and the cursor, all in bytes; the cells they take on the
// screen are worked out from them (core/file_window.h).
struct view_state {
  // From the screen's size: 19 lines of 78 visible bytes on 80 x 25; more of
  // both on a larger terminal.
  int display_lines;
  int visible_width;
  int display_width;
  int64_t cursor;  // the file offset of the byte under the cursor
  int scroll_col;  // bytes of each line scrolled off to the left
  // The hex view, its bytes per line (0 until it is first shown), and the
  // pane the cursor is in: like the display width, they live across files.
  bool hex;
  int hex_width;
  bool glyph_pane;
  // In the hex pane, the offset of a byte whose high half was just typed:
  // the next digit is its low half. -1 when none.
  int64_t half_typed;
  // The byte area's first row, and whether it shares the screen's rows with
  // a second file's (a comparison): then it has half of them, less the
  // line between the two.
  int area_top = byte_area_top;
  bool halved = false;
  // The other end of the selected range, a file offset (the cursor is the
  // one end); -1 when nothing is selected.
  int64_t mark;
  // The byte of the last click and its time, for a second click on it to
  // be a double-click; -1 when none counts.
  int64_t last_click;
  uint64_t last_click_ms;
};

// What lives for the run, across files: the settings (the tab step, the
// chart's place, the repetition count, byte classes), the last search and
// the searches before it, and the clipboard.
struct session_record {
  int tab_spaces;
  int chart_col;
  int chart_row;
  int chart_top_code;
  int repeat_setting;
  // The last search's bytes, which Alt-A and Alt-B repeat in later files.
  uint8_t search_bytes[max_search_length];
  // The bits of each that do not count (a hex search's ?? and nibble
  // wildcards): 0 for an exact byte.
  uint8_t search_masks[max_search_length];
  int search_length;
  int search_ignore_case;
  // 1 when the last search was for hex bytes: they match exactly.
  int search_exact;
  // How a text search's characters are looked for: as their bytes, or as
  // UTF-16 code units, little- or big-endian.
  enum class text_form { bytes, utf16le, utf16be } search_form;
  // The searches taken in this run, the latest last, for Up and Down in
  // the search fields.
  struct search_memory {
    std::vector<uint8_t> bytes, masks;
    bool hex;
  };
  std::vector<search_memory> search_history;
  // Bytes take the colour of their class.
  bool classes;
  // Every file of the run is opened for reading only (the command line's -r).
  bool read_only_run;
  // Morva's own clipboard: the bytes copied last, for every file of the run.
  std::vector<uint8_t> clipboard;
  // The structure template the command line named (-t), and the folders
  // templates are looked for in: the user's, then the installed ones.
  std::string template_name;
  std::vector<std::string> template_folders;
};

// What belongs to the open file alone, and goes when another is opened:
// the search's range and its count, and the file it is compared with.
struct file_marks {
  // Where the searches look while a range marked at a search's start
  // stands in for the file: [first, end); off, the whole file. The range
  // is then unmarked (a move would change it) and the frame's edge shows
  // the scope instead. A search started with no range marked ends it, as
  // does another file.
  struct search_scope {
    bool on = false;
    int64_t first = 0, end = 0;
    // Just taken: the next search starts at its start (at its end, back).
    bool fresh = false;
  } scope;
  // The last search's matches counted (Alt-N) in the open file, from
  // `first` up to `end` (the file, or the range marked then): while it
  // stands they are marked in the window, and Alt-A and Alt-B say which
  // match they found. A new search, another file or a write ends it.
  struct match_count {
    bool counted = false;
    int64_t first = 0, end = 0;
    int64_t matches = 0;
    // Where the count stood after each block read: the offset the next
    // match could start at, and the matches before it (a match starts
    // where the one before it ended, as Alt-A finds them).
    std::vector<std::pair<int64_t, int64_t>> steps;
  } count;
  // While this file is compared, the other file's handle: no write of the
  // editor's may replace that file either. -1 otherwise.
  int compared_handle = -1;
  // While the field pane is shown, the fields of its level that the window
  // shows: [first, end) in the file, shade 0 or 1 in turn, 2 for the field
  // at the pane's cursor.
  struct field_span {
    int64_t first, end;
    uint8_t shade;
  };
  std::vector<field_span> fields;
  // How many times the file's bytes were written in this cycle: what was
  // read of them before (the template's tree) is read again.
  uint64_t changes = 0;
};

// The editor's records: the open file and its marks, its window of bytes,
// the view, and the run's session.
struct editor_state_t {
  open_file file;
  file_marks marks;
  file_window window;
  view_state view;
  session_record session;
  int edit_mode;
};

// The file's bytes change: what was counted in them no longer holds.
inline void file_changing(editor_state_t& s) {
  s.marks.count = {};
  ++s.marks.changes;
}
// Another file is the cursor's (opened, or the other of a comparison): the
// search's range and count were the one before's.
inline void marks_of_another_file(editor_state_t& s) {
  s.marks.count = {};
  s.marks.scope = {};
}

// The window's size in bytes: display_lines lines of up to 500 bytes.
inline int window_size(const editor_state_t& s) {
  return s.view.display_lines * max_display_width;
}
// The bytes a line holds in the view shown: the display width, or the hex
// view's own width.
inline int line_bytes(const editor_state_t& s) {
  const view_state& v = s.view;
  return v.hex ? v.hex_width : v.display_width;
}
// The bytes of a line the byte area shows at once: all of a hex line.
inline int visible_bytes(const editor_state_t& s) {
  const view_state& v = s.view;
  return v.hex ? v.hex_width : v.visible_width;
}
// The byte area's lines and visible bytes for the screen's size now.
int lines_for_screen(const editor_state_t& s);
int visible_width_for_screen();
// The display width a run starts with: as many bytes as the terminal shows.
int start_display_width();

// The start values of the record, the byte area sized for the screen as it
// is.
void set_defaults(editor_state_t& s);
// What each file cycle starts from: the window at 0, VIEW mode, nothing
// modified, the cursor on the first byte.
void start_file_cycle(editor_state_t& s);

}  // namespace morva
