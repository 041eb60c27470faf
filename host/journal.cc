#include "host/journal.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/file_layer.h"

namespace morva {

namespace {

// The layout, little-endian throughout. The header: the magic, the version,
// the label's and the path's lengths, a word kept zero, the file's device,
// inode and size, the time, the label, the path, and the header's checksum.
// Then frames: a tag, the frame's type, its batch, a word kept zero, its
// payload's length and the checksum of those; the payload; the payload's
// checksum (seeded with the header's, so that the two go together).
constexpr char journal_magic[8] = {'M', 'O', 'R', 'V', 'A', 'J', 'N', 'L'};
constexpr size_t header_fixed = 56;
constexpr uint32_t frame_tag = 0x52464a4d;  // "MJFR"
constexpr size_t frame_head = 32;
constexpr size_t frame_sum = 8;
// A region's payload: its offset and length, a checksum of its new bytes
// for each block it touches, its old bytes. A batch's end: the count of
// its regions and of their bytes. The end of the write: those of all.
enum frame_type : uint32_t { frame_region = 1, frame_batch_end = 2, frame_finished = 3 };
constexpr size_t region_fixed = 16;
constexpr size_t counts_payload = 16;
// Old bytes are copied, and new bytes made, this much at a time.
constexpr int64_t copy_step = int64_t{1} << 20;
// What goes to the journal is handed to the system in pieces of about this.
constexpr size_t flush_at = size_t{1} << 20;
constexpr int64_t writeback_least = int64_t{64} << 10;
// Small writes are started on their way once they span this much.
constexpr int64_t writeback_span = int64_t{64} << 20;

void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The blocks of the file that [offset, offset + length) touches.
int64_t blocks_of(int64_t offset, int64_t length) {
  if (length <= 0) return 0;
  return (offset + length - 1) / journal_block - offset / journal_block + 1;
}

// Where, from a region's start, each piece of its bytes ends: pieces of
// about copy_step that end on block boundaries of the file.
int64_t piece_end(int64_t offset, int64_t at, int64_t length) {
  const int64_t end = (offset + at + copy_step) / journal_block * journal_block - offset;
  return std::min(std::max(end, at + 1), length);
}

struct xxh3_stream {
  XXH3_state_t* state = XXH3_createState();
  explicit xxh3_stream(uint64_t seed) {
    if (state == nullptr) std::abort();
    XXH3_64bits_reset_withSeed(state, seed);
  }
  ~xxh3_stream() { XXH3_freeState(state); }
  xxh3_stream(const xxh3_stream&) = delete;
  xxh3_stream& operator=(const xxh3_stream&) = delete;
  void add(const void* p, size_t n) { XXH3_64bits_update(state, p, n); }
  uint64_t sum() const { return XXH3_64bits_digest(state); }
};

struct frame {
  uint32_t type = 0;
  uint32_t batch = 0;
  uint64_t length = 0;
  uint64_t head_sum = 0;
};

void put_frame_head(uint8_t* p, uint32_t type, uint32_t batch, uint64_t length) {
  put_u32(p, frame_tag);
  put_u32(p + 4, type);
  put_u32(p + 8, batch);
  put_u32(p + 12, 0);
  put_u64(p + 16, length);
  put_u64(p + 24, XXH3_64bits(p, 24));
}

bool read_frame_head(const uint8_t* p, frame* f) {
  if (get_u32(p) != frame_tag || get_u32(p + 12) != 0) return false;
  if (get_u64(p + 24) != XXH3_64bits(p, 24)) return false;
  *f = {get_u32(p + 4), get_u32(p + 8), get_u64(p + 16), get_u64(p + 24)};
  return true;
}

bool read_exact(const journal_read_fn& read, int64_t at, void* out, int64_t count) {
  return read(at, out, count) == count;
}

// Whether a whole, sound frame head of a batch after `batch` lies anywhere
// from `from` on: damage before it is damage in the middle, since a batch
// is written only once the one before it is synced.
bool later_batch_after(const journal_read_fn& read, int64_t from, int64_t size, uint32_t batch) {
  std::vector<uint8_t> piece;
  for (int64_t at = from; at + static_cast<int64_t>(frame_head) <= size;) {
    const int64_t n = std::min<int64_t>(copy_step, size - at);
    piece.resize(static_cast<size_t>(n));
    if (!read_exact(read, at, piece.data(), n)) return false;
    for (int64_t i = 0; i + static_cast<int64_t>(frame_head) <= n; ++i) {
      frame f;
      if (piece[static_cast<size_t>(i)] == 'M' &&
          read_frame_head(&piece[static_cast<size_t>(i)], &f) && f.batch > batch) {
        return true;
      }
    }
    // The next piece starts where a head could still begin.
    at += std::max<int64_t>(1, n - static_cast<int64_t>(frame_head) + 1);
  }
  return false;
}

}  // namespace

journal_region bytes_region(int64_t offset, const uint8_t* data, int64_t length) {
  return {offset, length, [data](int64_t at, uint8_t* out, size_t count) {
            std::memcpy(out, data + at, count);
            return true;
          }};
}

journal_region fill_region(int64_t offset, int64_t length, std::vector<uint8_t> pattern) {
  if (pattern.empty()) pattern.push_back(0);
  // Whole patterns to a step and a step's worth more, so that any piece
  // is one copy from the right place of it.
  const size_t n = pattern.size();
  auto unit = std::make_shared<std::vector<uint8_t>>();
  const size_t unit_size =
      (static_cast<size_t>(copy_step) / n + 2) * n + static_cast<size_t>(copy_step);
  unit->resize(unit_size);
  for (size_t i = 0; i < unit_size; ++i) (*unit)[i] = pattern[i % n];
  return {offset, length, [unit, n](int64_t at, uint8_t* out, size_t count) {
            size_t done = 0;
            while (done < count) {
              const size_t from = static_cast<size_t>(at + static_cast<int64_t>(done)) % n;
              const size_t take = std::min(count - done, unit->size() - from);
              std::memcpy(out + done, unit->data() + from, take);
              done += take;
            }
            return true;
          }};
}

int64_t journal_contents::bytes() const {
  int64_t n = 0;
  for (const auto& r : records) n += r.length;
  return n;
}

int64_t left_journal::count(region_holds h) const {
  return std::count(holds.begin(), holds.end(), h);
}

bool parse_journal(const journal_read_fn& read, int64_t size, journal_contents* out,
                   std::string* reason) {
  *out = {};
  uint8_t fixed[header_fixed];
  if (size < static_cast<int64_t>(header_fixed + frame_sum) ||
      !read_exact(read, 0, fixed, header_fixed)) {
    *reason = "it is cut short in its header";
    return false;
  }
  // A fresh journal reads as zeros where its first write never reached the
  // disk: a crash before its first sync, when the file was not yet touched.
  if (std::all_of(fixed, fixed + sizeof journal_magic, [](uint8_t c) { return c == 0; })) {
    out->unused_tail = size;
    return true;
  }
  if (std::memcmp(fixed, journal_magic, sizeof journal_magic) != 0) {
    *reason = "it is not a Morva journal";
    return false;
  }
  const uint32_t version = get_u32(fixed + 8);
  if (version != journal_version) {
    *reason =
        "it is of version " + std::to_string(version) + ", not " + std::to_string(journal_version);
    return false;
  }
  const uint32_t label_length = get_u32(fixed + 12);
  const uint32_t path_length = get_u32(fixed + 16);
  if (label_length > journal_label_limit || path_length > journal_path_limit ||
      get_u32(fixed + 20) != 0) {
    *reason = "its header is damaged";
    return false;
  }
  const int64_t header_size =
      static_cast<int64_t>(header_fixed + label_length + path_length + frame_sum);
  std::vector<uint8_t> header(static_cast<size_t>(header_size));
  if (size < header_size || !read_exact(read, 0, header.data(), header_size)) {
    *reason = "it is cut short in its header";
    return false;
  }
  if (get_u64(&header[static_cast<size_t>(header_size) - frame_sum]) !=
      XXH3_64bits(header.data(), static_cast<size_t>(header_size) - frame_sum)) {
    *reason = "its header is damaged";
    return false;
  }
  out->file.device = get_u64(fixed + 24);
  out->file.inode = get_u64(fixed + 32);
  out->file.size = static_cast<int64_t>(get_u64(fixed + 40));
  out->time = static_cast<int64_t>(get_u64(fixed + 48));
  out->label.assign(reinterpret_cast<const char*>(&header[header_fixed]), label_length);
  out->path.assign(reinterpret_cast<const char*>(&header[header_fixed + label_length]),
                   path_length);
  if (out->file.size < 0) {
    *reason = "its header is damaged";
    return false;
  }

  const auto damaged = [reason](int64_t at, const char* what) {
    *reason =
        std::string("it is damaged at byte ").append(std::to_string(at)).append(": ").append(what);
    return false;
  };
  std::vector<journal_record> batch_records;
  int64_t batch_bytes = 0;
  uint32_t batch = 1;
  int64_t committed = header_size;
  std::vector<uint8_t> piece;
  for (int64_t at = header_size; at < size;) {
    uint8_t head[frame_head];
    frame f;
    if (size - at < static_cast<int64_t>(frame_head + frame_sum)) break;  // cut short
    if (!read_exact(read, at, head, frame_head)) return damaged(at, "it cannot be read");
    bool sound = read_frame_head(head, &f);
    if (sound && f.length > static_cast<uint64_t>(size - at) - frame_head - frame_sum) break;
    if (sound && f.batch != batch) return damaged(at, "its batches are out of order");
    const int64_t payload_at = at + static_cast<int64_t>(frame_head);
    const int64_t length = static_cast<int64_t>(f.length);
    uint8_t fixed_part[region_fixed] = {};
    if (sound) {
      // The payload's checksum, read a piece at a time.
      xxh3_stream sum(f.head_sum);
      for (int64_t done = 0; done < length;) {
        const int64_t n = std::min(copy_step, length - done);
        piece.resize(static_cast<size_t>(n));
        if (!read_exact(read, payload_at + done, piece.data(), n))
          return damaged(at, "it cannot be read");
        if (done == 0)
          std::memcpy(fixed_part, piece.data(), std::min<size_t>(region_fixed, piece.size()));
        sum.add(piece.data(), piece.size());
        done += n;
      }
      uint8_t stored[frame_sum];
      if (!read_exact(read, payload_at + length, stored, frame_sum))
        return damaged(at, "it cannot be read");
      sound = get_u64(stored) == sum.sum();
    }
    if (!sound) {
      if (later_batch_after(read, at + 1, size, batch))
        return damaged(at, "a checksum does not match");
      break;  // the last batch, cut short by a crash before its sync ended
    }
    const int64_t next = payload_at + length + static_cast<int64_t>(frame_sum);
    if (f.type == frame_region) {
      if (length < static_cast<int64_t>(region_fixed)) return damaged(at, "a region is too short");
      const int64_t offset = static_cast<int64_t>(get_u64(fixed_part));
      const int64_t count = static_cast<int64_t>(get_u64(fixed_part + 8));
      if (offset < 0 || count <= 0 || count > out->file.size || offset > out->file.size - count) {
        return damaged(at, "a region lies outside the file");
      }
      const int64_t sums = blocks_of(offset, count) * static_cast<int64_t>(frame_sum);
      if (length != static_cast<int64_t>(region_fixed) + sums + count) {
        return damaged(at, "a region's length does not add up");
      }
      batch_records.push_back({offset, count, payload_at + static_cast<int64_t>(region_fixed),
                               payload_at + static_cast<int64_t>(region_fixed) + sums});
      batch_bytes += count;
    } else if (f.type == frame_batch_end || f.type == frame_finished) {
      if (length != static_cast<int64_t>(counts_payload)) return damaged(at, "a count is damaged");
      const uint64_t regions = get_u64(fixed_part);
      const uint64_t bytes = get_u64(fixed_part + 8);
      if (f.type == frame_batch_end) {
        if (regions != batch_records.size() || bytes != static_cast<uint64_t>(batch_bytes) ||
            batch_records.empty()) {
          return damaged(at, "a batch's count does not match its regions");
        }
        out->records.insert(out->records.end(), batch_records.begin(), batch_records.end());
        batch_records.clear();
        batch_bytes = 0;
        ++batch;
        committed = next;
      } else {
        if (!batch_records.empty() || regions != out->records.size() ||
            bytes != static_cast<uint64_t>(out->bytes())) {
          return damaged(at, "its end's count does not match its regions");
        }
        // What follows the end is never read: a batch that failed before it
        // was written over.
        out->finished = true;
        committed = size;
        break;
      }
    } else {
      return damaged(at, "a frame is of an unknown kind");
    }
    at = next;
  }
  out->unused_tail = size - committed;
  return true;
}

// The session.

namespace {

// The sessions open now, for make_ahead_all.
std::vector<journal_session*>& open_sessions() {
  static std::vector<journal_session*> open;
  return open;
}

}  // namespace

void journal_session::make_ahead_all() {
  for (journal_session* s : open_sessions()) s->make_ahead();
}

void journal_session::make_ahead() {
  if (!ahead_wanted_ || ahead_ >= 0 || under_way_ || folder_ < 0) return;
  ahead_wanted_ = false;
  for (int tries = 0;; ++tries) {
    ahead_name_ = prefix() + std::to_string(next_number_++) + ".journal";
    ahead_ = files().open_in_folder(folder_, ahead_name_.c_str(), true);
    if (ahead_ >= 0) break;
    if (ahead_ != -EEXIST || tries > 100) {
      ahead_ = -1;
      return;
    }
  }
  // Its name reaches the disk now, not on the write's way.
  if (files().sync_folder(folder_) < 0) {
    files().close_file(ahead_);
    files().remove_in_folder(folder_, ahead_name_.c_str());
    ahead_ = -1;
  }
}

std::unique_ptr<journal_session> journal_session::open(const std::string& folder,
                                                       const std::string& name, int handle,
                                                       std::string* reason) {
  std::unique_ptr<journal_session> s(new journal_session);
  s->folder_name_ = folder;
  s->path_ = name;
  s->file_ = handle;
  if (folder.empty()) {
    *reason = "there is no folder for the journal (neither XDG_STATE_HOME nor HOME is set)";
    return nullptr;
  }
  int r = files().identify_file(handle, &s->id_);
  if (r < 0) {
    s->fail(reason, "the file cannot be told apart", -r);
    return nullptr;
  }
  r = files().lock_file(handle);
  if (r == -EWOULDBLOCK) {
    *reason = "another Morva is writing this file";
    return nullptr;
  }
  if (r < 0) {
    s->fail(reason, "the file cannot be locked", -r);
    return nullptr;
  }
  s->folder_ = files().open_private_folder(folder.c_str());
  if (s->folder_ < 0) {
    const int err = -s->folder_;
    if (err == ELOOP) {
      *reason = "the journal folder " + folder + " is a symbolic link";
    } else if (err == EPERM) {
      *reason = "the journal folder " + folder + " is not the user's own, or others may use it";
    } else {
      s->fail(reason, "the journal folder cannot be made", err);
    }
    return nullptr;
  }
  // Numbers go on from the highest left, so that newer is higher.
  std::vector<std::string> names;
  files().list_folder(s->folder_, &names);
  for (const auto& n : names) {
    if (n.rfind(s->prefix(), 0) != 0) continue;
    const uint64_t number = std::strtoull(n.c_str() + s->prefix().size(), nullptr, 10);
    s->next_number_ = std::max(s->next_number_, number + 1);
  }
  open_sessions().push_back(s.get());
  return s;
}

journal_session::~journal_session() {
  if (under_way_) {
    // Never finished: the file may hold some of its writes, so the journal
    // stays for the next open; if no batch reached the file, it goes.
    files().close_file(journal_);
    if (committed_ == 0) files().remove_in_folder(folder_, current_.name.c_str());
  }
  for (const auto& [name, h] : readers_) {
    if (h >= 0) files().close_file(h);
  }
  for (const auto& n : finished_) files().remove_in_folder(folder_, n.c_str());
  const bool had_ahead = ahead_ >= 0;
  if (had_ahead) {
    files().close_file(ahead_);
    files().remove_in_folder(folder_, ahead_name_.c_str());
  }
  if (!finished_.empty() || under_way_ || had_ahead) files().sync_folder(folder_);
  if (folder_ >= 0) files().close_file(folder_);
  auto& open = open_sessions();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

std::string journal_session::prefix() const {
  char p[48];
  std::snprintf(p, sizeof p, "%" PRIx64 "-%" PRIx64 "-", id_.device, id_.inode);
  return p;
}

bool journal_session::fail(std::string* reason, const std::string& what, int err) {
  if (err == ENOSPC || err == EDQUOT) {
    *reason = what + ": no space left in " + folder_name_;
  } else {
    *reason = what + ": " + std::strerror(err);
  }
  return false;
}

int journal_session::journal_handle(const std::string& name) {
  return files().open_in_folder(folder_, name.c_str(), false);
}

namespace {

journal_read_fn reader_of(int handle) {
  return [handle](int64_t at, void* out, int64_t count) -> int64_t {
    if (files().seek_file(handle, at) != 0) return -1;
    int64_t got = 0;
    while (got < count) {
      const int64_t n = files().read_file(handle, static_cast<uint8_t*>(out) + got, count - got);
      if (n <= 0) break;
      got += n;
    }
    return got;
  };
}

}  // namespace

region_holds journal_session::holds(int journal, const journal_record& r) {
  const journal_read_fn read = reader_of(journal);
  bool all_old = true, all_new = true;
  std::vector<uint8_t> old, sums;
  read_buffer now;
  for (int64_t at = 0; at < r.length;) {
    const int64_t end = piece_end(r.offset, at, r.length);
    const int64_t n = end - at;
    uint8_t* here = now.room(r.offset + at, static_cast<size_t>(n));
    old.resize(static_cast<size_t>(n));
    const int64_t first_block = (r.offset + at) / journal_block - r.offset / journal_block;
    const int64_t blocks = blocks_of(r.offset + at, n);
    sums.resize(static_cast<size_t>(blocks) * frame_sum);
    if (!file_read_exactly(file_, r.offset + at, here, n) ||
        !read_exact(read, r.old_at + at, old.data(), n) ||
        !read_exact(read, r.sums_at + first_block * static_cast<int64_t>(frame_sum), sums.data(),
                    static_cast<int64_t>(sums.size()))) {
      return region_holds::neither;
    }
    for (int64_t b = 0; b < blocks; ++b) {
      // The block's part of this piece, by the file's block boundaries.
      const int64_t from = std::max<int64_t>(
          0, (r.offset + at) / journal_block * journal_block + b * journal_block - (r.offset + at));
      const int64_t to = std::min<int64_t>(n, (r.offset + at) / journal_block * journal_block +
                                                  (b + 1) * journal_block - (r.offset + at));
      const size_t len = static_cast<size_t>(to - from);
      const bool is_old = std::memcmp(here + from, old.data() + from, len) == 0;
      const bool is_new =
          XXH3_64bits(here + from, len) == get_u64(&sums[static_cast<size_t>(b) * frame_sum]);
      if (!is_old && !is_new) return region_holds::neither;
      all_old = all_old && is_old;
      all_new = all_new && is_new;
    }
    at = end;
  }
  if (all_old) return region_holds::old_bytes;
  return all_new ? region_holds::new_bytes : region_holds::some_of_each;
}

std::vector<left_journal> journal_session::find_left_journals() {
  std::vector<std::string> names;
  std::vector<left_journal> found;
  if (!files().list_folder(folder_, &names)) return found;
  std::vector<std::pair<uint64_t, std::string>> mine;
  for (auto& n : names) {
    if (n.rfind(prefix(), 0) != 0 || n == current_.name || (ahead_ >= 0 && n == ahead_name_)) continue;
    if (std::find(finished_.begin(), finished_.end(), n) != finished_.end()) continue;
    mine.emplace_back(std::strtoull(n.c_str() + prefix().size(), nullptr, 10), n);
  }
  std::sort(mine.rbegin(), mine.rend());
  bool removed = false;
  for (const auto& [number, name] : mine) {
    left_journal j;
    j.name = name;
    const int h = journal_handle(name);
    if (h < 0) {
      j.reason = h == -EPERM ? "it is not the user's own"
                             : "it cannot be read: " + std::string(std::strerror(-h));
      found.push_back(std::move(j));
      continue;
    }
    const int64_t size = files().file_size(h);
    const bool sound = size >= 0 && parse_journal(reader_of(h), size, &j.contents, &j.reason);
    if (size == 0 || (sound && (j.contents.finished || j.contents.records.empty()))) {
      // Nothing of it can be in the file that is not meant to be there.
      files().close_file(h);
      files().remove_in_folder(folder_, name.c_str());
      removed = true;
      continue;
    }
    if (sound) {
      file_identity now;
      files().identify_file(file_, &now);
      if (j.contents.file.device != now.device || j.contents.file.inode != now.inode) {
        j.reason = "it is a journal of another file";
      } else if (j.contents.file.size != now.size) {
        j.reason = "the file is " + std::to_string(now.size) + " bytes long now, " +
                   std::to_string(j.contents.file.size) + " when the journal was written";
      } else {
        for (const auto& r : j.contents.records) j.holds.push_back(holds(h, r));
        const auto neither = std::find(j.holds.begin(), j.holds.end(), region_holds::neither);
        if (neither != j.holds.end()) {
          j.reason =
              "the bytes at offset " +
              std::to_string(
                  j.contents.records[static_cast<size_t>(neither - j.holds.begin())].offset) +
              " are neither the old nor the new ones: the file was changed since";
        }
      }
    }
    files().close_file(h);
    found.push_back(std::move(j));
  }
  if (removed) files().sync_folder(folder_);
  return found;
}

bool journal_session::put_back(const left_journal& j, std::string* reason) {
  if (!j.reason.empty()) {
    *reason = j.reason;
    return false;
  }
  const int h = journal_handle(j.name);
  if (h < 0) return fail(reason, "the journal cannot be read", -h);
  const journal_read_fn read = reader_of(h);
  bool ok = true;
  std::vector<uint8_t> old;
  read_buffer now;
  // Newest first: where regions overlap, the oldest bytes are the last
  // written.
  for (auto r = j.contents.records.rbegin(); ok && r != j.contents.records.rend(); ++r) {
    for (int64_t at = 0; ok && at < r->length;) {
      const int64_t end = piece_end(r->offset, at, r->length);
      const int64_t n = end - at;
      old.resize(static_cast<size_t>(n));
      uint8_t* here = now.room(r->offset + at, static_cast<size_t>(n));
      if (!read_exact(read, r->old_at + at, old.data(), n)) {
        ok = fail(reason, "the journal cannot be read", EIO);
        break;
      }
      // What still holds its old bytes is left as it is.
      if (file_read_at(file_, r->offset + at, here, n) != n ||
          std::memcmp(here, old.data(), static_cast<size_t>(n)) != 0) {
        file_seek(file_, r->offset + at);
        if (file_write(file_, old.data(), n) != n) {
          *reason =
              "the old bytes could not be written at offset " + std::to_string(r->offset + at);
          ok = false;
        }
      }
      at = end;
    }
  }
  files().close_file(h);
  if (ok && !file_sync(file_)) {
    *reason = "the file could not be synced";
    ok = false;
  }
  // Unsynced, the journal stays: put back again, it leaves what is back.
  return ok && retire(j, reason);
}

bool journal_session::retire(const left_journal& j, std::string* reason) {
  int r = files().remove_in_folder(folder_, j.name.c_str());
  if (r < 0 && r != -ENOENT) return fail(reason, "the journal cannot be removed", -r);
  r = files().sync_folder(folder_);
  if (r < 0) return fail(reason, "the journal folder cannot be synced", -r);
  return true;
}

bool journal_session::begin(const std::string& label, std::string* reason) {
  if (under_way_) {
    *reason = "a write is under way";
    return false;
  }
  int r = files().identify_file(file_, &id_);
  if (r < 0) return fail(reason, "the file cannot be told apart", -r);
  current_ = {};
  reached_file_ = false;
  current_.contents.file = id_;
  current_.contents.path = path_.substr(0, journal_path_limit);
  current_.contents.label = label.substr(0, journal_label_limit);
  current_.contents.time = files().wall_time();
  // The next one is made ahead of the write after this one.
  ahead_wanted_ = true;
  const bool made_ahead = ahead_ >= 0;
  if (made_ahead) {
    current_.name = ahead_name_;
    journal_ = ahead_;
    ahead_ = -1;
  }
  for (int tries = 0; !made_ahead; ++tries) {
    current_.name = prefix() + std::to_string(next_number_++) + ".journal";
    journal_ = files().open_in_folder(folder_, current_.name.c_str(), true);
    if (journal_ >= 0) break;
    if (journal_ != -EEXIST || tries > 100)
      return fail(reason, "the journal cannot be made", -journal_);
  }
  const std::string& l = current_.contents.label;
  const std::string& p = current_.contents.path;
  out_.assign(header_fixed, 0);
  std::memcpy(out_.data(), journal_magic, sizeof journal_magic);
  put_u32(&out_[8], journal_version);
  put_u32(&out_[12], static_cast<uint32_t>(l.size()));
  put_u32(&out_[16], static_cast<uint32_t>(p.size()));
  put_u64(&out_[24], id_.device);
  put_u64(&out_[32], id_.inode);
  put_u64(&out_[40], static_cast<uint64_t>(id_.size));
  put_u64(&out_[48], static_cast<uint64_t>(current_.contents.time));
  out_.insert(out_.end(), l.begin(), l.end());
  out_.insert(out_.end(), p.begin(), p.end());
  out_.resize(out_.size() + frame_sum);
  put_u64(&out_[out_.size() - frame_sum], XXH3_64bits(out_.data(), out_.size() - frame_sum));
  // A new write: what was taken back can no longer be written again.
  if (!keep_taken_back_) undone_.clear();
  under_way_ = true;
  stopped_ = false;
  batch_ = 1;
  committed_ = 0;
  written_ = 0;
  // A journal made ahead has its name on the disk already.
  folder_synced_ = made_ahead;
  return true;
}

bool journal_session::flush(std::string* reason) {
  size_t done = 0;
  while (done < out_.size()) {
    const int64_t n =
        files().write_file(journal_, out_.data() + done, static_cast<int64_t>(out_.size() - done));
    if (n <= 0) {
      out_.clear();
      return fail(reason, "the journal cannot be written", n < 0 ? static_cast<int>(-n) : EIO);
    }
    done += static_cast<size_t>(n);
    written_ += n;
  }
  // The journal's sync before the file's first write then waits for less:
  // its bytes go to the device while the next old bytes are read.
  files().start_writeback(journal_, written_ - static_cast<int64_t>(done),
                          static_cast<int64_t>(done));
  out_.clear();
  return true;
}

bool journal_session::append_frame(uint32_t type, const uint8_t* payload, size_t size,
                                   std::string* reason) {
  uint8_t head[frame_head];
  put_frame_head(head, type, batch_, size);
  out_.insert(out_.end(), head, head + frame_head);
  out_.insert(out_.end(), payload, payload + size);
  uint8_t sum[frame_sum];
  put_u64(sum, XXH3_64bits_withSeed(payload, size, get_u64(head + 24)));
  out_.insert(out_.end(), sum, sum + frame_sum);
  return out_.size() < flush_at || flush(reason);
}

bool journal_session::append_region(const journal_region& r, std::string* reason) {
  const int64_t blocks = blocks_of(r.offset, r.length);
  std::vector<uint8_t> fixed(region_fixed + static_cast<size_t>(blocks) * frame_sum);
  put_u64(&fixed[0], static_cast<uint64_t>(r.offset));
  put_u64(&fixed[8], static_cast<uint64_t>(r.length));
  // The checksums of the new bytes, block by block of the file.
  std::vector<uint8_t> piece;
  for (int64_t at = 0; at < r.length;) {
    const int64_t end = piece_end(r.offset, at, r.length);
    piece.resize(static_cast<size_t>(end - at));
    if (!r.bytes(at, piece.data(), piece.size())) {
      *reason = "the new bytes cannot be had";
      return false;
    }
    for (int64_t from = at; from < end;) {
      const int64_t to = std::min(
          end, (r.offset + from) / journal_block * journal_block + journal_block - r.offset);
      const int64_t block = (r.offset + from) / journal_block - r.offset / journal_block;
      put_u64(&fixed[region_fixed + static_cast<size_t>(block) * frame_sum],
              XXH3_64bits(&piece[static_cast<size_t>(from - at)], static_cast<size_t>(to - from)));
      from = to;
    }
    at = end;
  }
  const uint64_t payload = fixed.size() + static_cast<uint64_t>(r.length);
  uint8_t head[frame_head];
  put_frame_head(head, frame_region, batch_, payload);
  xxh3_stream sum(get_u64(head + 24));
  sum.add(fixed.data(), fixed.size());
  out_.insert(out_.end(), head, head + frame_head);
  out_.insert(out_.end(), fixed.begin(), fixed.end());
  const int64_t sums_at = written_ + static_cast<int64_t>(out_.size()) -
                          static_cast<int64_t>(fixed.size()) + static_cast<int64_t>(region_fixed);
  const int64_t old_at = sums_at + blocks * static_cast<int64_t>(frame_sum);
  // The old bytes, straight from the file into the journal's buffer.
  for (int64_t at = 0; at < r.length;) {
    const int64_t n = std::min(copy_step, r.length - at);
    const size_t start = out_.size();
    out_.resize(start + static_cast<size_t>(n));
    if (!file_read_exactly(file_, r.offset + at, &out_[start], n)) {
      out_.clear();
      *reason = "the old bytes at offset " + std::to_string(r.offset + at) + " cannot be read";
      return false;
    }
    sum.add(&out_[start], static_cast<size_t>(n));
    at += n;
    if (out_.size() >= flush_at && !flush(reason)) return false;
  }
  uint8_t end[frame_sum];
  put_u64(end, sum.sum());
  out_.insert(out_.end(), end, end + frame_sum);
  current_.contents.records.push_back({r.offset, r.length, sums_at, old_at});
  return true;
}

namespace {

// The regions cut into batches of at most `most` old bytes each, a region
// longer than that in pieces that end on the file's blocks.
std::vector<std::vector<journal_region>> cut_into_batches(
    const std::vector<journal_region>& regions, int64_t most) {
  std::vector<std::vector<journal_region>> batches(1);
  int64_t in_batch = 0;
  for (const auto& r : regions) {
    for (int64_t at = 0; at < r.length;) {
      if (in_batch >= most) {
        batches.emplace_back();
        in_batch = 0;
      }
      const int64_t room = most - in_batch;
      int64_t n = r.length - at;
      if (n > room) {
        const int64_t to_block =
            (r.offset + at + room) / journal_block * journal_block - (r.offset + at);
        n = to_block > 0 ? to_block : room;
      }
      if (at == 0 && n == r.length) {
        batches.back().push_back(r);
      } else {
        batches.back().push_back(
            {r.offset + at, n, [bytes = r.bytes, at](int64_t from, uint8_t* out, size_t count) {
               return bytes(at + from, out, count);
             }});
      }
      in_batch += n;
      at += n;
    }
  }
  return batches;
}

}  // namespace

bool journal_session::journal_batch(const std::vector<journal_region>& regions,
                                    std::string* reason) {
  const int64_t before = current_.contents.bytes();
  for (const auto& r : regions) {
    if (!append_region(r, reason)) return false;
  }
  uint8_t counts[counts_payload];
  put_u64(counts, regions.size());
  put_u64(counts + 8, static_cast<uint64_t>(current_.contents.bytes() - before));
  return append_frame(frame_batch_end, counts, sizeof counts, reason) && flush(reason);
}

bool journal_session::sync_batch(std::string* reason) {
  int r = files().sync_file(journal_);
  if (r < 0) return fail(reason, "the journal cannot be synced", -r);
  if (!folder_synced_) {
    r = files().sync_folder(folder_);
    if (r < 0) return fail(reason, "the journal folder cannot be synced", -r);
    folder_synced_ = true;
  }
  committed_ = written_;
  ++batch_;
  return true;
}

bool journal_session::write_to_file(const std::vector<journal_region>& regions,
                                    std::string* reason) {
  reached_file_ = true;
  std::vector<uint8_t> piece;
  // Small writes near each other are started on their way together: the
  // sync at the end then waits for less.
  int64_t waiting_from = -1, waiting_to = -1;
  const auto start_waiting = [&] {
    if (waiting_from >= 0) files().start_writeback(file_, waiting_from, waiting_to - waiting_from);
    waiting_from = waiting_to = -1;
  };
  for (const auto& reg : regions) {
    // Pieces end on the file's blocks, so that a crash leaves each block
    // as it was or as written. A failed write let pass at the device-error
    // prompt is a failure here: its bytes may not be there.
    for (int64_t at = 0; at < reg.length;) {
      const int64_t n = piece_end(reg.offset, at, reg.length) - at;
      piece.resize(static_cast<size_t>(n));
      if (!reg.bytes(at, piece.data(), piece.size()) ||
          !file_write_exactly(file_, reg.offset + at, piece.data(), n)) {
        *reason = "the write to the file failed at offset " + std::to_string(reg.offset + at);
        return false;
      }
      if (n >= writeback_least) {
        // On its way to the device while the next piece is made.
        files().start_writeback(file_, reg.offset + at, n);
      } else {
        if (waiting_from < 0) waiting_from = reg.offset + at;
        waiting_from = std::min(waiting_from, reg.offset + at);
        waiting_to = std::max(waiting_to, reg.offset + at + n);
        if (waiting_to - waiting_from >= writeback_span) start_waiting();
      }
      at += n;
    }
  }
  start_waiting();
  return true;
}

bool journal_session::write_batch(const std::vector<journal_region>& regions, std::string* reason) {
  if (!under_way_ || stopped_) {
    *reason = under_way_ ? "the write was stopped" : "no write was begun";
    return false;
  }
  for (const auto& r : regions) {
    if (r.offset < 0 || r.length <= 0 || r.length > id_.size || r.offset > id_.size - r.length) {
      *reason = "a region lies outside the file";
      return refused(current_.contents.records.size());
    }
  }
  if (regions.empty()) {
    *reason = "nothing to write";
    return refused(current_.contents.records.size());
  }
  const size_t first = current_.contents.records.size();
  // A batch that fails leaves the journal's last whole batch as it was:
  // the next is written over what it left.
  if (committed_ > 0 && files().seek_file(journal_, committed_) != 0) {
    *reason = "the journal cannot be written";
    return refused(first);
  }
  written_ = committed_;
  // In batches, the file written behind its journal: each batch's old
  // bytes are synced before any of its new bytes are written, and the file's
  // writes of one batch go while the next one's journal is on its way to
  // the device. A batch is written to the journal only once the one before
  // it is synced, so that what a crash leaves of it is its journal's end.
  const auto batches = cut_into_batches(regions, batch_bytes_);
  for (size_t k = 0; k < batches.size(); ++k) {
    const size_t unsynced = current_.contents.records.size();
    if (!journal_batch(batches[k], reason)) return refused(reached_file_ ? unsynced : first);
    if (k > 0 && !write_to_file(batches[k - 1], reason)) {
      stopped_ = true;
      current_.contents.records.resize(unsynced);
      return false;
    }
    if (!sync_batch(reason)) return refused(reached_file_ ? unsynced : first);
  }
  if (!write_to_file(batches.back(), reason)) {
    stopped_ = true;
    return false;
  }
  return true;
}

bool journal_session::refused(size_t records) {
  current_.contents.records.resize(records);
  out_.clear();
  if (!reached_file_) {
    // Nothing reached the file: no journal is needed.
    files().close_file(journal_);
    files().remove_in_folder(folder_, current_.name.c_str());
    under_way_ = false;
  } else {
    stopped_ = true;
  }
  return false;
}

bool journal_session::finish(std::string* reason) {
  if (!under_way_) {
    *reason = "no write was begun";
    return false;
  }
  if (committed_ == 0) {
    // Not one batch: the file never changed.
    files().close_file(journal_);
    files().remove_in_folder(folder_, current_.name.c_str());
    under_way_ = false;
    return true;
  }
  under_way_ = false;
  const bool file_synced = file_sync(file_);
  bool ok = file_synced;
  if (!ok) *reason = "the file could not be synced";
  if (ok) {
    uint8_t counts[counts_payload];
    put_u64(counts, current_.contents.records.size());
    put_u64(counts + 8, static_cast<uint64_t>(current_.contents.bytes()));
    written_ = committed_;
    ok = files().seek_file(journal_, committed_) == 0 &&
         append_frame(frame_finished, counts, sizeof counts, reason) && flush(reason);
    if (ok) {
      const int r = files().sync_file(journal_);
      if (r < 0) ok = fail(reason, "the journal cannot be marked finished", -r);
    }
    if (!ok && reason->find("marked") == std::string::npos) {
      *reason = "the journal cannot be marked finished (" + *reason + ")";
    }
  }
  files().close_file(journal_);
  journal_ = -1;
  // Written whole or not, it was written: it can be taken back in this run.
  // Its journal goes with the run only once the file holds it for sure.
  current_.contents.finished = ok;
  if (file_synced) finished_.push_back(current_.name);
  done_.push_back(current_);
  return ok;
}

bool journal_session::write(const std::string& label, const std::vector<journal_region>& regions,
                            std::string* reason) {
  if (!begin(label, reason)) return false;
  if (!write_batch(regions, reason)) {
    std::string ignored;
    if (under_way_) finish(&ignored);
    return false;
  }
  return finish(reason);
}

journal_region journal_session::old_bytes_region(const journal_write& w, size_t record) {
  const journal_record& r = w.contents.records.at(record);
  auto known = readers_.find(w.name);
  if (known == readers_.end()) known = readers_.emplace(w.name, journal_handle(w.name)).first;
  const int h = known->second;
  const journal_read_fn read = reader_of(h);
  return {r.offset, r.length, [read, h, old_at = r.old_at](int64_t at, uint8_t* out, size_t count) {
            return h >= 0 && read(old_at + at, out, static_cast<int64_t>(count)) ==
                                 static_cast<int64_t>(count);
          }};
}

bool journal_session::write_back(const journal_write& from, const std::string& label,
                                 std::string* reason) {
  // Nothing of this one has reached the file yet, whatever the last did.
  reached_file_ = false;
  // The file must hold what that write left: a change since would be lost.
  const int h = journal_handle(from.name);
  if (h < 0) return fail(reason, "the journal cannot be read", -h);
  bool as_left = true;
  for (const auto& r : from.contents.records) {
    const region_holds now = holds(h, r);
    // Each block old or new: a write stopped part of the way.
    as_left = as_left && now != region_holds::neither;
  }
  files().close_file(h);
  if (!as_left) {
    *reason = "the file was changed since that write";
    return false;
  }
  std::vector<journal_region> regions;
  for (size_t i = from.contents.records.size(); i-- > 0;)
    regions.push_back(old_bytes_region(from, i));
  keep_taken_back_ = true;
  const bool begun = begin(label, reason);
  keep_taken_back_ = false;
  if (!begun) return false;
  if (!write_batch(regions, reason)) {
    std::string ignored;
    if (under_way_) finish(&ignored);
    return false;
  }
  return finish(reason);
}

bool journal_session::take_back(std::string* reason) {
  if (done_.empty()) {
    *reason = "no write to take back";
    return false;
  }
  const journal_write last = done_.back();
  if (!write_back(last, "take back " + last.contents.label, reason)) return false;
  // The take back's journal holds the new bytes of the write taken back.
  undone_.push_back(done_.back());
  done_.pop_back();
  done_.pop_back();
  return true;
}

bool journal_session::redo(std::string* reason) {
  if (undone_.empty()) {
    *reason = "no write taken back";
    return false;
  }
  const journal_write last = undone_.back();
  std::string label = last.contents.label;
  if (label.rfind("take back ", 0) == 0) label.erase(0, 10);
  if (!write_back(last, label, reason)) return false;
  undone_.pop_back();
  return true;
}

}  // namespace morva
