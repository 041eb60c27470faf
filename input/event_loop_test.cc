#include "input/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {
namespace {

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_video();
    reset_keyboard();
    scheme_setup();
    use_terminal_screen();
  }
  TestHost host_;
};

// Records what the loop hands it; ends at `last`.
class recording_mode : public mode {
 public:
  recording_mode(std::vector<std::string>* log, const char* name, key_code last, bool repeats)
      : log_(log), name_(name), last_(last), repeats_(repeats) {}
  void draw() override {
    log_->push_back(std::string(name_) + " draw " + std::to_string(screen_cols));
  }
  void take_key(key_code key) override {
    log_->push_back(std::string(name_) + " key " + std::to_string(key));
    if (key == last_) finish();
    if (on_key) on_key(key);
  }
  void resized() override { log_->push_back(std::string(name_) + " resized"); }
  bool takes_repetition() const override { return repeats_; }
  cursor_style cursor() const override { return cursor_; }
  std::function<void(key_code)> on_key;
  cursor_style cursor_ = cursor_style::hidden;

 private:
  std::vector<std::string>* log_;
  const char* name_;
  key_code last_;
  bool repeats_;
};

// Each key is read under the cursor of the mode on top: a dialog's over the
// editor's block, the block again once the dialog is gone, with nothing
// for either to put back.
TEST_F(EventLoopTest, KeysAreReadUnderTheCursorOfTheModeOnTop) {
  std::vector<std::string> log;
  recording_mode editor(&log, "editor", 'q', false);
  recording_mode field(&log, "field", 'f', false);
  recording_mode popup(&log, "popup", 'p', false);
  editor.cursor_ = cursor_style::block;
  field.cursor_ = cursor_style::text;
  editor.on_key = [&](key_code k) {
    if (k == 'a') run_mode(field, mode_screen::over);
    if (k == 'b') run_mode(popup, mode_screen::popup);
  };
  host_.keys({'a', 'f', 'b', 'p', 'q'});
  run_mode(editor, mode_screen::terminal);
  const std::vector<cursor_style> want = {cursor_style::block, cursor_style::text,
                                          cursor_style::block, cursor_style::hidden,
                                          cursor_style::block};
  EXPECT_EQ(host_.cursor_styles_at_read, want);
}

TEST_F(EventLoopTest, ARepetitionFeedsOnlyTheModeThatTakesIt) {
  std::vector<std::string> log;
  recording_mode editor(&log, "editor", 'q', true);
  recording_mode dialog(&log, "dialog", 'd', false);
  editor.on_key = [&](key_code k) {
    if (k == 'o') run_mode(dialog, mode_screen::over);
  };
  host_.keys({'o', 'd', 'q'});
  start_repetition('x', 2);
  run_mode(editor, mode_screen::terminal);
  // The repeated keys first; the dialog run over the editor then reads the
  // keyboard, and the repetition (had it lasted) would have ended there.
  // Before each key every mode that is up is drawn, bottom first.
  const std::vector<std::string> want = {"editor draw 80", "editor key 120", "editor draw 80",
                                         "editor key 120", "editor draw 80", "editor key 111",
                                         "editor draw 80", "dialog draw 80", "dialog key 100",
                                         "editor draw 80", "editor key 113"};
  EXPECT_EQ(log, want);

  log.clear();
  recording_mode dialog2(&log, "dialog", 'd', false);
  editor.on_key = [&](key_code k) {
    if (k == 'x') run_mode(dialog2, mode_screen::over);
  };
  recording_mode editor2(&log, "editor", 'q', true);
  editor2.on_key = editor.on_key;
  host_.keys({'d', 'q'});
  start_repetition('x', 5);
  run_mode(editor2, mode_screen::terminal);
  EXPECT_EQ(repetitions_left(), 0);
  EXPECT_EQ(log.back(), "editor key 113");
  // draw, x, the two drawn, d, draw, q: four x never came.
  EXPECT_EQ(log.size(), 7u);
}

// A change of size draws every mode that is up, bottom first, at the new
// size, then tells the one on top, before any key is read.
TEST_F(EventLoopTest, AResizeLaysOutTheWholeStackBeforeTheNextKey) {
  std::vector<std::string> log;
  recording_mode editor(&log, "editor", 'q', true);
  recording_mode question(&log, "question", 'y', false);
  editor.on_key = [&](key_code k) {
    if (k == 'o') run_mode(question, mode_screen::over);
  };
  host_.keys({'o'});
  host_.resize(100, 30);
  host_.no_key();
  host_.resize(120, 40);
  host_.keys({'y', 'q'});
  run_mode(editor, mode_screen::terminal);
  // Each size laid out and the top told, then (the stack drawn before
  // every key) the key read at the last size.
  const std::vector<std::string> want = {
      "editor draw 80",    "editor key 111",    "editor draw 80",    "question draw 80",
      "editor draw 100",   "question draw 100", "question resized",  "editor draw 100",
      "question draw 100", "editor draw 120",   "question draw 120", "question resized",
      "editor draw 120",   "question draw 120", "question key 121",  "editor draw 120",
      "editor key 113"};
  EXPECT_EQ(log, want);
}

