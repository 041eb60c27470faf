// Writes to the user's file that are all or nothing across a crash: the old
// bytes of every region a write changes go to a journal in the program's own
// folder and reach the device before the file changes; an unfinished
// journal found when the file is opened again can put the old bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/files.h"

namespace morva {

constexpr uint32_t journal_version = 1;
// The new bytes are checked a block of the file at a time: a write cut
// short by a crash leaves each page of a region old or new.
constexpr int64_t journal_block = 4096;
constexpr size_t journal_label_limit = 64;
constexpr size_t journal_path_limit = 4096;
constexpr int64_t journal_batch_bytes = int64_t{256} << 20;

// A region's bytes a piece at a time: fills `out` with the `count` bytes
// from `at` (counted from the region's start); false when they cannot be had.
using region_bytes_fn = std::function<bool(int64_t at, uint8_t* out, size_t count)>;

// A region a write changes and the bytes it puts there.
struct journal_region {
  int64_t offset = 0;
  int64_t length = 0;
  region_bytes_fn bytes;
};
// Bytes held by the caller until the write is done.
journal_region bytes_region(int64_t offset, const uint8_t* data, int64_t length);
// The pattern over and over, from the region's start.
journal_region fill_region(int64_t offset, int64_t length, std::vector<uint8_t> pattern);

// A region as its journal holds it: where the checksums of its new bytes
// (one for each block of the file it touches) and its old bytes lie in the
// journal.
struct journal_record {
  int64_t offset = 0;
  int64_t length = 0;
  int64_t sums_at = 0;
  int64_t old_at = 0;
};

struct journal_contents {
  file_identity file;  // the file's size when the write began
  std::string path;
  std::string label;  // what wrote it: "save", "replace", "fill", ...
  int64_t time = 0;   // seconds since 1970
  // The regions of every batch the journal holds whole: only their writes
  // can have reached the file.
  std::vector<journal_record> records;
  bool finished = false;
  // Bytes after the last whole batch: a batch whose sync never ended, whose
  // writes to the file never began.
  int64_t unused_tail = 0;
  int64_t bytes() const;
};

// Reads `count` bytes of the journal from `at`: the count read, short at
// its end or on a failure.
using journal_read_fn = std::function<int64_t(int64_t at, void* out, int64_t count)>;
// A journal of `size` bytes read back; false with the reason when it is not
// one that may be applied (not a journal, another version, damaged other
// than at its end). The old bytes are checked, not kept: any size streams.
bool parse_journal(const journal_read_fn& read, int64_t size, journal_contents* out,
                   std::string* reason);

enum class region_holds { old_bytes, new_bytes, some_of_each, neither };

// An unfinished journal of the file left by an earlier run, newest first.
struct left_journal {
  std::string name;
  journal_contents contents;  // what could be read of it
  // Why its old bytes may not be put back (not the user's, damaged, of
  // another file, the file changed since); empty when they may.
  std::string reason;
  std::vector<region_holds> holds;  // each record's, when it could be told
  int64_t count(region_holds h) const;
};

// A finished write of this run, kept so that it can be taken back.
struct journal_write {
  std::string name;
  journal_contents contents;
};

// The journals of one file open for update, for as long as it is: they live
// in the folder given (the program's state folder), named by the file's
// device and inode, and the file's lock keeps a second process from them.
class journal_session {
 public:
  // The folder made and checked and the file's lock taken; nullptr and the
  // reason when either cannot be.
  static std::unique_ptr<journal_session> open(const std::string& folder, const std::string& name,
                                               int handle, std::string* reason);
  // The file is left: the journals of the run's finished writes go.
  ~journal_session();
  journal_session(const journal_session&) = delete;
  journal_session& operator=(const journal_session&) = delete;

  // The unfinished journals of the file, each described, or ignored with
  // its reason. Journals that hold nothing to put back (finished, or empty
  // from a crash before their first sync) are removed on the way.
  std::vector<left_journal> find_left_journals();
  // Writes the journal's old bytes back where the file does not hold them
  // (the file then as before that write), syncs it and retires the journal.
  bool put_back(const left_journal& j, std::string* reason);
  // The file kept as it is: the journal removed.
  bool retire(const left_journal& j, std::string* reason);

