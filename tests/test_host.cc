/*
 * Serves the program scripted input, a fake clock and real files whose requests can be made to
 * fail. Tests queue script items; peek_key applies the resizes and time steps at the front, and
 * read_event takes the key behind them, idling through pauses, and records the screen as it stood.
 * File requests meet the planted faults and the counters before they go on to the os_ functions.
 * write_file, sync_file and sync_folder also pass next_event, which numbers them so that a fault
 * or power cut can be set at one number. lose_unsynced later rebuilds the files from the writes
 * kept since their last syncs.
 */
#include "tests/test_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/cp437.h"
#include "host/dir_search.h"
#include "host/key_decoder.h"
#include "host/keys.h"
#include "host/os_files.h"

namespace morva {

TestHost::TestHost() {
  set_host(this);
  set_files(this);
}
// Null is put back, not whatever was registered before, so two of these must not overlap: the end
// of one would unregister the other.
TestHost::~TestHost() {
  set_host(nullptr);
  set_files(nullptr);
}

void TestHost::keys(std::initializer_list<key_code> ks) {
  for (key_code k : ks) {
    if (k == no_key_now) {
      script_.push_back({script_item::pause, 0, 0, 0});
    } else {
      script_.push_back({script_item::key, k, 0, 0});
    }
  }
}

void TestHost::text(const std::string& s) {
  // Through unsigned char, so that byte 0xE9 becomes key 233 and not a negative code where char is
  // signed.
  for (unsigned char c : s) script_.push_back({script_item::key, static_cast<key_code>(c), 0, 0});
}

void TestHost::typed(const std::string& utf8) {
  KeyDecoder d;
  d.feed(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), 0);
  while (auto k = d.next(1000)) script_.push_back({script_item::key, *k, 0, 0, d.character()});
}

void TestHost::paste(const std::string& text) {
  script_item item{script_item::key, key_paste, 0, 0};
  item.text = text;
  script_.push_back(item);
}

void TestHost::paste_too_long() {
  script_item item{script_item::key, key_paste, 0, 0};
  item.too_long = true;
  script_.push_back(item);
}

void TestHost::mouse(int button, int col, int row, bool release) {
  script_item item{script_item::key, key_mouse, 0, 0};
  item.report = {button, col, row, release};
  script_.push_back(item);
}

name_status TestHost::look_up_name(const char* name, int open_handle) {
  return os_look_up_name(name, open_handle);
}

void TestHost::no_key() {
  script_.push_back({script_item::pause, 0, 0, 0});
}

void TestHost::no_key_for_looks(int looks) {
  // The count travels in the item's cols. At least one look finds no key, even for a count of 0,
  // because peek_key lowers the count before testing it.
  script_.push_back({script_item::looks, 0, looks, 0});
}

void TestHost::later(unsigned ms) {
  // The milliseconds also travel in cols, so they must fit an int.
  script_.push_back({script_item::later, 0, static_cast<int>(ms), 0});
}

void TestHost::resize(int cols, int rows) {
  script_.push_back({script_item::resize, 0, cols, rows});
}

std::optional<key_code> TestHost::peek_key() {
  // Resizes and time steps take effect as soon as anyone looks at the keyboard, and a row of them
  // is used up in one look, so the key behind them is seen with the new size and clock already
  // set.
  while (!script_.empty() && (script_.front().kind == script_item::resize ||
                              script_.front().kind == script_item::later)) {
    if (script_.front().kind == script_item::later) {
      now_ms += static_cast<uint64_t>(script_.front().cols);
    } else {
      terminal_cols = script_.front().cols;
      terminal_rows = script_.front().rows;
      set_resize_pending(true);
    }
    script_.pop_front();
  }
  if (script_.empty() && key_source) {
    // The key is queued and not just returned, so that repeated looks see the same key until
    // read_event takes it.
    if (auto k = key_source()) script_.push_back({script_item::key, *k, 0, 0});
  }
  if (script_.empty()) {
    // Looks count here as well as reads, and the count is not set back between them: the first 200
    // get Esc, the 201st stops the run.
    if (++reads_past_script_ > max_reads_past_script) {
      std::fprintf(stderr, "test host: the program kept reading keys after the script ended\n");
      std::abort();
    }
    return key_code{27};
  }
  // The pause stays at the front, since only idle() removes it; a loop that looks without idling
  // sees no key for as long as it runs.
  if (script_.front().kind == script_item::pause) return std::nullopt;
  if (script_.front().kind == script_item::looks) {
    // For three looks the count goes 2, 1, 0: three looks find nothing and the fourth reaches the
    // item behind.
    if (--script_.front().cols <= 0) script_.pop_front();
    return std::nullopt;
  }
  return script_.front().code;
}

