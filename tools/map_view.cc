/*
 * Shows the file, or a part of it, as a screen of cells, each drawn by what its slice of bytes
 * holds, and lets the user move over them, narrow to a slice, widen again or send the editor
 * there. map_command puts up a map_view, which keeps a stack of levels whose last is the one
 * shown. Narrowing only adds a level; refresh starts the reading of one not read yet. That reading
 * samples for a short while on the spot and hands the rest to map_scanning, a mode on top that
 * works on the same map_reading and redraws the map beneath it.
 */
#include "tools/map_view.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/map_reading.h"

namespace morva {

namespace {

// The code page's glyphs: denser as the bytes hold more, so that the map
// reads without colour.
constexpr uint8_t glyph_zeros = 0xFA;       // middle dot
constexpr uint8_t glyph_text = 0xF0;        // three bars, as lines of text
constexpr uint8_t glyph_structured = 0xB0;  // light shade
constexpr uint8_t glyph_mixed = 0xB1;       // medium shade
constexpr uint8_t glyph_packed = 0xDB;      // full block
constexpr uint8_t glyph_unread = '?';
constexpr uint8_t glyph_match = 0x04;     // diamond
constexpr uint8_t glyph_differs = 0xEB;   // delta
constexpr uint8_t glyph_bookmark = 0x14;  // pilcrow

constexpr uint8_t frame_bottom = 0xCD;  // the frame's double line
constexpr uint8_t rule_line = 0xC4;     // the rule under the header

// What else lies in a slice, a bit each.
constexpr uint8_t mark_match = 1;
constexpr uint8_t mark_differs = 2;
constexpr uint8_t mark_bookmark = 4;

constexpr key_code key_narrow = '+';
constexpr key_code key_widen = '-';

// A slice's class in its colour, dim while it rests on a sample and bright
// once every byte is counted; on a screen without colour, normal and bright.
uint8_t class_attr(const slice_summary& s, bool unread) {
  // A failed read outranks whatever was learnt of the slice before, so it counts as unknown here.
  const bool known = !unread && s.certainty != slice_certainty::unknown;
  const bool exact = known && s.certainty == slice_certainty::exact;
  if (!colours.colour) return exact ? colours.bright : colours.normal;
  if (!known) return 0x08;
  // Zeros dark grey, text green, structured cyan, packed red, mixed brown.
  static const uint8_t dim[] = {0x08, 0x02, 0x03, 0x04, 0x06};
  // Indexed by the class's numeric value, so the table must keep the order of slice_class.
  const uint8_t c = dim[static_cast<int>(s.kind)];
  if (!exact) return c;
  // The bright bit turns green 02 into 0A. Dark grey already has that bit, so zeros go to 07 to
  // look different once exact.
  return c == 0x08 ? 0x07 : static_cast<uint8_t>(c | 0x08);
}

// The window the editor shows: blue under the glyph, underlined without
// colour.
uint8_t window_attr_of(uint8_t attr) {
  if (!colours.colour) return (attr & 0x08) != 0 ? 0x09 : 0x01;
  // Keeps the foreground and puts blue behind it, 0A becoming 1A. A blue foreground would vanish
  // there, so it turns white.
  return static_cast<uint8_t>((attr & 0x0F) == 0x01 ? 0x1F : (attr & 0x0F) | 0x10);
}

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 159 characters, what the buffer holds besides its closing zero.
std::string text(const char* format, ...) {
  char out[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

// map_scanning needs the name for its reference; its bodies stand after map_view, where draw_map
// is known.
class map_view;

// The rest of the sample and the exact scan, with the map drawn beneath its
// progress; Esc keeps what is known.
class map_scanning : public work_mode {
 public:
  // Both references are borrowed from the map_view that starts the scan, which has to keep its
  // reading_ until this mode has ended.
  map_scanning(map_view& view, map_reading& reading, int64_t bytes)
      : view_(view), reading_(reading), bytes_(bytes) {}
  void show_progress() override {
    if (!reading_.sampled()) {
      status_line("Map: taking samples, Esc keeps what is known");
    } else {
      status_line(text("Map: %" PRId64 " of %" PRId64 " bytes counted, Esc keeps what is known",
                       reading_.bytes_counted(), bytes_)
                      .c_str());
    }
  }

 private:
  bool step() override;
  void draw_under() override;
  map_view& view_;
  map_reading& reading_;
  int64_t bytes_;
};

// The map over the byte area, its legend on the frame's bottom edge, the
// cursor's slice told on the status line.
class map_view : public mode {
 public:
  // The file must hold at least one byte, or the clamp's upper bound falls below its lower one;
  // map_command turns an empty file away first.
  map_view(editor_state_t& s, map_marks marks) : s_(s), marks_(std::move(marks)) {
    levels_.push_back(std::make_unique<map_level>(0, s.file.size, cells_now()));
    const int64_t at = std::clamp<int64_t>(cursor_offset(s), 0, s.file.size - 1);
    levels_.back()->cursor = levels_.back()->map.slices().slice_of(at);
  }

  // Where Enter sends the editor's cursor; -1 after Esc.
  int64_t go_to = -1;

  void draw() override {
    // Drawn first because it fills in the level's marks, which slice_text then names.
    draw_map();
    status_line(message_.empty() ? slice_text().c_str() : message_.c_str());
  }

  void refresh() override {
    map_level* level = levels_.back().get();
    if (level->cells != cells_now()) {
      // A new size: the range cut again for the cells it has now.
      const int64_t at = level->map.slices().start_of(level->cursor);
      auto again = std::make_unique<map_level>(level->map.slices().first(),
                                               level->map.slices().end(), cells_now());
      // The place is carried over as a file offset, since a slice's number means another range
      // after the new cut.
      again->cursor = again->map.slices().slice_of(at);
      // What was read of the old cut goes with it. The new level has read false, so it is read
      // afresh below.
      levels_.back() = std::move(again);
      level = levels_.back().get();
    }
    if (!level->read) start_reading(*level);
  }

  void take_key(key_code k) override {
    // Cleared before the switch, so that narrow and widen can leave a new message for the next
    // draw.
    message_.clear();
    map_level& level = *levels_.back();
    const int64_t count = level.map.count();
    const int64_t width = std::max<int64_t>(visible_width_for_screen(), 1);
    // A reference into the level shown. widen destroys that level, so neither c nor level may be
    // used once it has returned.
    int64_t& c = level.cursor;
    switch (k) {
      case key_left:
        c = std::max<int64_t>(c - 1, 0);
        break;
      case key_right:
        c = std::min(c + 1, count - 1);
        break;
      case key_up:
        if (c >= width) c -= width;
        break;
      case key_down:
        if (c + width < count) c += width;
        break;
      case key_pgup:
        c %= width;
        break;
      case key_pgdn:
        // The last row, same column, or the row above when the last is too short for it. With 80
        // columns and 1000 slices, column 50 first gives 1010, then 930.
        c = c % width + (count - 1) / width * width;
        if (c > count - 1) c -= width;
        break;
      case key_home:
        c = 0;
        break;
      case key_end:
        c = count - 1;
        break;
      case key_narrow:
        narrow();
        break;
      case key_widen:
        widen();
        break;
      case key_enter:
        go_to = level.map.slices().start_of(c);
        finish();
        break;
      case key_esc:
        finish();
        break;
      default:
        refuse_key();
    }
  }

  // The map, its title on the rule under the header and its legend on the
  // frame's bottom edge.
  void draw_map() {
    map_level& level = *levels_.back();
    const file_map& map = level.map;
    const int width = visible_width_for_screen();
    // The legend is drawn on key_bar_row, so the map has to end above it.
    const int lines = std::min<int>(lines_for_screen(s_), key_bar_row() - area_top(s_));
    mark_level(level);
    const auto [shown_first, shown_end] = window_shown();
    std::vector<uint8_t> row(static_cast<size_t>(width) * 2);
    for (int line = 0; line < lines; ++line) {
      for (int x = 0; x < width; ++x) {
        const int64_t i = static_cast<int64_t>(line) * width + x;
        uint8_t glyph = ' ', attr = colours.normal;
        if (i < map.count() && i < level.cells) {
          const size_t at = static_cast<size_t>(i);
          const bool unread = level.unread[at] != 0;
          glyph = look_of(map.at(i), unread).glyph;
          attr = class_attr(map.at(i), unread);
          const uint8_t marks = level.marks[at];
          // Both ranges leave out their end, so touching is not overlapping: a slice from 100 up
          // to 200 is outside a window that starts at 200.
          if (map.slices().end_of(i) > shown_first && map.slices().start_of(i) < shown_end) {
            attr = window_attr_of(attr);
          }
          // A cell has room for one glyph, so only the strongest mark shows: bookmark over
          // difference over match, and each of them over the class. The cursor changes the colour
          // alone, leaving the glyph to be read.
          if (marks & mark_bookmark) {
            glyph = glyph_bookmark;
            attr = colours.colour ? 0x5F : colours.bright;
          } else if (marks & mark_differs) {
            glyph = glyph_differs;
            attr = colours.colour ? 0x4F : colours.bright;
          } else if (marks & mark_match) {
            glyph = glyph_match;
            attr = match_attr_of();
          }
          if (i == level.cursor) attr = colours.highlight;
        }
        // Each cell is two bytes in the row, the glyph and then its attribute.
        row[static_cast<size_t>(x) * 2] = glyph;
        row[static_cast<size_t>(x) * 2 + 1] = attr;
      }
      copy_to_screen(byte_area_left, area_top(s_) + line, width, 1, row.data());
    }
    draw_title(level);
    draw_legend(level);
  }

 private:
  int64_t cells_now() const {
    return static_cast<int64_t>(lines_for_screen(s_)) * visible_width_for_screen();
  }

  static uint8_t match_attr_of() { return colours.colour ? 0x60 : 0x01; }

  // The bytes the editor's window shows: its lines from its offset.
  std::pair<int64_t, int64_t> window_shown() const {
    const int64_t first = s_.window.offset;
    const int64_t end = first + static_cast<int64_t>(s_.view.display_lines) * line_bytes(s_);
    return {first, std::min(end, s_.file.size)};
  }

  // What lies in each slice besides its bytes, found once a level: the
  // count's matches as far as its steps tell (the matches counted in each
  // block read, each starting in its block), the differences, the
  // bookmarks.
  void mark_level(map_level& level) {
    if (level.marked) return;
    // Not renewed for this level afterwards; narrowing or a new screen size makes another level,
    // which starts unmarked.
    level.marked = true;
    const map_slices& slices = level.map.slices();
    level.marks.assign(static_cast<size_t>(slices.count()), 0);
    const auto mark = [&](int64_t from, int64_t to, uint8_t bit) {
      from = std::max(from, slices.first());
      to = std::min(to, slices.end());
      if (from >= to) return;
      // The byte at `to` is left out, hence to - 1: with 100-byte slices from 0, the range from
      // 150 up to 300 marks slices 1 and 2, not 3.
      for (int64_t i = slices.slice_of(from); i <= slices.slice_of(to - 1); ++i) {
        level.marks[static_cast<size_t>(i)] |= bit;
      }
    };
    const auto& count = s_.marks.count;
    if (count.counted && count.matches > 0) {
      // Each step holds an offset and the matches counted before it, so a block's own matches are
      // the difference to the next step, or to the total for the last. Steps (0, 0), (65536, 3),
      // (131072, 3) with 5 matches mark the first and the last block. Where in a block the matches
      // lie is not told, so every slice it touches is marked.
      for (size_t i = 0; i < count.steps.size(); ++i) {
        const bool last = i + 1 == count.steps.size();
        const int64_t after = last ? count.matches : count.steps[i + 1].second;
        if (after == count.steps[i].second) continue;
        mark(count.steps[i].first, last ? count.end : count.steps[i + 1].first, mark_match);
      }
    }
    // A bookmark outside the level's range is clipped to nothing by mark.
    for (const int64_t b : marks_.bookmarks) mark(b, b + 1, mark_bookmark);
    if (marks_.differs) {
      for (int64_t i = 0; i < slices.count(); ++i) {
        if (marks_.differs(slices.start_of(i), slices.end_of(i))) {
          level.marks[static_cast<size_t>(i)] |= mark_differs;
        }
      }
    }
  }

  void draw_title(const map_level& level) {
    const map_slices& slices = level.map.slices();
    const int64_t bytes = slices.end() - slices.first();
    // The title counts on slices that differ by one byte at most: 1000 bytes in 300 slices read as
    // 3-4 bytes a cell.
    const int64_t least = bytes / std::max<int64_t>(slices.count(), 1);
    const bool even = slices.count() == 0 || bytes % slices.count() == 0;
    std::string per =
        even ? text("%" PRId64, least) : text("%" PRId64 "-%" PRId64, least, least + 1);
    per += least == 1 && even ? " byte a cell" : " bytes a cell";
    std::string title =
        text(" Map of %" PRId64 "-%" PRId64 ", %s", slices.first(), slices.end() - 1, per.c_str());
    if (levels_.size() > 1) title += text(", narrowed %zu", levels_.size() - 1);
    title += ' ';
    const int room = screen_cols - 4;
    if (static_cast<int>(title.size()) > room) title.resize(static_cast<size_t>(room));
    std::vector<char> rule(static_cast<size_t>(screen_cols) - 1);
    // The whole rule is drawn before the title, so that a shorter title leaves nothing of a longer
    // one beside it.
    put_text(2, area_top(s_) - 1, colours.normal,
             repeat_text(std::string(1, static_cast<char>(rule_line)).c_str(), rule.data(),
                         screen_cols - 2));
    put_text(1 + (screen_cols - static_cast<int>(title.size())) / 2, area_top(s_) - 1,
             colours.highlight, title.c_str());
  }

  // The classes, the marks the map holds, and the keys, each glyph in the
  // colour it has on the map, as many as the edge has room for.
  void draw_legend(const map_level& level) {
    struct item {
      uint8_t glyph;
      uint8_t attr;
      const char* label;
    };
    // A made-up summary, marked exact so that the legend shows the colours of counted slices; the
    // lambda below changes only its class.
    slice_summary s;
    s.certainty = slice_certainty::exact;
    const auto of = [&s](slice_class k) {
      s.kind = k;
      return class_attr(s, false);
    };
    std::vector<item> items = {
        {glyph_zeros, of(slice_class::zeros_or_hole), "zeros"},
        {glyph_text, of(slice_class::text), "text"},
        {glyph_structured, of(slice_class::structured), "structured"},
        {glyph_mixed, of(slice_class::mixed), "mixed"},
        {glyph_packed, of(slice_class::compressed), "packed"},
        {glyph_unread, class_attr(s, true), "unread"},
    };
    // Relies on mark_level having run, which draw_map sees to before it calls here.
    const auto has = [&level](uint8_t bit) {
      return std::any_of(level.marks.begin(), level.marks.end(),
                         [bit](uint8_t m) { return (m & bit) != 0; });
    };
    if (has(mark_match)) items.push_back({glyph_match, match_attr_of(), "match"});
    // On a colour screen this attribute and the bookmark's below repeat the ones in draw_map, and
    // must change with them.
    if (has(mark_differs))
      items.push_back(
          {glyph_differs, static_cast<uint8_t>(colours.colour ? 0x4F : 0x0F), "differs"});
    if (has(mark_bookmark))
      items.push_back({glyph_bookmark, static_cast<uint8_t>(colours.colour ? 0x5F : 0x0F), "mark"});
    const int row = key_bar_row();
    std::vector<uint8_t> edge(static_cast<size_t>(screen_cols) * 2);
    for (int x = 0; x < screen_cols; ++x) {
      edge[static_cast<size_t>(x) * 2] = frame_bottom;
      edge[static_cast<size_t>(x) * 2 + 1] = colours.normal;
    }
    edge[0] = 0xC8;  // the corners
    edge[static_cast<size_t>(screen_cols - 1) * 2] = 0xBC;
    int x = 2;
    // Writes a space, the glyph in its colour and the label in the edge's own colour, then moves x
    // past them: "zeros" put at 2 has its glyph at 3 and its letters at 4 to 8, and leaves x at 9.
    const auto put = [&edge, &x](uint8_t glyph, uint8_t attr, const std::string& label) {
      edge[static_cast<size_t>(x) * 2] = ' ';
      edge[static_cast<size_t>(x + 1) * 2] = glyph;
      edge[static_cast<size_t>(x + 1) * 2 + 1] = attr;
      for (size_t k = 0; k < label.size(); ++k) {
        edge[static_cast<size_t>(x + 2 + static_cast<int>(k)) * 2] = static_cast<uint8_t>(label[k]);
      }
      x += static_cast<int>(label.size()) + 2;
    };
    // More bytes than slices means that some slice holds more than one byte, so there is still
    // something to narrow to.
    const bool narrows = level.map.slices().end() - level.map.slices().first() > level.map.count();
    const bool widens = levels_.size() > 1;
    const std::string keys = narrows && widens ? " +/- narrow/widen "
                             : narrows         ? " + narrows "
                             : widens          ? " - widens "
                                               : "";
    const int keys_room = static_cast<int>(keys.size()) + 1;
    for (const item& i : items) {
      // Stops at the first label that does not fit instead of trying shorter ones, so the order of
      // items is their priority. At 80 columns with only "+ narrows" shown, 12 cells are kept for
      // the keys, and x plus the label's length plus 3 may reach 67.
      if (x + 2 + static_cast<int>(std::strlen(i.label)) + 1 > screen_cols - 1 - keys_room) break;
      put(i.glyph, i.attr, i.label);
    }
    if (x + 1 < screen_cols) edge[static_cast<size_t>(x) * 2] = ' ';
    const int keys_at = screen_cols - 1 - static_cast<int>(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      edge[static_cast<size_t>(keys_at + static_cast<int>(k)) * 2] = static_cast<uint8_t>(keys[k]);
    }
    copy_to_screen(1, row, screen_cols, 1, edge.data());
  }

  // The cursor's slice: its offsets, its entropy and its class, and how
  // sure that is.
  std::string slice_text() const {
    const map_level& level = *levels_.back();
    const int64_t i = level.cursor;
    const map_slices& slices = level.map.slices();
    const slice_summary& sum = level.map.at(i);
    const bool unread = level.unread[static_cast<size_t>(i)] != 0;
    // Here last is the slice's final byte, not the end after it, so the count of bytes adds 1
    // back.
    const int64_t first = slices.start_of(i), last = slices.end_of(i) - 1;
    std::string where = first == last ? text("Offset %" PRId64, first)
                                      : text("%" PRId64 "-%" PRId64 " (%" PRId64 " bytes)", first,
                                             last, last - first + 1);
    std::string what;
    // Asked first, since a slice may have been sampled before its read failed.
    if (unread) {
      what = level.shorter ? "not read: the file is shorter now" : "not read: the read failed";
    } else if (sum.certainty == slice_certainty::unknown) {
      what = "not read yet";
    } else {
      what = text("%.2f bits a byte, %s, %s", sum.entropy, look_of(sum, false).name,
                  sum.certainty == slice_certainty::exact ? "exact" : "estimated");
    }
    std::string line = where + ": " + what;
    // The marks are empty until the level has been drawn once.
    const uint8_t marks = level.marks.empty() ? 0 : level.marks[static_cast<size_t>(i)];
    if (marks & mark_bookmark) line += ", bookmark";
    if (marks & mark_differs) line += ", differs";
    if (marks & mark_match) line += ", match";
    return line;
  }

  void narrow() {
    map_level& level = *levels_.back();
    const map_slices& slices = level.map.slices();
    const int64_t first = slices.start_of(level.cursor), end = slices.end_of(level.cursor);
    if (end - first <= 1) {
      message_ =
          levels_.size() > 1 ? "One byte a cell already: - widens" : "One byte a cell already";
      refuse_key();
      return;
    }
    // The new level has read false, so refresh starts its reading. Its cursor is at slice 0, the
    // first byte of the slice narrowed to.
    levels_.push_back(std::make_unique<map_level>(first, end, cells_now()));
  }

  void widen() {
    if (levels_.size() == 1) {
      message_ = "The whole file is shown: + narrows";
      refuse_key();
      return;
    }
    // The level beneath kept its map, marks and cursor, so it comes back on the slice it was
    // narrowed at, and is read again only if the screen's size has changed.
    levels_.pop_back();
  }

  void start_reading(map_level& level) {
    // Set before the reading starts, so that refresh does not begin it again after Esc.
    level.read = true;
    // A member and not a local, because map_scanning goes on using it after this method returns.
    reading_ = std::make_unique<map_reading>(s_.file.handle, level);
    // The first picture within a moment, whatever the file's size; the
    // rest as work.
    const uint64_t start = host().clock_ms();
    // The clock is looked at between steps, so one slow step can run over the time.
    while (!reading_->sampled() && host().clock_ms() - start < map_sample_ms) {
      reading_->sample_step();
    }
    // When the samples have left every slice exact there is nothing to count. A slice whose read
    // failed is taken as done, as it is not read again.
    bool all_exact = true;
    for (int64_t i = 0; i < level.map.count() && all_exact; ++i) {
      all_exact = level.map.at(i).certainty == slice_certainty::exact ||
                  level.unread[static_cast<size_t>(i)] != 0;
    }
    if (reading_->sampled() && (all_exact || level.shorter)) {
      reading_.reset();
      return;
    }
    auto work = std::make_unique<map_scanning>(
        *this, *reading_, level.map.slices().end() - level.map.slices().first());
    // Kept because work is moved into push_mode, and the callback has to ask the mode how it
    // ended.
    map_scanning* up = work.get();
    // When the scan ends, the mode is asked first and the reading it refers to is let go after
    // that. level is held by reference, so it has to stay in levels_ until then.
    push_mode(std::move(work), mode_screen::over, [this, up, &level] {
      level.stopped = up->stopped();
      reading_.reset();
      if (level.stopped) message_ = "Stopped: the slices not counted are drawn from their samples";
    });
  }

  editor_state_t& s_;
  map_marks marks_;
  // The first level covers the whole file, the last is the one shown, and at least one is there.
  // They are held by pointer so that the references kept by map_reading and the scan's callback
  // stay good when the vector grows.
  std::vector<std::unique_ptr<map_level>> levels_;
  std::unique_ptr<map_reading> reading_;
  // A refusal or what ended the reading, until the next key.
  std::string message_;
  friend class map_scanning;
};

// The step that ends the sampling still returns false, so that the counting starts with the next
// one; true means the level is finished.
bool map_scanning::step() {
  if (!reading_.sampled()) {
    if (reading_.sample_step()) {
      // The first picture whole before the counting starts.
      draw();
      host().present_now();
    }
    return false;
  }
  return reading_.exact_step();
}

void map_scanning::draw_under() {
  view_.draw_map();
}

}  // namespace

// Gives both the cell's glyph and the status line's word, so that the two agree. A hole differs
// from zeros in its name alone, not in its glyph.
slice_look look_of(const slice_summary& s, bool unread) {
  if (unread || s.certainty == slice_certainty::unknown) return {glyph_unread, "unread"};
  switch (s.kind) {
    case slice_class::zeros_or_hole:
      return {glyph_zeros, s.hole ? "hole" : "zeros"};
    case slice_class::text:
      return {glyph_text, "text"};
    case slice_class::structured:
      return {glyph_structured, "structured"};
    case slice_class::compressed:
      return {glyph_packed, "packed"};
    case slice_class::mixed:
      break;
  }
  return {glyph_mixed, "mixed"};
}

intent map_command(editor_state_t& s, map_marks marks) {
  if (s.file.size == 0) {
    error_message("The file is empty: nothing to map!!");
    return {};
  }
  // Held by a shared pointer so that copying the function that makes the view does not copy the
  // marks; each view takes its own copy.
  auto shared = std::make_shared<map_marks>(std::move(marks));
  return intent::showing<map_view>([&s, shared] { return std::make_unique<map_view>(s, *shared); },
                                   [](editor_state_t&, map_view& view) -> intent {
                                     status_line("");
                                     // go_to is still -1 after Esc, while offset 0 is a real
                                     // target, hence the test for below zero.
                                     if (view.go_to < 0) return {};
                                     return intent::going_to(view.go_to);
                                   });
}

}  // namespace morva
