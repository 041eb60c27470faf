// The host that tests run the program on: an in-memory screen, a scripted
// key queue, a fake clock and a speaker that records what it sounded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "host/os_files.h"

namespace morva {

struct recorded_tone {
  sound_kind kind;
  uint64_t start_ms;
  uint64_t end_ms;  // 0 while still sounding
};

class TestHost : public Host, public Files {
 public:
  // Reads past the end of the script answer Esc; this many of them mean a
  // loop that does not end on Esc, and the test run is stopped.
  static constexpr int max_reads_past_script = 200;

  TestHost();
  ~TestHost() override;

  // The script: keys, and pauses in which no key is waiting (no_key_now in
  // a list of keys, or no_key()). A pause ends when the program idles.
  static constexpr key_code no_key_now = -32768;
  void keys(std::initializer_list<key_code> ks);
  void text(const std::string& s);  // one key per byte
  // Text as a UTF-8 terminal sends it, through the terminal's key decoder.
  void typed(const std::string& utf8);
  void no_key();
  // No key for as many looks at the keyboard: a busy mode works that many
  // steps before the next key comes.
  void no_key_for_looks(int looks);
  // Time passing before the next input: the clock moves on by ms.
  void later(unsigned ms);
  // A bracketed paste of the text, and a mouse report, as the terminal's
  // decoder hands them on.
  void paste(const std::string& text);
  // A paste longer than the decoder keeps: it comes without its text.
  void paste_too_long();
  void mouse(int button, int col, int row, bool release = false);
  // A click: the left button down and up on the cell.
  void click(int col, int row) {
    mouse(0, col, row);
    mouse(0, col, row, true);
  }
  // The terminal takes a new size when the script reaches this point.
  void resize(int cols, int rows);
  size_t keys_left() const { return script_.size(); }
  int reads_past_script() const { return reads_past_script_; }

  bool colour = true;
  int terminal_cols = 80;
  int terminal_rows = 25;
  // The screen each time the program had it shown before long work.
  std::vector<std::vector<uint8_t>> screens_at_present;
  uint64_t now_ms = 0;
  std::vector<recorded_tone> tones;
  std::vector<unsigned> sleeps_ms;
  int idle_calls = 0;
  // Whether each read keeps the screen, the cursor and the time below (a
  // long fuzzing run does without).
  bool record_reads = true;
  // The screen as it stood each time a key was read.
  std::vector<std::vector<uint8_t>> screens_at_read;
  std::vector<cursor_style> cursor_styles_at_read;
  std::vector<std::pair<int, int>> cursors_at_read;  // (column, row)
  std::vector<int> cols_at_read;                     // the screen's width
  std::vector<uint64_t> times_at_read;               // the fake clock
  // Forgets what every read recorded: a table of cases starts each afresh.
  void forget_reads() {
    screens_at_read.clear();
    cursor_styles_at_read.clear();
    cursors_at_read.clear();
    cols_at_read.clear();
    times_at_read.clear();
  }
  // Asked for a key whenever the script is empty; nothing ends the script.
  std::function<std::optional<key_code>()> key_source;
  // What reached the files (the user's, not the program's own journals):
  // every seek's offset and every write's size.
  // Injected failures: the next this many requests fail with the errno.
  int failing_writes = 0;
  int writes_before_failing = 0;  // pass this many first
  // The looks for a sparse file's data or holes; with holes_unknown each
  // fails, as on a file system that cannot tell.
  int data_seeks = 0;
  bool holes_unknown = false;
  int failing_reads = 0;
  int reads_before_failing = 0;  // pass this many first
  int failing_seeks = 0;
  int failing_syncs = 0;
  // Opening for reading and update fails with this errno (0: as the system
  // says): a file that may be read but not written.
  int read_update_errno = 0;
  int failure_errno = 5;  // EIO
  // With claimed_size set, every open file says it is that long, larger
  // than any disk holds: seeks past its real end succeed and read nothing.
  int64_t claimed_size = -1;
  std::vector<std::string> opens;
  int open_handles = 0;  // opened and not yet closed
  std::vector<int64_t> seeks;
  std::vector<int64_t> writes;
  int syncs = 0;
  int64_t bytes_read = 0;
  int reads = 0;

