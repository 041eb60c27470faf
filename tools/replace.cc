#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/journaled.h"
#include "core/search_pattern.h"
#include "criterr/critical.h"
#include "host/file_layer.h"
#include "input/status_line.h"
#include "tools/match_count.h"
#include "tools/search.h"
#include "tools/search_dialogs.h"
#include "tools/search_parts.h"

namespace morva {

namespace {

constexpr char replace_question[] = "Replace this match? Y/N/A (all the rest), Esc stops : ";

// A replace under way: what is looked for, what replaces it (a wildcard
// keeps the bits it covers), how many were written to the file so far, and
// where the ones answered with Y stand as typed bytes, not yet saved.
struct replace_job {
  matcher m;
  std::vector<uint8_t> bytes, masks;
  int64_t replaced = 0;
  std::vector<int64_t> typed_at;
};

uint8_t replaced_byte(const replace_job& job, int i, uint8_t old) {
  const uint8_t mask = job.masks[static_cast<size_t>(i)];
  return static_cast<uint8_t>((old & mask) | (job.bytes[static_cast<size_t>(i)] & ~mask));
}

// Once typed bytes were settled (the save question's Y wrote them, any
// other answer gave them up), the typed replacements that the file now
// holds are counted as replaced; those given up are not.
void count_settled(editor_state_t& s, replace_job& job) {
  const int64_t length = job.m.length();
  std::vector<uint8_t> held(static_cast<size_t>(length));
  for (const int64_t at : job.typed_at) {
    if (file_read_at(s.file.handle, at, held.data(), length) != length) continue;
    bool written = true;
    for (int i = 0; i < length; ++i) {
      const uint8_t kept = job.masks[static_cast<size_t>(i)];
      written = written && ((held[static_cast<size_t>(i)] ^ job.bytes[static_cast<size_t>(i)]) &
                            ~kept & 0xFF) == 0;
    }
    if (written) ++job.replaced;
  }
  job.typed_at.clear();
}

// Written, and standing typed on the screen for the save question to come.
int64_t replaced_so_far(const replace_job& job) {
  return job.replaced + static_cast<int64_t>(job.typed_at.size());
}

void say_replaced(const replace_job& job) {
  const int64_t n = replaced_so_far(job);
  char message[64];
  std::snprintf(message, sizeof message, "Replaced %" PRId64 " match%s", n, n == 1 ? "" : "es");
  notice_message(message);
}

// Every match from `at` on, each starting where the one before ends: their
// count, and their offsets while there are not too many.
int64_t matches_from(editor_state_t& s, const matcher& m, int64_t at,
                     std::vector<int64_t>* starts, bool until_full = false) {
  const int64_t length = m.length();
  const auto [low, end] = bounds_of_search(s);
  read_buffer block;
  int64_t found = 0;
  for (int64_t next = std::max(at, low); next + length <= end;) {
    const int64_t count = std::min(largest_read, end - next);
    const uint8_t* bytes = read_span(s, next, count, &block);
    const int64_t after = matches_in_block(m, bytes, next, count, &found, starts);
    if (next + count >= end) break;
    // Those past the offsets kept are found again once these are written.
    if (until_full && starts->size() >= most_kept_matches) break;
    next = after;
  }
  return found;
}

// The replacement of `n` matches that follow each other with no byte
// between, from `start` on, as the file's bytes with the replacement over
// them; empty when they cannot be read (or a failed read was let pass).
std::vector<uint8_t> replaced_run(editor_state_t& s, const replace_job& job, int64_t start,
                                  int64_t n) {
  const int64_t length = job.m.length();
  std::vector<uint8_t> bytes(static_cast<size_t>(n * length));
  if (!file_read_exactly(s.file.handle, start, bytes.data(), n * length)) return {};
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = replaced_byte(job, static_cast<int>(i % static_cast<size_t>(length)), bytes[i]);
  }
  return bytes;
}

// The replacement written over the `count` matches from `at` on, those
// kept in `starts` and then those found again past them, as one journaled
// write: up to a MiB of them a batch and a step, then finished (the file
// flushed) once. Esc stops it after the batch at hand, finished too.
class replacing : public work_mode {
 public:
  replacing(editor_state_t& s, std::shared_ptr<replace_job> job, int64_t at, int64_t count,
            std::vector<int64_t> starts)
      : s_(s), job_(std::move(job)), at_(at), count_(count), batch_(std::move(starts)) {}
  void show_progress() override {
    char message[96];
    std::snprintf(message, sizeof message,
                  "Replacing matches: %" PRId64 " of %" PRId64 ", Esc stops", done_, count_);
    status_line(message);
  }
  // -1, or the offset where a write (or the flush) failed.
  int64_t failed_at = -1;
  // The journal said why it failed, on the status line.
  bool journal_said = false;