  // A write in steps: begun, one or more batches, finished. Each batch's
  // old bytes are journaled and synced before any of its new bytes are
  // written. A refusal of the first batch comes before any byte of the file
  // changes; after a later one, finish() still ends what was written.
  bool begin(const std::string& label, std::string* reason);
  bool write_batch(const std::vector<journal_region>& regions, std::string* reason);
  // The file synced, then the journal marked finished and synced.
  bool finish(std::string* reason);
  // Whether a write is begun and not yet finished (a first batch refused
  // ends it: nothing is left to finish).
  bool under_way() const { return under_way_; }
  // Whether the write under way, or the last one, began to change the file:
  // after a failure, whether the file may hold some of its new bytes.
  bool reached_file() const { return reached_file_; }
  // The whole of a write of a few regions, as one batch.
  bool write(const std::string& label, const std::vector<journal_region>& regions,
             std::string* reason);

  // The journal of the next write made ahead of it, the folder synced with
  // its name, once after the open and after each write: the write itself
  // then syncs only its journal and its mark. Nothing when one is made, a
  // write is under way, or it was tried since the last write (one that
  // cannot be made is made by the write, which says why).
  void make_ahead();
  // Every open session's make_ahead: for the loop, while it waits for a key.
  static void make_ahead_all();
  // The most old bytes a batch of the journal holds: a longer write goes in
  // batches, the file's writes of one while the next is journaled. Smaller
  // in tests, so that a write of a few MiB is several.
  void set_batch_bytes(int64_t most) { batch_bytes_ = most > 0 ? most : journal_batch_bytes; }

  // The run's finished writes, oldest first, and those taken back (the
  // last taken back last).
  const std::vector<journal_write>& writes() const { return done_; }
  const std::vector<journal_write>& taken_back() const { return undone_; }
  // The old bytes of a record of a finished write, from its journal, as a
  // region to write; valid while the session is open.
  journal_region old_bytes_region(const journal_write& w, size_t record);
  // The last write's old bytes written back, as a new journaled write; and
  // the last write taken back written again.
  bool take_back(std::string* reason);
  bool redo(std::string* reason);

 private:
  journal_session() = default;
  std::string prefix() const;
  bool fail(std::string* reason, const std::string& what, int err);
  bool flush(std::string* reason);
  bool append_frame(uint32_t type, const uint8_t* payload, size_t size, std::string* reason);
  bool append_region(const journal_region& r, std::string* reason);
  // A batch's frames to the journal, its sync (and the folder's, the first
  // time), its new bytes to the file; and a batch given up, its records
  // cut back to `records`.
  bool journal_batch(const std::vector<journal_region>& regions, std::string* reason);
  bool sync_batch(std::string* reason);
  bool write_to_file(const std::vector<journal_region>& regions, std::string* reason);
  bool refused(size_t records);
  // A write of the old bytes of `from`'s records, newest first: a take back.
  bool write_back(const journal_write& from, const std::string& label, std::string* reason);
  int journal_handle(const std::string& name);
  region_holds holds(int journal, const journal_record& r);

  std::string folder_name_;
  std::string path_;
  int folder_ = -1;
  int file_ = -1;
  file_identity id_;
  uint64_t next_number_ = 1;

  // The write under way.
  bool under_way_ = false;
  bool stopped_ = false;  // a later batch failed: only finish() is left
  bool reached_file_ = false;
  int journal_ = -1;
  journal_write current_;
  uint32_t batch_ = 1;
  int64_t committed_ = 0;  // the journal's length after its last whole batch
  int64_t written_ = 0;    // and what has been handed to the system
  std::vector<uint8_t> out_;
  bool folder_synced_ = false;
  int64_t batch_bytes_ = journal_batch_bytes;
  // The journal made ahead for the next write: its handle and name.
  int ahead_ = -1;
  std::string ahead_name_;
  bool ahead_wanted_ = true;

  std::vector<journal_write> done_;
  std::vector<journal_write> undone_;
  std::vector<std::string> finished_;   // every finished journal of the run
  std::map<std::string, int> readers_;  // journals open for old_bytes_region
  bool keep_taken_back_ = false;        // a take back or a redo is under way
};

}  // namespace morva