  bool shows_colour() override { return colour; }
  void terminal_size(int* cols, int* rows) override {
    *cols = terminal_cols;
    *rows = terminal_rows;
  }
  void present_now() override {
    screens_at_present.emplace_back(video_memory, video_memory + screen_bytes());
  }
  std::optional<key_code> peek_key() override;
  input_event read_event() override;
  void idle() override;
  void sleep_ms(unsigned ms) override;
  uint64_t clock_ms() override { return now_ms; }
  void sound_on(sound_kind kind) override;
  void sound_off() override;
  bool sounding() const { return !tones.empty() && tones.back().end_ms == 0; }
  // Fake directories by the path a pattern names ("." or "/data/"); with
  // real_directories the operating system's are read instead.
  std::map<std::string, std::vector<dir_entry>> directories;
  bool real_directories = false;

  int open_file(const char* name, file_mode mode) override;
  int64_t file_size(int handle) override;
  int seek_file(int handle, int64_t offset) override;
  int64_t read_file(int handle, void* buffer, int64_t count) override;
  // Counted and failed as read_file's reads are, under a lock: a scan's
  // threads read at once.
  int64_t read_at_any_thread(int handle, int64_t offset, void* buffer, int64_t count) override;
  int64_t write_file(int handle, const void* buffer, int64_t count) override;
  int sync_file(int handle) override;
  // The system's, where syncs reach the disk: a benchmark run on the test
  // host then writes as the program does.
  void start_writeback(int handle, int64_t offset, int64_t length) override {
    if (real_syncs) os_start_writeback(handle, offset, length);
  }
  int64_t seek_data(int handle, int64_t offset, bool hole) override {
    ++data_seeks;
    if (holes_unknown) return -failure_errno;
    return os_seek_data(handle, offset, hole);
  }
  void close_file(int handle) override;
  bool names_file(const char* name) override;
  name_status look_up_name(const char* name, int open_handle) override;
  int begin_spool() override {
    const int h = os_begin_spool();
    if (h >= 0) ++open_handles;
    return h;
  }
  // A failing write fails the step, as a full disk does.
  int64_t spool_some(int source, int spool, int wait_ms) override {
    if (failing_writes > 0) {
      --failing_writes;
      return -failure_errno;
    }
    return os_spool_some(source, spool, wait_ms);
  }
  int begin_new_file(const char* name, bool replace) override {
    return new_files_.begin(name, replace);
  }
  int write_new_file(int handle, const uint8_t* data, size_t count) override {
    return new_files_.write(handle, data, count);
  }
  int finish_new_file(int handle) override { return new_files_.finish(handle); }
  void abandon_new_file(int handle) override { new_files_.abandon(handle); }
  // What the program put on the terminal's clipboard, in order.
  std::vector<std::string> clipboards;
  void set_terminal_clipboard(const std::string& text) override { clipboards.push_back(text); }
  // Ends the test process with the status, as the program would end.
  [[noreturn]] void end_program(int status, const std::string& words) override;

  // The screen as text: each cell its glyph, rows without trailing blanks
  // cut (row and columns 1-based).
  std::string row_text(int row) const;
  // A screen kept at a read, of the width then (0: the width now).
  static std::string row_text(const std::vector<uint8_t>& screen, int row, int cols = 0);
  std::string row_at_read(size_t read, int row) const;
  static std::string text_at(const std::vector<uint8_t>& screen, int col, int row, int width,
                             int cols = 0);
  // A glyph (in UTF-8) n times: rows of frames and bands.
  static std::string times(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
  }
  std::string text_at(int col, int row, int width) const;
  uint8_t char_at(int col, int row) const;
  uint8_t attr_at(int col, int row) const;
  // A cell of a screen kept at a read, of the width then (0: the width now).
  static uint8_t char_at(const std::vector<uint8_t>& screen, int col, int row, int cols = 0);
  static uint8_t attr_at(const std::vector<uint8_t>& screen, int col, int row, int cols = 0);