 private:
  bool step() override {
    const int64_t length = job_->m.length();
    if (!begun_) {
      if (!begin_journaled(s_, "replace")) {
        failed_at = at_;
        journal_said = true;
        return true;
      }
      begun_ = true;
    }
    if (done_ < count_ && i_ == batch_.size() && batch_.size() >= most_kept_matches) {
      // More than were kept: the next of them, found again.
      const int64_t next = batch_.back() + length;
      batch_.clear();
      i_ = 0;
      matches_from(s_, job_->m, next, &batch_, true);
    }
    if (done_ == count_ || i_ == batch_.size()) return finished();
    // Runs of adjacent matches, up to a MiB of their bytes in all.
    std::vector<std::vector<uint8_t>> runs;
    std::vector<journal_region> regions;
    int64_t in_batch = 0, matches = 0;
    const int64_t first = batch_[i_];
    while (done_ + matches < count_ && i_ < batch_.size() && in_batch + length <= largest_read) {
      size_t n = 1;
      while (i_ + n < batch_.size() && batch_[i_ + n] == batch_[i_ + n - 1] + length &&
             in_batch + static_cast<int64_t>(n + 1) * length <= largest_read &&
             done_ + matches + static_cast<int64_t>(n) < count_) {
        ++n;
      }
      runs.push_back(replaced_run(s_, *job_, batch_[i_], static_cast<int64_t>(n)));
      if (runs.back().empty()) {
        failed_at = batch_[i_];
        return finished();
      }
      regions.push_back(
          bytes_region(batch_[i_], runs.back().data(), static_cast<int64_t>(runs.back().size())));
      in_batch += static_cast<int64_t>(n) * length;
      matches += static_cast<int64_t>(n);
      i_ += n;
    }
    // Leaving at the device-error prompt ends the program here: it says
    // where, and that the journal is left for the next start.
    set_exit_words(std::string("the replace stopped at a device error in the matches from offset ")
                       .append(std::to_string(first))
                       .append(": the next start offers the old bytes back"));
    const bool written = journal_batch(s_, regions);
    set_exit_words({});
    if (!written) {
      failed_at = first;
      journal_said = true;
      return finished();
    }
    job_->replaced += matches;
    done_ += matches;
    return false;
  }
  void stopping() override { finished(); }
  // The journaled write finished: the file flushed, the journal marked.
  bool finished() {
    if (begun_ && !finish_journaled(s_) && failed_at < 0) {
      failed_at = at_;
      journal_said = true;
    }
    begun_ = false;
    return true;
  }

  editor_state_t& s_;
  std::shared_ptr<replace_job> job_;
  int64_t at_, count_;
  std::vector<int64_t> batch_;
  size_t i_ = 0;
  int64_t done_ = 0;
  bool begun_ = false;
};

// What a replace of all ends with: the count replaced, or where it
// stopped.
intent say_how_it_ended(editor_state_t& t, const replace_job& job, const replacing& r) {
  file_changing(t);
  load_window(t);
  if (r.failed_at >= 0 && r.journal_said) {
    // Its reason stands on the status line.
  } else if (r.failed_at >= 0) {
    char message[120];
    std::snprintf(message, sizeof message,
                  "Replace stopped at offset %" PRId64 ": %" PRId64 " replaced before it!!",
                  r.failed_at, job.replaced);
    error_message(message);
  } else if (r.stopped()) {
    char message[80];
    std::snprintf(message, sizeof message, "Stopped: %" PRId64 " match%s replaced", job.replaced,
                  job.replaced == 1 ? "" : "es");
    notice_message(message);
  } else {
    say_replaced(job);
  }
  return {};
}

// The writing of all `count` matches from `at` on as work the editor shows.
intent write_all(editor_state_t& s, std::shared_ptr<replace_job> job, int64_t at, int64_t count,
                 std::shared_ptr<std::vector<int64_t>> starts) {
  return intent::showing<replacing>(
      [&s, job, at, count, starts] {
        return std::make_unique<replacing>(s, job, at, count, std::move(*starts));
      },
      [job](editor_state_t& t, replacing& r) { return say_how_it_ended(t, *job, r); });
}

// The replace at work, a state at a time, each state a method that gives
// the intent showing it; what the user or the work answers comes back to
// the state after it:
//   look_from   the next match, on the screen or (once typed bytes are
//               settled) searched for in the file;
//   at_match    the match marked, the cursor on it, and its question;
//   answered    Y types the replacement, N passes it, A goes on to
//   count_rest  every match left counted, as work;
//   counted     the count's question;
//   write_rest  all of them written, as work, and how it ended said.
class replace_run : public std::enable_shared_from_this<replace_run> {
 public:
  explicit replace_run(replace_job job) : job_(std::move(job)) {}

