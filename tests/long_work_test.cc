// Every long work as the user meets it: input that is no key (a change of
// size, a paste, a mouse report) leaves it going to its result, a key ends
// it with its result on the screen, and the key after that acts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/morva_main.h"
#include "input/status_line.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

constexpr int64_t mib = 1048576;

// A file's name and its bytes.
using named_bytes = std::pair<std::string, std::string>;

struct long_work {
  const char* what;
  // The files it works on, made in the test's folder, for the command line.
  std::function<std::vector<named_bytes>()> files;
  std::vector<key_code> start;  // the keys that start it
  const char* working;          // on the status line while it works
  const char* done;             // on the screen once it is done
  const char* stopped;          // on the screen once a key stopped it
  // The keys that take its result off the screen (a pop-up, a message
  // that waits for a key), once done and once stopped.
  std::vector<key_code> close_done = {};
  std::vector<key_code> close_stopped = {};
  // Bytes piped in, read as standard input: no file.
  int64_t piped = 0;
  // A new file's name is typed after the keys that start it, and Enter.
  bool names_a_file = false;
  // The questions asked before it starts, each with the buzz.
  int questions = 0;
  // What stays drawn beneath its progress, at every size (the dialog's box
  // a search was started from).
  const char* beneath = nullptr;
};

// 4 MiB of zeros with one 'a' near the end: every work here takes several
// steps over it.
std::string zeros_then_a() {
  std::string bytes(4 * mib, '\0');
  bytes[4 * mib - 10] = 'a';
  return bytes;
}

const long_work works[] = {
    {"the search",
     [] {
       return std::vector<named_bytes>{{"data.bin", zeros_then_a()}};
     },
     {key_alt_h, '6', '1', key_enter},
     "Searching the file, please wait...",
     "OffSet: 4194295",
     "No Match found, press any key to continue.",
     {},
     {'x'},
     0,
     false,
     0,
     " Search for Hex Data "},
    {"the count",
     [] {
       return std::vector<named_bytes>{{"data.bin", zeros_then_a()}};
     },
     {key_alt_h, '6', '1', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_alt_n},
     "Counting matches: ",
     "1 match in the file, marked",
     "Stopped: 0 matches in the first"},
    {"the replace of all",
     [] {
       return std::vector<named_bytes>{{"data.bin", std::string(4 * mib, 'a')}};
     },
     {key_alt_h, '6', '1', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_f3, key_alt_q, '6',
      '2', key_enter, 'a', TestHost::no_key_now, 'y'},
     "Replacing matches: ",
     "Replaced 4194304 matches",
     "Stopped: 1048576 matches replaced",
     {key_f3},
     {key_f3},
     0,
     false,
     2},
    {"the run skip",
     [] {
       return std::vector<named_bytes>{{"data.bin", zeros_then_a()}};
     },
     {key_ctrl_right},
     "Skipping the run, please wait...",
     "OffSet: 4194294",
     "Stopped: the run goes on to offset"},
    {"the next difference",
     [] {
       std::string b(4 * mib, '\0');
       b[4 * mib - 10] = 'b';
       return std::vector<named_bytes>{{"a.bin", std::string(4 * mib, '\0')}, {"b.bin", b}};
     },
     {key_ctrl_down},
     "Looking for the next difference: ",
     "OffSet: 4194294",
     "Stopped looking for differences"},
    {"the count of differences",
     [] {
       std::string b(4 * mib, '\0');
       b[4 * mib - 10] = 'b';
       return std::vector<named_bytes>{{"a.bin", std::string(4 * mib, '\0')}, {"b.bin", b}};
     },
     {key_f9},
     "Counting differences: ",
     "1 byte differs in 1 run",
     "Counting stopped, nothing counted"},
    {"the checksums",
     [] {
       return std::vector<named_bytes>{{"data.bin", zeros_then_a()}};
     },
     {key_alt_d},
     "Checksums: ",
     " Checksums ",
     "",
     {key_esc}},
    {"a range written to a file",
     [] {
       return std::vector<named_bytes>{{"data.bin", zeros_then_a()}};
     },
     {key_alt_m, key_ctrl_pgdn, key_alt_w},
     "Writing ",
     "Wrote 4194304 bytes to ",
     "Stopped, nothing written to ",
     {},
     {},
     0,
     true},
    {"standard input",
     nullptr,
     {},
     "Reading standard input: ",
     "Size:  4194304",
     "Stopped reading standard input: the first ",
     {},
     {},
     4 * mib},
};

