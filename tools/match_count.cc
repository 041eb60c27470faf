/*
 * Counts the matches of the current search without overlap, and answers questions from the
 * finished count. A pool of threads reads and scans blocks that overlap slightly, while the main
 * thread folds them in file order, since where one match ends decides where the next may start.
 * After each fold but the last, a step records an offset and the number of matches before it. The
 * finished count goes into the editor's marks, where the lookups use the steps to rescan a short
 * stretch instead of the whole range.
 */
#include "tools/match_count.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "input/status_line.h"
#include "tools/search.h"
#include "tools/search_parts.h"

namespace morva {

// With a step (1000, 7), a match at 1010 and length 3, the 13 bytes from 1000 are read; matches at
// 1002 and 1010 make the answer 9.
int64_t match_number(editor_state_t& s, const matcher& m, int64_t at) {
  const auto& count = s.marks.count;
  if (!count.counted || at < count.first || at + m.length() > count.end || count.steps.empty()) {
    return 0;
  }
  // The last step at or before the match, then match by match from there.
  auto step = std::upper_bound(count.steps.begin(), count.steps.end(), at,
                               [](int64_t x, const auto& st) { return x < st.first; });
  if (step == count.steps.begin()) return 0;
  --step;
  const int64_t start = step->first;
  read_buffer block;
  const uint8_t* bytes = read_span(s, start, at + m.length() - start, &block);
  int64_t number = step->second;
  for (int64_t p = m.find_forward(bytes, at + m.length() - start); p >= 0;
       p = m.find_forward(bytes, at + m.length() - start, p + m.length())) {
    ++number;
  }
  return number;
}

int64_t matches_in_block(const matcher& m, const uint8_t* bytes, int64_t start, int64_t count,
                         int64_t* found, std::vector<int64_t>* starts) {
  int64_t from = 0;
  for (int64_t p = m.find_forward(bytes, count); p >= 0; p = m.find_forward(bytes, count, from)) {
    if (starts != nullptr && starts->size() < most_kept_matches) starts->push_back(start + p);
    ++*found;
    from = p + m.length();
  }
  // No match can start in the last length - 1 bytes, so the next block takes them again, unless a
  // match already ended among them. With count 100 and length 4 the next start is 97 bytes on, but
  // 99 when a match lies at 95.
  return start + std::max(from, count - m.length() + 1);
}

// Scans each step forward and keeps the last hit, because searching backward could pick a match
// the count never made: in "aaaaa", "aa" is counted at 0 and 2, while a backward search would find
// 3.
int64_t counted_match_before(editor_state_t& s, const matcher& m, int64_t stop) {
  const auto& count = s.marks.count;
  const search_bounds b = bounds_of_search(s);
  if (!count.counted || count.steps.empty() || count.first > b.low || stop > count.end) return -2;
  const int64_t length = m.length();
  read_buffer block;
  for (size_t i = count.steps.size(); i-- > 0;) {
    const int64_t first = count.steps[i].first;
    if (first >= stop) continue;
    const bool last_step = i + 1 == count.steps.size();
    // A step's number is the matches before it, so the next step's number, or the total for the
    // last one, tells whether this step holds any.
    const int64_t after = last_step ? count.matches : count.steps[i + 1].second;
    if (after == count.steps[i].second) continue;  // no match in this step
    // The step's matches end before the next step starts.
    const int64_t end = std::min(stop, last_step ? count.end : count.steps[i + 1].first);
    if (end - first < length) continue;
    const uint8_t* bytes = read_span(s, first, end - first, &block);
    int64_t found = -1;
    for (int64_t p = m.find_forward(bytes, end - first); p >= 0;
         p = m.find_forward(bytes, end - first, p + length)) {
      if (first + p >= b.low) found = first + p;
    }
    if (found >= 0) return found;
    // Earlier steps end at or before this offset, so they have nothing inside the bounds.
    if (first <= b.low) break;
  }
  return -1;
}

void match_counting::show_progress() {
  char message[96];
  // The progress is what has been folded into the count, not what the threads have read ahead.
  std::snprintf(message, sizeof message,
                "Counting matches: %" PRId64 " of %" PRId64 " bytes, Esc stops", next_ - first_,
                end_ - first_);
  status_line(message);
}

// A block of the count: the bytes of [at, at + n), the next block starting
// a match's length less one before its end (so that a match across the
// edge lies whole in that one), and its matches as if none came before it, found by the thread
// that read it. A read that failed or fell short, or a block too full of
// matches to list, is looked at again on the main thread.
struct match_counting::block {
  int handle = -1;
  const matcher* m = nullptr;
  // n is the bytes the block covers, held how many of them lie within the file; the rest are
  // searched as zeros.
  int64_t at = 0, n = 0, held = 0;
  read_buffer buffer;
  const uint8_t* bytes = nullptr;
  std::vector<int64_t> found;
  bool read_failed = false, too_many = false;