  intent look_from(editor_state_t& s, int64_t from) {
    const auto [low, high] = bounds_of_search(s);
    const int64_t window_end =
        s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
    const int64_t shown_end = std::min(window_end, high);
    const int64_t start = std::max({from, s.window.offset, low});
    if (start < shown_end) {
      const int64_t p =
          job_.m.find_forward(s.window.bytes.data() + (start - s.window.offset), shown_end - start);
      if (p >= 0) return at_match(s, start + p);
    }
    // The screen shows all there is left to look in: no need to settle the
    // typed bytes for a search of the file.
    if (std::max(from, low) >= s.window.offset && window_end >= high) return no_more();
    auto self = shared_from_this();
    return intent::settling_then([self, from](editor_state_t& t) -> intent {
      count_settled(t, self->job_);
      return intent::showing<search_run>(
          [&t, self, from] {
            return std::make_unique<search_run>(t, self->job_.m, false, from, cursor_style::block);
          },
          [self](editor_state_t& u, search_run& run) { return self->searched(u, run); });
    });
  }

 private:
  intent searched(editor_state_t& s, const search_run& run) {
    status_line("");
    if (run.result == search_result::aborted) return said_replaced();
    if (run.result != search_result::found) return no_more();
    return at_match(s, run.at);
  }

  intent at_match(editor_state_t& s, int64_t at) {
    s.view.mark = at;
    auto self = shared_from_this();
    return wants::go_to{
        at + job_.m.length() - 1, [self, at](editor_state_t&) {
          return intent::asking(
              replace_question,
              [self, at](editor_state_t& t, letter_answer a) { return self->answered(t, at, a); },
              "YNA");
        }};
  }

  intent answered(editor_state_t& s, int64_t at, letter_answer a) {
    s.view.mark = -1;
    const int64_t length = job_.m.length();
    if (a.left()) return said_replaced();
    if (a.letter == 'A') return count_rest(at);
    if (a.letter == 'Y') {
      // Typed bytes, bright, for Alt-U and the save question: only where
      // the screen shows them.
      bool shown = true;
      for (int64_t o = at; o < at + length; ++o) shown = shown && window_holds(s, o);
      if (!shown) {
        error_message("Error, the match is not all on the screen: A replaces it!!");
        return {};
      }
      for (int i = 0; i < length; ++i) {
        if (job_.masks[static_cast<size_t>(i)] == 0xFF) continue;
        const auto index = static_cast<size_t>(at - s.window.offset + i);
        write_window_byte(s, static_cast<int>(index),
                          replaced_byte(job_, i, s.window.bytes[index]));
      }
      job_.typed_at.push_back(at);
    }
    return look_from(s, at + length);
  }

  // All the matches from `at` on counted, once typed bytes are settled,
  // for the question before they are written; Esc stops the count with
  // nothing more replaced.
  intent count_rest(int64_t at) {
    auto self = shared_from_this();
    return intent::settling_then([self, at](editor_state_t& s) -> intent {
      count_settled(s, self->job_);
      self->starts_.clear();
      const auto [low, end] = bounds_of_search(s);
      return intent::showing<match_counting>(
          [&s, self, from = std::max(at, low), end = end] {
            return std::make_unique<match_counting>(s, self->job_.m, from, end, &self->starts_);
          },
          [self, at](editor_state_t& t, match_counting& counting) {
            return self->counted(t, at, counting);
          });
    });
  }

