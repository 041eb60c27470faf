// Counting the last search's matches, each starting where the one before
// it ends, as Alt-A steps through them: the count's work, and what the
// search and the replace read of it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/editor_state.h"
#include "core/matcher.h"
#include "host/file_layer.h"
#include "input/work_mode.h"
#include "tools/block_pool.h"
#include "tools/search_parts.h"

namespace morva {

// Which match of the count the one at `at` is (1 for the first); 0 when
// the count does not reach it.
int64_t match_number(editor_state_t& s, const matcher& m, int64_t at);

// The matches in the `count` bytes read from `start`, each starting where
// the one before it ends: counted in *found, their offsets kept in
// `starts`, when given, while there are not too many. Where the next block
// starts: it overlaps this one by a match's length less one.
int64_t matches_in_block(const matcher& m, const uint8_t* bytes, int64_t start, int64_t count,
                         int64_t* found, std::vector<int64_t>* starts);

// The last search's matches counted a block at a time, each match starting
// where the one before it ends, as Alt-A steps through them; their offsets
// kept in `starts`, when given, while there are not too many. The blocks
// are read and looked at on threads (`threads` of them, a_thread_each for
// one a core), and taken back in order on the main thread.
class match_counting : public work_mode {
 public:
  match_counting(editor_state_t& s, const matcher& m, int64_t first, int64_t end,
                 std::vector<int64_t>* starts = nullptr, int threads = a_thread_each);
  ~match_counting() override;
  void show_progress() override;

  int64_t matches = 0;
  // Where the count reached: all matches that start before it are counted.
  int64_t reached() const { return next_; }
  std::vector<std::pair<int64_t, int64_t>> steps;

 private:
  struct block;
  bool step() override;
  void stopping() override;
  bool plan(block& b);
  // The block's matches from where the count stands, into the count.
  void fold(block& b);

  editor_state_t& s_;
  const matcher& m_;
  int64_t first_, end_, next_;
  std::vector<int64_t>* starts_;
  int64_t plan_at_;
  std::unique_ptr<block_pool<block>> blocks_;
};

// Backward while the matches are counted: the last counted match lying
// wholly before `stop` and inside the search's bounds, so that Alt-B steps
// back through the matches the count counted (each one starting where the
// one before it ends), as Alt-A steps forward through them. From the last
// step of the count before `stop`, match by match; steps with no match are
// passed unread. -1 when there is none; -2 when the count does not cover
// the bytes before `stop`.
int64_t counted_match_before(editor_state_t& s, const matcher& m, int64_t stop);

}  // namespace morva