input_event TestHost::read_event() {
  for (;;) {
    if (auto k = peek_key()) {
      input_event e;
      e.key = *k;
      // With the script empty, the key was the Esc given past its end, which has no item to take.
      // Otherwise the key is still at the front, and its text, character and mouse report go with
      // it.
      if (!script_.empty()) {
        e.character = script_.front().character;
        e.text = script_.front().text;
        e.too_long = script_.front().too_long;
        e.mouse = script_.front().report;
        script_.pop_front();
      }
      if (!record_reads) return e;
      // The five lists grow together, so one index means the same read in each of them;
      // row_at_read pairs a screen with its width that way.
      screens_at_read.emplace_back(video_memory, video_memory + screen_bytes());
      cursor_styles_at_read.push_back(cursor());
      cursors_at_read.emplace_back(cursor_col(), cursor_row());
      cols_at_read.push_back(screen_cols);
      times_at_read.push_back(now_ms);
      return e;
    }
    idle();
  }
}

void TestHost::idle() {
  ++idle_calls;
  // Each idle moves the clock by one millisecond, so a program that idles until some time has
  // passed does get there.
  ++now_ms;
  // One idle ends one pause; two pauses in a row need two.
  if (!script_.empty() && script_.front().kind == script_item::pause) script_.pop_front();
}

void TestHost::sleep_ms(unsigned ms) {
  sleeps_ms.push_back(ms);
  now_ms += ms;
}

void TestHost::sound_on(sound_kind kind) {
  // A new tone ends the one still sounding at the same millisecond, so recorded tones do not
  // overlap.
  if (sounding()) tones.back().end_ms = now_ms;
  tones.push_back({kind, now_ms, 0});
}

void TestHost::sound_off() {
  if (sounding()) tones.back().end_ms = now_ms;
}

bool TestHost::names_file(const char* name) {
  return os_names_file(name);
}