  intent counted(editor_state_t&, int64_t at, const match_counting& counting) {
    if (counting.stopped()) return said_replaced();
    const int64_t count = counting.matches;
    std::snprintf(question_, sizeof question_,
                  "Replace %" PRId64 " matches in the file? Y/N : ", count);
    auto self = shared_from_this();
    return intent::asking(
        question_,
        [self, at, count](editor_state_t& t, letter_answer a) -> intent {
          if (!a.yes()) return self->said_replaced();
          return self->write_rest(t, at, count);
        },
        "YN");
  }

  // The `count` matches from `at` on written straight to the file in one
  // pass with one flush, as work.
  intent write_rest(editor_state_t& s, int64_t at, int64_t count) {
    auto self = shared_from_this();
    auto job = std::shared_ptr<replace_job>(self, &job_);
    return intent::showing<replacing>(
        [&s, self, job, at, count] {
          return std::make_unique<replacing>(s, job, at, count, std::move(self->starts_));
        },
        [self](editor_state_t& t, replacing& r) { return say_how_it_ended(t, self->job_, r); });
  }

  intent said_replaced() {
    say_replaced(job_);
    return {};
  }

  intent no_more() {
    char message[80];
    std::snprintf(message, sizeof message, "No more matches: %" PRId64 " replaced",
                  replaced_so_far(job_));
    notice_message(message);
    return {};
  }

  replace_job job_;
  std::vector<int64_t> starts_;  // the counted matches' offsets, while not too many
  char question_[96] = "";
};

// The replace's first match from the cursor, or from the range's start
// when one was just marked.
intent replace_from_cursor(editor_state_t& s, const std::vector<pattern_byte>& pattern,
                           const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& masks) {
  const int length = static_cast<int>(pattern.size());
  take_scope(s);
  auto run = std::make_shared<replace_run>(
      replace_job{matcher(pattern.data(), length), bytes, masks, 0, {}});
  auto& scope = s.marks.scope;
  const int64_t from = scope.fresh ? scope.first : cursor_offset(s);
  scope.fresh = false;
  return run->look_from(s, from);
}

}  // namespace

intent replace_everywhere(editor_state_t& s, const std::vector<uint8_t>& bytes,
                          const std::vector<uint8_t>& masks) {
  const std::vector<pattern_byte> pattern = search_pattern(s.session);
  auto job = std::make_shared<replace_job>(
      replace_job{matcher(pattern.data(), static_cast<int>(pattern.size())), bytes, masks, 0, {}});
  auto starts = std::make_shared<std::vector<int64_t>>();
  // Counted as A counts them: the same work, on the same threads.
  const auto [low, end] = bounds_of_search(s);
  return intent::showing<match_counting>(
      [&s, job, starts, low = low, end = end] {
        return std::make_unique<match_counting>(s, job->m, low, end, starts.get());
      },
      [job, starts](editor_state_t& t, match_counting& counting) -> intent {
        if (counting.matches == 0 || counting.stopped()) {
          say_replaced(*job);
          return {};
        }
        return write_all(t, job, 0, counting.matches, starts);
      });
}

intent replace_command(editor_state_t& s) {
  if (s.session.search_length == 0) {
    error_message("Nothing to replace: no search yet, Alt-S or Alt-H first!!");
    return {};
  }
  const std::vector<pattern_byte> pattern = search_pattern(s.session);
  const int length = static_cast<int>(pattern.size());
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "Enter %d bytes as pairs of hex digits:", length);
  return hex_bytes_dialog(
      " Replace with Hex Data ", prompt, " Esc - Exit  F2 - Replace  Alt B - Backspace ", true,
      [pattern, length](editor_state_t& t, const std::vector<uint8_t>& bytes,
                        const std::vector<uint8_t>& masks) -> intent {
        if (static_cast<int>(bytes.size()) != length) {
          char message[96];
          std::snprintf(message, sizeof message,
                        "Error, the replacement must be %d bytes, as long as the matches!!",
                        length);
          error_message(message);
          return {};
        }
        return replace_from_cursor(t, pattern, bytes, masks);
      });
}

}  // namespace morva
