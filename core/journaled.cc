/*
 * Passes writes, batches, undo and redo to the journal session kept in the open file, and turns a
 * false result into a message on screen. start_journal must come first, since it leaves either a
 * session or the reason there is none. A batched write runs begin_journaled, then journal_batch as
 * often as needed, then finish_journaled. After a failure, reached_file picks the wording: refused
 * if the file was not touched, stopped if it was.
 */
#include "core/journaled.h"

#include "host/files.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/shown_text.h"

namespace morva {

namespace {

void say_refused(const std::string& reason) {
  std::string message = "Nothing written: " + shown_text(reason) + "!!";
  error_message(message.c_str());
}

void say_failed(const std::string& reason) {
  std::string message = "The write stopped: " + shown_text(reason) + "!!";
  error_message(message.c_str());
}

// The session, or none with its reason said.
journal_session* journal_of(editor_state_t& s) {
  if (s.file.journal) return s.file.journal.get();
  say_refused(s.file.journal_refusal.empty() ? "the file has no journal" : s.file.journal_refusal);
  return nullptr;
}

}  // namespace

void start_journal(open_file& f) {
  // The old session is destroyed before the new one is opened, so the two never overlap.
  f.journal.reset();
  f.journal_refusal.clear();
  // Returning here leaves the refusal empty, so a later write attempt gets journal_of's general
  // wording.
  if (f.handle < 0 || f.read_only || f.piped) return;
  std::string reason;
  f.journal = journal_session::open(files().state_folder_name(), f.name, f.handle, &reason);
  if (!f.journal) f.journal_refusal = reason;
  // The next write's journal is made while the user looks, not as it saves.
  on_idle(journal_session::make_ahead_all);
}

void end_journal(open_file& f) {
  f.journal.reset();
  f.journal_refusal.clear();
}

bool journaled_write(editor_state_t& s, const char* label,
                     const std::vector<journal_region>& regions, bool* reached) {
  // Cleared first, so a caller reads false when there is no session and also on success.
  if (reached != nullptr) *reached = false;
  journal_session* j = journal_of(s);
  if (j == nullptr) return false;
  std::string reason;
  if (j->write(label, regions, &reason)) return true;
  if (reached != nullptr) *reached = j->reached_file();
  if (j->reached_file()) {
    say_failed(reason);
  } else {
    say_refused(reason);
  }
  return false;
}

bool begin_journaled(editor_state_t& s, const char* label) {
  journal_session* j = journal_of(s);
  if (j == nullptr) return false;
  std::string reason;
  if (j->begin(label, &reason)) return true;
  say_refused(reason);
  return false;
}

// The session is used without a null check here and in finish_journaled: call them only after
// begin_journaled returned true.
bool journal_batch(editor_state_t& s, const std::vector<journal_region>& regions) {
  std::string reason;
  if (s.file.journal->write_batch(regions, &reason)) return true;
  if (s.file.journal->reached_file()) {
    say_failed(reason);
  } else {
    say_refused(reason);
  }
  return false;
}

bool finish_journaled(editor_state_t& s) {
  // A first batch that was refused left nothing to finish: its reason
  // stands.
  if (!s.file.journal->under_way()) return true;
  std::string reason;
  if (s.file.journal->finish(&reason)) return true;
  say_failed(reason);
  return false;
}

namespace {

bool said_outcome(journal_session& j, bool done, const std::string& reason) {
  if (done) return true;
  if (j.reached_file()) {
    say_failed(reason);
  } else {
    say_refused(reason);
  }
  return false;
}

}  // namespace

bool journaled_take_back(editor_state_t& s) {
  journal_session* j = journal_of(s);
  if (j == nullptr) return false;
  std::string reason;
  // The reason is bound by reference, so said_outcome reads the text take_back left, whatever
  // order the arguments are evaluated in.
  return said_outcome(*j, j->take_back(&reason), reason);
}

bool journaled_redo(editor_state_t& s) {
  journal_session* j = journal_of(s);
  if (j == nullptr) return false;
  std::string reason;
  return said_outcome(*j, j->redo(&reason), reason);
}

}  // namespace morva