int TestHost::open_file(const char* name, file_mode mode) {
  // Noted before anything can fail, so opens lists the attempts, not just the files that were
  // opened.
  opens.emplace_back(name);
  if (mode == file_mode::read_update && read_update_errno != 0) return -read_update_errno;
  const int h = os_open_file(name, mode);
  if (h >= 0) {
    ++open_handles;
    paths_[h] = name;
  }
  return h;
}
int64_t TestHost::file_size(int handle) {
  return claimed_size >= 0 ? claimed_size : os_file_size(handle);
}
int TestHost::seek_file(int handle, int64_t offset) {
  // A planted failure returns before the offset is noted, so seeks holds no failed request.
  if (failing_seeks > 0) {
    --failing_seeks;
    return -failure_errno;
  }
  seeks.push_back(offset);
  // Under the reads' lock: a scan's threads may be reading meanwhile.
  const bool past_end = claimed_size >= 0 && offset > os_file_size(handle);
  {
    std::lock_guard<std::mutex> l(reads_lock_);
    // Only one handle is remembered, and each seek that gets this far sets or clears the mark,
    // whichever handle it is for.
    past_real_end_handle_ = past_end ? handle : -1;
  }
  // The system's own position has not moved, so read_file must go by the mark; without it, it
  // would read from the old position.
  if (past_end) return 0;
  return os_seek_file(handle, offset);
}
int64_t TestHost::read_at_any_thread(int handle, int64_t offset, void* buffer, int64_t count) {
  std::lock_guard<std::mutex> l(reads_lock_);
  // While faults are planted, every read here fails untold and is read
  // again on the main thread, whose reads meet the faults in their order.
  if (failing_reads > 0) return -failure_errno;
  if (handle == past_real_end_handle_) return 0;
  ++reads;
  const int64_t n = os_read_at(handle, offset, buffer, count);
  if (n > 0) bytes_read += n;
  return n;
}
int64_t TestHost::read_file(int handle, void* buffer, int64_t count) {
  std::lock_guard<std::mutex> l(reads_lock_);
  // With reads_before_failing 2 and failing_reads 1, two reads pass, the third fails and the
  // fourth passes again.
  if (failing_reads > 0 && reads_before_failing == 0) {
    --failing_reads;
    return -failure_errno;
  }
  if (reads_before_failing > 0) --reads_before_failing;
  ++reads;
  if (handle == past_real_end_handle_) return 0;
  const int64_t n = os_read_file(handle, buffer, count);
  if (n > 0) bytes_read += n;
  return n;
}
int64_t TestHost::write_file(int handle, const void* buffer, int64_t count) {
  // The program's own files (its journals) have faults of their own: the
  // writes counted and failed here are the user's files'.
  const bool own = own_files_.count(handle) != 0;
  if (!own && failing_writes > 0 && writes_before_failing == 0) {
    --failing_writes;
    return -failure_errno;
  }
  if (!own && writes_before_failing > 0) --writes_before_failing;
  int err = 0;
  // A write refused by failing_writes returned above and took no event number; one refused by
  // fault_at_event does take its number.
  if (!next_event(handle, false, &err)) return -err;
  if (!own) writes.push_back(count);
  if (power_cut_after >= 0) {
    // What it writes over, so that a power cut can take it back.
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    // Seeking to the end gives the size but moves the position, so it is put back before the write
    // below.
    const off_t size = ::lseek(handle, 0, SEEK_END);
    ::lseek(handle, at, SEEK_SET);
    unsynced_write w{paths_[handle], at, {}, size, {}};
    // Only bytes inside the old size are overwritten: writing 30 bytes at 90 in a file of 100
    // saves 10 of them. A write starting past the end saves none.
    const int64_t over = std::max<int64_t>(0, std::min<int64_t>(count, size - at));
    w.before.resize(static_cast<size_t>(over));
    if (over > 0 && ::pread(handle, w.before.data(), static_cast<size_t>(over), at) != over) {
      std::abort();
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    w.bytes.assign(p, p + count);
    unsynced_.push_back(std::move(w));
  }
  return os_write_file(handle, buffer, count);
}
int TestHost::sync_file(int handle) {
  const bool own = own_files_.count(handle) != 0;
  if (!own && failing_syncs > 0) {
    --failing_syncs;
    return -failure_errno;
  }
  int err = 0;
  if (!next_event(handle, true, &err)) return -err;
  if (!own) ++syncs;
  const int r = real_syncs ? os_sync_file(handle) : 0;
  // A sync settles writes by path, so those made through another handle opened by the same name
  // are dropped too. With real_syncs off, r is 0 and the writes count as kept by the disk all the
  // same.
  if (r == 0) {
    const std::string& path = paths_[handle];
    std::erase_if(unsynced_, [&path](const unsynced_write& w) { return w.path == path; });
  }
  return r;
}
void TestHost::close_file(int handle) {
  if (handle >= 0) --open_handles;
  // The system may give the same number to a later file, which must not inherit this one's path or
  // its place among the program's own files.
  paths_.erase(handle);
  own_files_.erase(handle);
  os_close_file(handle);
}

bool TestHost::next_event(int handle, bool sync, int* err) {
  // An event's number is its index in file_events. With power_cut_after 2, events 0, 1 and 2 go
  // ahead; later ones get EIO and are not recorded.
  if (power_is_cut()) {
    *err = EIO;
    return false;
  }
  file_events.push_back({sync, paths_[handle]});
  // The failing event is already recorded, so trying again takes the next number and passes.
  if (static_cast<int64_t>(file_events.size()) - 1 == fault_at_event) {
    *err = fault_errno;
    return false;
  }
  return true;
}

int TestHost::open_private_folder(const char* path) {
  const int h = os_open_private_folder(path);
  if (h >= 0) {
    ++open_handles;
    paths_[h] = path;
  }
  return h;
}

int TestHost::open_in_folder(int folder, const char* name, bool create) {
  // After a power cut only opening with create is refused; a file that is there can still be
  // opened.
  if (create && power_is_cut()) return -EIO;
  const int h = os_open_in_folder(folder, name, create);
  if (h >= 0) {
    ++open_handles;
    paths_[h] = paths_[folder] + "/" + name;
    own_files_.insert(h);
  }
  return h;
}

int TestHost::remove_in_folder(int folder, const char* name) {
  if (power_is_cut()) return -EIO;
  const std::string path = paths_[folder] + "/" + name;
  // Writes kept for a removed file are forgotten, or lose_unsynced would apply them to a later
  // file of the same name.
  std::erase_if(unsynced_, [&path](const unsynced_write& w) { return w.path == path; });
  return os_remove_in_folder(folder, name);
}

int TestHost::sync_folder(int folder) {
  int err = 0;
  if (!next_event(folder, true, &err)) return -err;
  return real_syncs ? os_sync_folder(folder) : 0;
}

void TestHost::lose_unsynced(const std::vector<bool>& lost) {
  auto with_file = [](const std::string& path, auto work) {
    // Opened afresh by path, because the handle that wrote may be closed by now.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;  // removed since
    work(fd);
    ::close(fd);
  };
  // Back to what the disk held at the last syncs, then the writes it kept.
  for (size_t i = unsynced_.size(); i-- > 0;) {
    // Newest first: if one write put A over x and the next B over A, undoing B gives A and then x.
    // The other order would end at A.
    const unsynced_write& w = unsynced_[i];
    with_file(w.path, [&w](int fd) {
      if (::pwrite(fd, w.before.data(), w.before.size(), w.offset) !=
              static_cast<ssize_t>(w.before.size()) ||
          ::ftruncate(fd, std::max<int64_t>(w.size_before, 0)) != 0) {
        std::abort();  // a write that grew the file is cut off again
      }
    });
  }
  for (size_t i = 0; i < unsynced_.size(); ++i) {
    // Writes beyond the end of lost count as kept, so an empty list loses nothing.
    if (i < lost.size() && lost[i]) continue;
    const unsynced_write& w = unsynced_[i];
    with_file(w.path, [&w](int fd) {
      if (::pwrite(fd, w.bytes.data(), w.bytes.size(), w.offset) !=
          static_cast<ssize_t>(w.bytes.size())) {
        std::abort();
      }
    });
  }
  unsynced_.clear();
  // Clearing the cut and the events starts the numbering again at 0; fault_at_event stays as the
  // test set it.
  power_cut_after = -1;
  file_events.clear();
}

void TestHost::end_program(int status, const std::string& words) {
  std::fflush(stdout);
  if (!words.empty()) std::fprintf(stderr, "morva: %s\n", words.c_str());
  // _Exit runs no destructors and need not flush streams, hence the flush of stdout above.
  std::_Exit(status);
}

bool TestHost::list_directory(const std::string& dir, const std::string& name_pattern,
                              std::vector<dir_entry>* entries) {
  if (real_directories) return os_list_directory(dir, name_pattern, entries);
  // The path must match its key exactly: "/data" does not find "/data/". An unknown directory
  // gives false, while a known one with no matching name gives true and adds nothing.
  const auto it = directories.find(dir);
  if (it == directories.end()) return false;
  for (const auto& e : it->second) {
    if (name_matches(name_pattern, e.name)) entries->push_back(e);
  }
  return true;
}

uint8_t TestHost::char_at(int col, int row) const {
  // A cell is two bytes, character then attribute. On 80 columns, column 3 of row 2 is at (80 + 2)
  // * 2 = 164, its attribute at 165.
  return video_memory[((row - 1) * screen_cols + col - 1) * 2];
}

uint8_t TestHost::attr_at(int col, int row) const {
  return video_memory[((row - 1) * screen_cols + col - 1) * 2 + 1];
}

uint8_t TestHost::char_at(const std::vector<uint8_t>& screen, int col, int row, int cols) {
  // A screen kept before a resize needs its own width passed, or the rows are cut at the wrong
  // places.
  if (cols == 0) cols = screen_cols;
  return screen.at(static_cast<size_t>(((row - 1) * cols + col - 1) * 2));
}

uint8_t TestHost::attr_at(const std::vector<uint8_t>& screen, int col, int row, int cols) {
  if (cols == 0) cols = screen_cols;
  return screen.at(static_cast<size_t>(((row - 1) * cols + col - 1) * 2 + 1));
}

std::string TestHost::text_at(int col, int row, int width) const {
  std::string out;
  // The result has one glyph a cell, but may be longer than width in bytes, as glyphs outside
  // ASCII take several in UTF-8.
  for (int c = col; c < col + width; ++c) append_utf8(&out, cp437_glyphs[char_at(c, row)]);
  return out;
}

std::string TestHost::text_at(const std::vector<uint8_t>& screen, int col, int row, int width,
                              int cols) {
  if (cols == 0) cols = screen_cols;
  std::string out;
  for (int c = col; c < col + width; ++c) {
    append_utf8(&out, cp437_glyphs[screen[static_cast<size_t>(((row - 1) * cols + c - 1) * 2)]]);
  }
  return out;
}

std::string TestHost::row_text(int row) const {
  return row_text(std::vector<uint8_t>(video_memory, video_memory + screen_bytes()), row);
}

std::string TestHost::row_text(const std::vector<uint8_t>& screen, int row, int cols) {
  if (cols == 0) cols = screen_cols;
  std::string out;
  for (int c = 0; c < cols; ++c) {
    append_utf8(&out, cp437_glyphs[screen[static_cast<size_t>(((row - 1) * cols + c) * 2)]]);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TestHost::row_at_read(size_t read, int row) const {
  return row_text(screens_at_read.at(read), row, cols_at_read.at(read));
}

}  // namespace morva