// A mode pushed from a key is up from the next key on, without a loop of its
// own: taken down when it finishes, then its pusher goes on (and may push
// the next); the mode below never sees the keys it took.
TEST_F(EventLoopTest, APushedModeTakesTheKeysUntilItFinishes) {
  std::vector<std::string> log;
  recording_mode editor(&log, "editor", 'q', false);
  editor.on_key = [&](key_code k) {
    if (k != 'a') return;
    push_mode(std::make_unique<recording_mode>(&log, "first", 'y', false), mode_screen::popup, [&] {
      log.push_back("then first");
      push_mode(std::make_unique<recording_mode>(&log, "second", 'z', false), mode_screen::over,
                [&] { log.push_back("then second"); });
    });
    log.push_back("pushed");
  };
  host_.keys({'a', 'y', 'z', 'q'});
  run_mode(editor, mode_screen::terminal);
  // A pop-up is drawn as it is made.
  const std::vector<std::string> want = {
      "editor draw 80", "editor key 97", "first draw 80",  "pushed",         "editor draw 80",
      "first draw 80",  "first key 121", "then first",     "editor draw 80", "second draw 80",
      "second key 122", "then second",   "editor draw 80", "editor key 113"};
  EXPECT_EQ(log, want);
}

// A mode that finishes with a mode still pushed over it takes that one down
// with it: what the pop-up covered comes back, and its pusher is not told.
TEST_F(EventLoopTest, AModeThatFinishesTakesDownWhatIsUpOverIt) {
  std::vector<std::string> log;
  recording_mode editor(&log, "editor", 'q', false);
  class marking : public mode {
   public:
    void draw() override { put_text(1, 1, colours.normal, "P"); }
    void take_key(key_code) override {}
  };
  editor.on_key = [&](key_code k) {
    if (k != 'a') return;
    push_mode(std::make_unique<marking>(), mode_screen::popup, [&] { log.push_back("then"); });
    EXPECT_EQ(host_.text_at(1, 1, 1), "P");
    // Finished with the pop-up up.
    editor.take_key('q');
  };
  host_.keys({'a'});
  run_mode(editor, mode_screen::terminal);
  EXPECT_EQ(host_.text_at(1, 1, 1), " ");
  EXPECT_EQ(std::count(log.begin(), log.end(), "then"), 0);
  // The next run starts with nothing left over it.
  host_.keys({'q'});
  log.clear();
  recording_mode next(&log, "next", 'q', false);
  run_mode(next, mode_screen::terminal);
  EXPECT_EQ(log, (std::vector<std::string>{"next draw 80", "next key 113"}));
}

// The null key is a key; a paste or a mouse report is no dialog's input;
// the host idles while no key waits.
TEST_F(EventLoopTest, WhatAWaitForOneKeyTakes) {
  host_.keys({0, 'q'});
  EXPECT_EQ(read_one_key(), 0);
  EXPECT_EQ(host_.keys_left(), 1u);

  host_.paste("text");
  host_.click(5, 5);
  host_.no_key();
  host_.no_key();
  host_.keys({key_f1});
  const int idled = host_.idle_calls;
  EXPECT_EQ(read_one_key(), 'q');
  EXPECT_EQ(read_one_key(), key_f1);
  EXPECT_EQ(host_.idle_calls - idled, 2);
  EXPECT_EQ(host_.keys_left(), 0u);
}

// Work of a few steps whose progress is on the status line, and whose end
// (or Esc) may leave a message of its own.
class counted_work : public work_mode {
 public:
  counted_work(TestHost& host, int steps, const char* at_end, const char* at_stop,
               unsigned step_ms = 150)
      : host_(host), steps_(steps), at_end_(at_end), at_stop_(at_stop), step_ms_(step_ms) {}
  void show_progress() override {
    status_line(("Working: step " + std::to_string(done_) + ", Esc stops").c_str());
  }

 private:
  bool step() override {
    host_.now_ms += step_ms_;
    if (++done_ < steps_) return false;
    if (at_end_ != nullptr) status_line(at_end_);
    return true;
  }
  void stopping() override {
    if (at_stop_ != nullptr) status_line(at_stop_);
  }
  TestHost& host_;
  int steps_;
  int done_ = 0;
  const char* at_end_;
  const char* at_stop_;
  unsigned step_ms_;
};

// What follows the work (a question drawn over the last row, say) finds
// no progress left there; a message the work's end or Esc put there stays.
TEST_F(EventLoopTest, AWorksProgressLeavesTheStatusLineAtItsEnd) {
  struct work_case {
    int steps;
    bool esc;
    const char* at_end;
    const char* at_stop;
    std::string left;
  };
  const work_case cases[] = {
      {3, false, nullptr, nullptr, ""},
      {3, false, "Done: 3 steps", nullptr, "Done: 3 steps"},
      {1, false, nullptr, nullptr, ""},
      {3, true, nullptr, nullptr, ""},
      {3, true, nullptr, "Stopped at step 1", "Stopped at step 1"},
  };
  for (const auto& c : cases) {
    status_line("");
    if (c.esc) {
      host_.no_key_for_looks(1);
      host_.keys({key_esc});
    } else {
      host_.no_key_for_looks(c.steps);
    }
    counted_work work(host_, c.steps, c.at_end, c.at_stop);
    run_mode(work, mode_screen::over);
    EXPECT_EQ(work.stopped(), c.esc);
    EXPECT_EQ(status_message(), c.left) << c.steps << (c.esc ? " steps, Esc" : " steps");
    if (c.left.empty()) {
      EXPECT_EQ(host_.row_text(status_row()), "");
    }
  }
}

// The progress is shown ten times a second, however often the work steps:
// steps of 50 ms show every other one.
TEST_F(EventLoopTest, AWorksProgressIsShownTenTimesASecond) {
  host_.now_ms = 0;
  host_.no_key_for_looks(7);
  counted_work work(host_, 7, nullptr, nullptr, 50);
  run_mode(work, mode_screen::over);
  ASSERT_EQ(host_.screens_at_present.size(), 3u);  // at 100, 200 and 300 ms
  EXPECT_NE(TestHost::row_text(host_.screens_at_present.back(), status_row())
                .find("Working: step 6, Esc stops"),
            std::string::npos);
}

}  // namespace
}  // namespace morva