  void work() {
    uint8_t* r = buffer.room(at, static_cast<size_t>(n));
    bytes = r;
    found.clear();
    too_many = false;
    read_failed = held > 0 && files().read_at_any_thread(handle, at, r, held) != held;
    if (read_failed) return;
    std::fill(r + held, r + n, 0);
    const int64_t length = m->length();
    for (int64_t p = m->find_forward(r, n); p >= 0; p = m->find_forward(r, n, p + length)) {
      if (found.size() >= most_listed) {
        too_many = true;
        return;
      }
      found.push_back(at + p);
    }
  }
  static constexpr size_t most_listed = size_t{1} << 16;
};

match_counting::match_counting(editor_state_t& s, const matcher& m, int64_t first, int64_t end,
                               std::vector<int64_t>* starts, int threads)
    : s_(s),
      m_(m),
      first_(first),
      end_(end),
      next_(first),
      starts_(starts),
      plan_at_(first),
      blocks_(std::make_unique<block_pool<block>>(threads)) {
  // The step at the start of the range gives a lookup before the first recorded block something to
  // start from.
  steps.emplace_back(first, 0);
}

// Defined here because destroying the pool needs the complete block type, which the header only
// declares.
match_counting::~match_counting() = default;

void match_counting::stopping() {
  // Blocks read ahead but not folded are dropped; next_ has not moved over them, so reached()
  // stays true to the count.
  blocks_->stop();
}

bool match_counting::plan(block& b) {
  const int64_t length = m_.length();
  // Once a block reaches end_, at most length - 1 bytes remain past plan_at_, so this also ends
  // the planning.
  if (length == 0 || end_ - plan_at_ < length) return false;
  b.handle = s_.file.handle;
  b.m = &m_;
  b.at = plan_at_;
  b.n = std::min(largest_read, end_ - plan_at_);
  b.held = std::clamp<int64_t>(s_.file.size - b.at, 0, b.n);
  plan_at_ += largest_read - (length - 1);
  return true;
}

// Blocks must come in file order, as next_ carries over from the one before. Take "aa" in a run of
// a's, with blocks of 4 bytes at 0 and 3: the first yields 0 and 2 and leaves next_ at 4. The
// thread listed 3 and 5 for the second, but the count takes 4 instead and goes on from 6.
void match_counting::fold(block& b) {
  const int64_t length = m_.length();
  if (b.read_failed) {
    // As a count without threads reads: the prompt asked here, once.
    b.bytes = read_span(s_, b.at, b.n, &b.buffer);
    b.found.clear();
    // Marks the thread's list as unusable, so the loop below finds each match itself in the bytes
    // just read.
    b.too_many = true;
  }
  const auto keep = [this](int64_t at) {
    if (starts_ != nullptr && starts_->size() < most_kept_matches) starts_->push_back(at);
    ++matches;
  };
  // From where the count stands (a match of the block before may reach into
  // this one) the matches are found one by one, until one is a match the
  // thread found: from there on the thread's are the count's.
  int64_t from = std::max(next_, b.at);
  auto listed = std::lower_bound(b.found.begin(), b.found.end(), from);
  for (;;) {
    const int64_t p = m_.find_forward(b.bytes, b.n, from - b.at);
    if (p < 0) break;
    // Both scans go on from the end of the same match, so they agree for the rest of the block and
    // the list can be taken whole.
    if (!b.too_many && listed != b.found.end() && *listed == b.at + p) {
      for (; listed != b.found.end(); ++listed) keep(*listed);
      from = b.found.back() + length;
      break;
    }
    keep(b.at + p);
    from = b.at + p + length;
    if (!b.too_many) listed = std::lower_bound(listed, b.found.end(), from);
  }
  next_ = std::max(from, b.at + b.n - length + 1);
}

bool match_counting::step() {
  // Hands out blocks until none is free or the range is used up, so the threads have work while
  // the oldest block is folded.
  for (block* b = blocks_->free_block(); b != nullptr && plan(*b); b = blocks_->free_block()) {
    blocks_->hand_out();
  }
  block* b = blocks_->oldest();
  // Nothing was planned: the search is empty or longer than the range.
  if (b == nullptr) {
    blocks_->stop();
    return true;
  }
  fold(*b);
  // Worked out before take_back, after which the block may be reused.
  const bool last = b->at + b->n >= end_;
  blocks_->take_back();
  if (last) {
    blocks_->stop();
    return true;
  }
  // Not reached for the last block, so the final step covers that block as well, up to the end of
  // the count.
  steps.emplace_back(next_, matches);
  return false;
}

intent count_matches(editor_state_t& s,
                     std::function<intent(editor_state_t&, count_outcome)> counted) {
  // The scope has to be taken before the bounds are asked for, as they and in_range are read from
  // the state it leaves.
  take_scope(s);
  const bool in_range = s.marks.scope.on;
  const auto [first, end] = bounds_of_search(s);
  // The counting holds the matcher by reference; the shared pointer in both lambdas keeps it
  // alive.
  auto m = std::make_shared<const matcher>(current_matcher(s));
  return intent::showing<match_counting>(
      [&s, m, first = first, end = end] {
        return std::make_unique<match_counting>(s, *m, first, end);
      },
      [m, in_range, first = first, end = end, counted = std::move(counted)](
          editor_state_t& t, match_counting& counting) -> intent {
        auto& count = t.marks.count;
        count.counted = true;
        count.first = first;
        // A stopped count ends where it got to, so that the lookups do not answer for bytes it
        // never covered.
        count.end = counting.stopped() ? counting.reached() : end;
        count.matches = counting.matches;
        count.steps = std::move(counting.steps);
        return counted ? counted(t, {in_range, counting.stopped()}) : intent{};
      });
}

intent count_command(editor_state_t&) {
  return intent::settling_then([](editor_state_t& s) -> intent {
    // An empty search is turned away here, before count_matches replaces the count kept in the
    // marks.
    if (s.session.search_length == 0) {
      error_message("Nothing to count: no search yet, Alt-S or Alt-H first!!");
      return {};
    }
    return count_matches(s, [](editor_state_t& t, count_outcome outcome) -> intent {
      const auto& count = t.marks.count;
      const char* where = outcome.in_range ? "the range" : "the file";
      char message[120];
      // Tested first, since a stopped count with no matches says nothing about the rest of the
      // range.
      if (outcome.stopped) {
        std::snprintf(message, sizeof message,
                      "Stopped: %" PRId64 " matches in the first %" PRId64 " bytes of %s",
                      count.matches, count.end - count.first, where);
      } else if (count.matches == 0) {
        std::snprintf(message, sizeof message, "No match in %s", where);
      } else {
        std::snprintf(message, sizeof message, "%" PRId64 " match%s in %s, marked", count.matches,
                      count.matches == 1 ? "" : "es", where);
      }
      notice_message(message);
      return {};
    });
  });
}

}  // namespace morva