  bool list_directory(const std::string& dir, const std::string& name_pattern,
                      std::vector<dir_entry>* entries) override;

  // The program's own folder: the system's, with a state folder of the
  // test's choosing and the faults below.
  std::string state_folder;
  int64_t wall_seconds = 1700000000;
  int identify_file(int handle, file_identity* id) override { return os_identify_file(handle, id); }
  std::string state_folder_name() override { return state_folder; }
  int open_private_folder(const char* path) override;
  int open_in_folder(int folder, const char* name, bool create) override;
  int remove_in_folder(int folder, const char* name) override;
  // A rename fails as the writes do at a power cut.
  int rename_in_folder(int folder, const char* from, const char* to) override {
    if (power_is_cut()) return -5;  // EIO
    return os_rename_in_folder(folder, from, to);
  }
  std::string real_path(const char* name) override { return os_real_path(name); }
  int sync_folder(int folder) override;
  bool list_folder(int folder, std::vector<std::string>* names) override {
    return os_list_folder(folder, names);
  }
  int lock_file(int handle) override { return os_lock_file(handle); }
  int64_t wall_time() override { return wall_seconds; }

  // Every write and sync that reached a file or folder, in order, with the
  // name it was opened by: a test finds the step to stop or fail at.
  struct file_event {
    bool sync;
    std::string path;
  };
  std::vector<file_event> file_events;
  // The write or sync of that number (in file_events) fails with fault_errno,
  // once.
  int64_t fault_at_event = -1;
  int fault_errno = 28;  // ENOSPC

  // A power cut: once the write or sync of that number is done, the machine
  // is gone. Nothing after it reaches any file (each write, sync, file made
  // or removed fails with EIO), and the writes since each file's last sync
  // are kept until lose_unsynced() says which of them the disk lost.
  int64_t power_cut_after = -1;
  bool power_is_cut() const {
    return power_cut_after >= 0 && static_cast<int64_t>(file_events.size()) > power_cut_after;
  }
  // Whether a sync reaches the system's disk too; crash tests, which say
  // themselves what the disk kept, go faster without.
  bool real_syncs = true;
  // How many writes were not synced when the power went.
  size_t unsynced_writes() const { return unsynced_.size(); }
  // Puts the files as the disk would hold them once the power is back: of
  // the writes not synced, those marked lost are not there (a write after
  // one lost still is, over the hole). Then power is back.
  void lose_unsynced(const std::vector<bool>& lost);

 private:
  struct unsynced_write {
    std::string path;
    int64_t offset;
    std::vector<uint8_t> before;  // the bytes it wrote over
    int64_t size_before;
    std::vector<uint8_t> bytes;
  };
  std::vector<unsynced_write> unsynced_;
  std::map<int, std::string> paths_;  // by handle, for the events
  std::set<int> own_files_;           // handles of the program's own files
  // Whether the next write or sync may go ahead: false once the power is
  // cut or when it is the faulty one (*err then says the errno).
  bool next_event(int handle, bool sync, int* err);

  struct script_item {
    enum { key, pause, resize, later, looks } kind;
    key_code code;
    int cols;
    int rows;
    char32_t character = 0;   // of a key_unicode
    std::string text = {};    // of a key_paste
    bool too_long = false;    // of a key_paste
    mouse_event report = {};  // of a key_mouse
  };
  std::deque<script_item> script_;
  os_new_files new_files_;
  int reads_past_script_ = 0;
  std::mutex reads_lock_;
  int past_real_end_handle_ = -1;
};

}  // namespace morva
