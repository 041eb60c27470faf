// Every write to the open file goes through its journal: all or nothing
// across a crash, and said with its reason when it cannot be made.
#pragma once

#include <string>
#include <vector>

#include "core/editor_state.h"
#include "host/journal.h"

namespace morva {

// The journal of a file just opened for reading and update (none for a
// read-only one): its refusal kept, to be said at the first write, when the
// folder or the file's lock cannot be had.
void start_journal(open_file& f);
// The file is left: its finished journals go, then the lock with the
// handle.
void end_journal(open_file& f);

// The regions written as one journaled write named `label` ("save",
// "paste", "fill", ...): false, with the reason on the status line, when it
// was refused before any byte of the file changed, or failed after (then
// `*reached` says so, and the next open offers the old bytes back).
bool journaled_write(editor_state_t& s, const char* label,
                     const std::vector<journal_region>& regions, bool* reached = nullptr);

// A write made of batches found as it goes (a replace of all): begun, a
// batch at a time, finished. Each says its failure as journaled_write does.
bool begin_journaled(editor_state_t& s, const char* label);
bool journal_batch(editor_state_t& s, const std::vector<journal_region>& regions);
bool finish_journaled(editor_state_t& s);

// The run's last write taken back (its old bytes written as a new journaled
// write), or the last taken back written again: false with the reason said
// as journaled_write says it.
bool journaled_take_back(editor_state_t& s);
bool journaled_redo(editor_state_t& s);

}  // namespace morva
