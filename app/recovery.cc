#include "app/recovery.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/journaled.h"
#include "input/event_loop.h"
#include "input/question.h"
#include "input/status_line.h"
#include "input/text_field.h"
#include "screen/shown_text.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

namespace {

// "A save did not finish: 12 bytes in 3 places, written 2027-01-04 14:02:31"
std::string what_it_was(const left_journal& j) {
  const journal_contents& c = j.contents;
  char when[32] = "";
  const std::time_t t = static_cast<std::time_t>(c.time);
  std::tm local{};
  if (localtime_r(&t, &local) != nullptr) {
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  }
  const size_t places = c.records.size();
  char text[160];
  std::snprintf(
      text, sizeof text, "A %s did not finish: %" PRId64 " bytes in %zu place%s, written %s",
      shown_text(c.label.substr(0, 8)).c_str(), c.bytes(), places, places == 1 ? "" : "s", when);
  return text;
}

}  // namespace

void offer_recovery(open_file& f) {
  if (!f.journal) return;
  for (const left_journal& j : f.journal->find_left_journals()) {
    std::string reason;
    if (!j.reason.empty()) {
      const std::string message = "A journal of this file is not put back: " + shown_text(j.reason);
      error_message(message.substr(0, 76).append("!!").c_str());
      continue;
    }
    // What it was, above the question, over the form.
    const std::string about = what_it_was(j);
    const drawn_beneath note(mode_screen::over,
                             [&about] { put_text(3, 5, colours.bright, about.c_str()); });
    // The question on a clear status line: no message of the open before
    // it runs on after it.
    status_line("");
    error_buzz();
    letter_question question(1, status_line_row, colours.highlight,
                             "Unfinished write: P put back, K keep, R read-only : ", "PKR");
    run_mode(question, mode_screen::over);
    const char letter = question.answer().letter;
    status_line("");
    if (letter == 'P') {
      if (f.journal->put_back(j, &reason)) {
        notice_message("The old bytes are back: the file is as before that write");
      } else {
        error_message(("Not put back: " + shown_text(reason) + "!!").c_str());
      }
    } else if (letter == 'K') {
      if (!f.journal->retire(j, &reason))
        error_message(("Not kept: " + shown_text(reason) + "!!").c_str());
    } else {
      // Looked at first: the journal stays for the next open.
      f.read_only = 1;
      end_journal(f);
      notice_message("Read-only: the unfinished write is offered again at the next open");
      return;
    }
  }
}

}  // namespace morva
