/*
 * Puts back or repeats the run's writes from the open file's journal, lists them, and turns the
 * bytes they changed into hex dump text. Taking back and writing again share one path: settle
 * typed bytes, ask, run the journal, then reload the window. The list works on a copy of the
 * writes, and what it was closed with decides whether the cursor moves or a patch is begun. The
 * patch knows its full size before any text exists, then makes its lines in order as the new file
 * dialog asks for them.
 */
#include "editor/write_history.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "core/file_window.h"
#include "core/journaled.h"
#include "editor/range_commands.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/list_keys.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char nothing_to_take_back[] = "No write of this run to take back!!";
constexpr char nothing_to_write_again[] = "No write taken back to write again!!";
constexpr char no_writes[] = "No write of this run to this file!!";

// The time of day of a journal's write, as the clock here tells it.
std::string time_of_day(int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // The dashes stay when localtime_r cannot convert the seconds, so a row or a question still has
  // a time column.
  char text[16] = "--:--:--";
  if (localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string bytes_text(int64_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The run's writes, none when the file has no journal (read-only, piped, or
// refused: nothing was written then either).
const std::vector<journal_write>* writes_of(const editor_state_t& s, bool taken_back) {
  if (!s.file.journal) return nullptr;
  return taken_back ? &s.file.journal->taken_back() : &s.file.journal->writes();
}

// The question's text lives until it is answered.
char question[96];

// What a take back or a write again did to the file shows: the window is
// read again and what was counted in the old bytes is gone. Said when done.
void after_write_back(editor_state_t& s, bool done, const std::string& said) {
  // The reload happens even when done is false; only the message depends on it.
  file_changing(s);
  load_window(s);
  if (done) notice_message(said.c_str());
}

// F11 and F12: settled typed bytes first (the file must hold what the
// write left), then the question naming the write.
intent write_back_command(editor_state_t& s, bool again) {
  if (!s.file.journal) {
    error_message(again ? nothing_to_write_again : nothing_to_take_back);
    return {};
  }
  // The writes are fetched once the settling is over, not before, so the question names the write
  // that is last at that moment. The list may be empty by then or from the start, hence the second
  // test.
  return intent::settling_then([again](editor_state_t& t) -> intent {
    const std::vector<journal_write>* writes = writes_of(t, again);
    if (writes == nullptr || writes->empty()) {
      error_message(again ? nothing_to_write_again : nothing_to_take_back);
      return {};
    }
    const journal_write& w = writes->back();
    // Count and time are made into strings here and captured by copy: the answer comes later, and
    // w refers into the journal's own vector, which the write back may change.
    const std::string count = bytes_text(w.contents.bytes());
    const std::string when = time_of_day(w.contents.time);
    std::snprintf(question, sizeof question,
                  again ? "Write again %s put back at %s? Y/N" : "Put back %s written at %s? Y/N",
                  count.c_str(), when.c_str());
    return intent::asking(
        question,
        [again, count, when](editor_state_t& u, letter_answer a) -> intent {
          if (!a.yes()) return {};
          if (again) {
            // The journal's call is an argument, so it has finished before after_write_back loads
            // the window, which then shows the new bytes.
            after_write_back(u, journaled_redo(u), "Wrote again " + count + " put back at " + when);
          } else {
            after_write_back(u, journaled_take_back(u),
                             "Put back " + count + " written at " + when);
          }
          return {};
        },
        "YN");
  });
}

// Where a write's first region starts, which Enter in the list goes to.
int64_t first_offset(const journal_write& w) {
  // The records need not be in order: those at 500 and 120 give 120. INT64_MAX left over means the
  // write has no records, and the answer is then 0.
  int64_t first = INT64_MAX;
  for (const journal_record& r : w.contents.records) first = std::min(first, r.offset);
  return first == INT64_MAX ? 0 : first;
}

// Alt-J's list: a row for each write of the run still in the file, oldest
// first.
class writes_list : public mode {
 public:
  explicit writes_list(std::vector<journal_write> writes, size_t taken_back)
      : writes_(std::move(writes)), taken_back_(taken_back) {
    // The newest write is picked first. An empty list would make this -1, an index draw and
    // take_key cannot use, so writes_command opens the list only when there are writes.
    picked_ = static_cast<int>(writes_.size()) - 1;
  }

  void draw() override {
    const int dx = popup_dx(), dy = popup_dy();
    const int shown = rows_shown();
    // Beyond the writes: the frame's two rows, the headings and a blank row above the bottom edge.
    const int height = shown + 4;
    draw_window(left + dx, top + dy, width, height, 2, "NR", " Writes of This Run ",
                colours.normal);
    put_text(left + 2 + dx, top + 1 + dy, colours.bright,
             "Time      What wrote it      Places           Bytes");
    // Scrolls just enough to keep the picked row in sight: with 10 rows shown, row 29 picked and
    // first_ at 0, the bounds are 20 and 29, so first_ becomes 20. As rows_shown() is at least 1,
    // the lower bound never passes the upper one, which std::clamp requires.
    first_ = std::clamp(first_, std::max(picked_ - shown + 1, 0), picked_);
    for (int i = 0; i < shown && first_ + i < count(); ++i) {
      const journal_write& w = writes_[static_cast<size_t>(first_ + i)];
      const uint8_t attr = first_ + i == picked_ ? colours.highlight : colours.normal;
      char row[80];
      std::snprintf(row, sizeof row, "%-8s  %-17.17s %7zu %15" PRId64,
                    time_of_day(w.contents.time).c_str(), shown_text(w.contents.label).c_str(),
                    w.contents.records.size(), w.contents.bytes());
      fill_area(attr, left + 1 + dx, top + 2 + i + dy, width - 2, 1);
      put_text(left + 2 + dx, top + 2 + i + dy, attr, row);
    }
    const std::string keys = taken_back_ == 0 ? " Enter - Go to  P - Patch  Esc - Exit "
                                              : " Enter - Go to  P - Patch  Esc - Exit  (" +
                                                    std::to_string(taken_back_) + " taken back) ";
    put_text(left + (width - static_cast<int>(keys.size())) / 2 + dx, top + height - 1 + dy,
             colours.highlight, keys.c_str());
  }

  void take_key(key_code k) override {
    if (const std::optional<int> to = list_move(k, picked_, count(), rows_shown())) {
      picked_ = *to;
      redraw();
    } else if (k == key_enter) {
      go_to = first_offset(writes_[static_cast<size_t>(picked_)]);
      finish();
    } else if (k == 'p' || k == 'P') {
      patch = true;
      finish();
    } else if (k == key_esc) {
      finish();
    } else {
      refuse_key();
    }
  }

  void resized() override { redraw(); }

  // How the list was closed, set before finish() and read by writes_command afterwards. Neither is
  // set on Esc, and then nothing follows.
  std::optional<int64_t> go_to;
  bool patch = false;

 private:
  static constexpr int left = 9, top = 5, width = 62;
  int count() const { return static_cast<int>(writes_.size()); }
  // As many rows as the writes, as the screen has room for.
  int rows_shown() const {
    // The screen's room counts as at least one row, and the room on a screen of fixed_rows is
    // taken when that is larger. The number of writes caps the result.
    const int room = std::max(screen_rows - top - popup_dy() - 6, 1);
    return std::min(count(), std::max(room, fixed_rows - top - 6));
  }

  std::vector<journal_write> writes_;
  size_t taken_back_;
  int picked_ = 0;
  int first_ = 0;
};

}  // namespace

intent take_back_command(editor_state_t& s) {
  return write_back_command(s, false);
}

intent write_again_command(editor_state_t& s) {
  return write_back_command(s, true);
}

// Sorts the records' ranges by start and sweeps once, so each needs comparing only with the last
// joined one. Records at [16, 32), [0, 16) and [40, 44) give [0, 32) and [40, 44).
std::vector<std::pair<int64_t, int64_t>> changed_stretches(const std::vector<journal_write>& w) {
  std::vector<std::pair<int64_t, int64_t>> all;
  for (const journal_write& write : w) {
    for (const journal_record& r : write.contents.records) {
      // A record of no length would leave an empty stretch.
      if (r.length > 0) all.emplace_back(r.offset, r.offset + r.length);
    }
  }
  std::sort(all.begin(), all.end());
  std::vector<std::pair<int64_t, int64_t>> joined;
  for (const auto& r : all) {
    if (!joined.empty() && r.first <= joined.back().second) {
      // The larger end is kept because a range may lie inside the one before: [10, 20) after [0,
      // 100) must not shorten it to 20.
      joined.back().second = std::max(joined.back().second, r.second);
    } else {
      joined.push_back(r);
    }
  }
  return joined;
}

namespace {

constexpr int line_bytes_most = 16;
// "00000000: " before the hex pairs, in groups of two bytes; two blanks
// before the characters.
constexpr int hex_columns = 39;

// Must count as the %08 format in line() prints: at least 8 digits, more when needed, so
// 0x100000000 takes 9. Stopping at 16 also keeps the shift below the 64 bits of the value.
int offset_digits(int64_t offset) {
  int digits = 8;
  while (digits < 16 && (static_cast<uint64_t>(offset) >> (4 * digits)) != 0) ++digits;
  return digits;
}

}  // namespace

// Must equal the length of what line() makes, since size_ is summed from it before any line
// exists. A full line at offset 0 takes 8 + 2 + 39 + 2 + 16 + 1 = 68 characters; 39 is 32 digits
// and the 7 blanks between 8 groups.
int64_t xxd_patch::line_size(int64_t offset, int n) {
  return offset_digits(offset) + 2 + hex_columns + 2 + n + 1;
}

std::string xxd_patch::line(int64_t offset, const uint8_t* bytes, int n) {
  char text[96];
  int at = std::snprintf(text, sizeof text, "%08" PRIx64 ": ", static_cast<uint64_t>(offset));
  // The padding below is measured from here, not from a fixed column, because offsets of more than
  // 8 digits push the hex pairs to the right.
  const int hex_start = at;
  for (int i = 0; i < n; ++i) {
    at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%02x", bytes[i]);
    // No blank follows the last byte; the padding fills a short line up to the characters' column.
    if (i % 2 == 1 && i + 1 < n) text[at++] = ' ';
  }
  while (at < hex_start + hex_columns + 2) text[at++] = ' ';
  for (int i = 0; i < n; ++i) {
    text[at++] = bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  text[at++] = '\n';
  return std::string(text, static_cast<size_t>(at));
}

xxd_patch::xxd_patch(std::vector<std::pair<int64_t, int64_t>> stretches, file_bytes bytes)
    : stretches_(std::move(stretches)), bytes_(std::move(bytes)) {
  for (const auto& [first, end] : stretches_) {
    // Walks the lines just as text() will cut them, without reading the file. A stretch [0, 20)
    // has lines of 16 and 4 bytes: 68 + 56 = 124 characters.
    for (int64_t at = first; at < end; at += line_bytes_most) {
      size_ += line_size(at, static_cast<int>(std::min<int64_t>(line_bytes_most, end - at)));
    }
  }
  if (!stretches_.empty()) next_ = stretches_[0].first;
}

// Text can only be asked for onwards, as what was given is dropped from made_. When a read fails,
// made_, next_ and given_ still agree, so the same request can be made again.
std::optional<std::vector<uint8_t>> xxd_patch::text(int64_t at, int64_t n) {
  if (at != given_) return std::nullopt;
  // Lines are made a block of the file's bytes at a time.
  constexpr int64_t read_most = 64 * line_bytes_most * 64;
  std::vector<uint8_t> bytes;
  while (static_cast<int64_t>(made_.size()) < n && stretch_ < stretches_.size()) {
    const int64_t end = stretches_[stretch_].second;
    // The most read at once is 65536 bytes, a multiple of 16, so only the last line of a stretch
    // can be short, as the constructor counted.
    const int64_t count = std::min(read_most, end - next_);
    bytes.resize(static_cast<size_t>(count));
    if (!bytes_(next_, bytes.data(), count)) return std::nullopt;
    for (int64_t i = 0; i < count; i += line_bytes_most) {
      const int k = static_cast<int>(std::min<int64_t>(line_bytes_most, count - i));
      made_ += line(next_ + i, bytes.data() + i, k);
    }
    next_ += count;
    // A line never spans two stretches: the next one starts a line at its own offset. After the
    // last, stretch_ equals the count and the loop ends.
    if (next_ == end && ++stretch_ < stretches_.size()) next_ = stretches_[stretch_].first;
  }
  // A block usually makes more text than was asked for; the rest waits in made_. Past the end of
  // the text the answer is shorter than n, or empty, but not nullopt.
  const size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(made_.size())));
  std::vector<uint8_t> out(made_.begin(), made_.begin() + static_cast<std::ptrdiff_t>(k));
  made_.erase(0, k);
  given_ += static_cast<int64_t>(k);
  return out;
}

intent writes_command(editor_state_t& s) {
  const std::vector<journal_write>* writes = writes_of(s, false);
  if (writes == nullptr || writes->empty()) {
    error_message(no_writes);
    return {};
  }
  // Not null here: the test above has shown that there is a journal, and both lists come from it.
  const size_t taken_back = writes_of(s, true)->size();
  std::vector<journal_write> listed = *writes;
  return intent::showing<writes_list>(
      [listed, taken_back] { return std::make_unique<writes_list>(listed, taken_back); },
      [](editor_state_t& t, writes_list& list) -> intent {
        // An offset beyond the file's end is brought back to its last byte.
        if (list.go_to) return intent::going_to(std::min(*list.go_to, t.file.size - 1));
        if (!list.patch) return {};
        const int handle = t.file.handle;
        // Shared, because the patch keeps its place in the text and std::function may be copied:
        // every copy must go on from the same place.
        auto patch = std::make_shared<xxd_patch>(changed_stretches(t.file.journal->writes()),
                                                 [handle](int64_t at, uint8_t* out, int64_t n) {
                                                   // A short or ignored read counts as a failure, so no
                                                   // line is made of bytes that were not read.
                                                   return file_read_exactly(handle, at, out, n);
                                                 });
        return new_file_dialog(" Write the Changes as a Patch ", patch->size(),
                               [patch](int64_t at, int64_t n) { return patch->text(at, n); });
      },
      mode_screen::popup);
}

}  // namespace morva