class LongWorkTest : public EditorTest, public ::testing::WithParamInterface<long_work> {
 protected:
  // Runs the program on the work's files, the script's keys after the
  // keys that start it.
  void run(const long_work& w) {
    for (const key_code k : w.start) host_.keys({k});
    if (w.names_a_file) {
      host_.text(dir_ + "/out.bin");
      host_.keys({key_enter});
    }
    script();
    if (w.piped == 0) {
      std::vector<std::string> args{"morva"};
      for (const auto& [name, bytes] : w.files()) args.push_back(make_file(bytes, name));
      run_program(args, {});
      return;
    }
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // Written as the program reads, a pipe's buffer at a time, until all
    // is written or the program is done with the pipe.
    ASSERT_EQ(::fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
    // A pipe the program closed answers EPIPE, not a signal that ends the
    // tests.
    const auto kept = ::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      const std::string bytes(static_cast<size_t>(w.piped), 'x');
      for (size_t at = 0; at < bytes.size() && !done;) {
        const ssize_t n = ::write(p[1], bytes.data() + at, bytes.size() - at);
        if (n > 0) {
          at += static_cast<size_t>(n);
        } else if (errno == EAGAIN) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
          break;
        }
      }
      ::close(p[1]);
    });
    reset_keyboard();
    command_line options;
    options.standard_input = true;
    options.data_source = p[0];
    ++host_.open_handles;  // the pipe, handed to the program open
    morva_main(run_state, options);
    done = true;
    writer.join();
    ::signal(SIGPIPE, kept);
  }
  std::function<void()> script;

  // The first read at or after `from` whose screen shows the text.
  size_t read_showing(const std::string& text, size_t from = 0) const {
    for (size_t n = from; n < host_.screens_at_read.size(); ++n) {
      const int rows =
          static_cast<int>(host_.screens_at_read[n].size()) / 2 / host_.cols_at_read[n];
      for (int row = 1; row <= rows; ++row) {
        if (TestHost::row_text(host_.screens_at_read[n], row, host_.cols_at_read[n]).find(text) !=
            std::string::npos) {
          return n;
        }
      }
    }
    return host_.screens_at_read.size();
  }
};

// A resize, a paste and a click while it works: the work goes on to its
// end, at the new size, with no buzz of its own; Alt-G then opens its
// dialog.
TEST_P(LongWorkTest, InputThatIsNoKeyLeavesItGoing) {
  const long_work& w = GetParam();
  script = [this, &w] {
    host_.no_key_for_looks(1);
    host_.resize(100, 30);
    host_.no_key_for_looks(1);
    host_.paste("pasted");
    host_.click(10, 10);
    host_.keys({TestHost::no_key_now});
    for (const key_code k : w.close_done) host_.keys({k});
    host_.keys({key_alt_g, key_esc, key_esc, key_esc, key_esc});
  };
  run(w);
  const size_t working = read_showing(w.working);
  ASSERT_LT(working, host_.screens_at_read.size()) << w.what << ": no progress seen";
  EXPECT_EQ(host_.cols_at_read[working], 100) << w.what;
  if (w.beneath != nullptr) {
    EXPECT_EQ(read_showing(w.beneath, working), working) << w.what << ": not drawn beneath";
  }
  const size_t done = read_showing(w.done, working);
  ASSERT_LT(done, host_.screens_at_read.size()) << w.what << ": its result never shown";
  EXPECT_EQ(host_.cols_at_read[done], 100) << w.what;
  EXPECT_LT(read_showing(" Go to Offset ", done), host_.screens_at_read.size())
      << w.what << ": Alt-G after it did not act";
  EXPECT_EQ(buzzes(), w.questions) << w.what;
}

// A key while it works ends it, its outcome on the screen; the key after
// acts.
TEST_P(LongWorkTest, AKeyEndsItAndTheNextKeyActs) {
  const long_work& w = GetParam();
  script = [this, &w] {
    host_.no_key_for_looks(1);
    host_.keys({key_esc, TestHost::no_key_now});
    for (const key_code k : w.close_stopped) host_.keys({k});
    host_.keys({key_alt_g, key_esc, key_esc, key_esc, key_esc});
  };
  run(w);
  const size_t working = read_showing(w.working);
  ASSERT_LT(working, host_.screens_at_read.size()) << w.what << ": no progress seen";
  const size_t stopped = read_showing(w.stopped, working);
  ASSERT_LT(stopped, host_.screens_at_read.size()) << w.what << ": not stopped as it says";
  EXPECT_LT(read_showing(" Go to Offset ", stopped), host_.screens_at_read.size())
      << w.what << ": Alt-G after it did not act";
}

INSTANTIATE_TEST_SUITE_P(Each, LongWorkTest, ::testing::ValuesIn(works),
                         [](const ::testing::TestParamInfo<long_work>& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace morva
