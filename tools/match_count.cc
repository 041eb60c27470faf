#include "tools/match_count.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "input/status_line.h"
#include "tools/search.h"
#include "tools/search_parts.h"

namespace morva {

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
  return start + std::max(from, count - m.length() + 1);
}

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
    if (first <= b.low) break;
  }
  return -1;
}

void match_counting::show_progress() {
  char message[96];
  std::snprintf(message, sizeof message,
                "Counting matches: %" PRId64 " of %" PRId64 " bytes, Esc stops", next_ - first_,
                end_ - first_);
  status_line(message);
}

bool match_counting::step() {
  const int64_t length = m_.length();
  const int64_t start = next_;
  const int64_t count = std::min(largest_read, end_ - start);
  if (count < length) return true;
  const uint8_t* bytes = read_span(s_, start, count, &block_);
  const int64_t next = matches_in_block(m_, bytes, start, count, &matches, starts_);
  if (start + count >= end_) return true;
  next_ = next;
  steps.emplace_back(next_, matches);
  return false;
}

intent count_matches(editor_state_t& s,
                     std::function<intent(editor_state_t&, count_outcome)> counted) {
  take_scope(s);
  const bool in_range = s.marks.scope.on;
  const auto [first, end] = bounds_of_search(s);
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
        count.end = counting.stopped() ? counting.reached() : end;
        count.matches = counting.matches;
        count.steps = std::move(counting.steps);
        return counted ? counted(t, {in_range, counting.stopped()}) : intent{};
      });
}

intent count_command(editor_state_t&) {
  return intent::settling_then([](editor_state_t& s) -> intent {
    if (s.session.search_length == 0) {
      error_message("Nothing to count: no search yet, Alt-S or Alt-H first!!");
      return {};
    }
    return count_matches(s, [](editor_state_t& t, count_outcome outcome) -> intent {
      const auto& count = t.marks.count;
      const char* where = outcome.in_range ? "the range" : "the file";
      char message[120];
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
