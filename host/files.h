// The files and directories of the seam: what the program opens, reads,
// writes and lists, apart from the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dir_search.h"

namespace morva {

enum class file_mode { read_only, read_update };

// What a name stands for in the file system, for a file about to be written
// under it.
enum class entry_kind { nothing, regular, directory, fifo, device, socket, other };
struct name_status {
  entry_kind kind = entry_kind::nothing;
  bool open_file = false;  // it is the file open at the handle asked about
};

constexpr int64_t spool_source_ended = INT64_MIN;

// What a file is, whatever name it was opened by: its device and inode, and
// its length then.
struct file_identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  bool operator==(const file_identity&) const = default;
};

// Abstract so that the whole program can run against a test double.
class Files {
 public:
  virtual ~Files() = default;

  // Files by small handles. Each answers what the operating system did:
  // a handle, a length, a count of bytes, or 0 for a seek; minus errno on a
  // failure. The program itself goes through the file layer (file_layer.h).
  virtual int open_file(const char* name, file_mode mode) = 0;
  virtual int64_t file_size(int handle) = 0;
  virtual int seek_file(int handle, int64_t offset) = 0;
  virtual int64_t read_file(int handle, void* buffer, int64_t count) = 0;
  virtual int64_t write_file(int handle, const void* buffer, int64_t count) = 0;
  // [offset, offset + count) read whole from an open file without moving
  // its position: the count read (short at the end), or minus errno. The
  // one call that a thread other than the main one may make, so that a
  // scan's threads read their own blocks; a failure is read again on the
  // main thread, where the device-error prompt can be asked.
  virtual int64_t read_at_any_thread(int handle, int64_t offset, void* buffer, int64_t count) = 0;
  // Makes what was written reach the device: 0, or minus errno.
  virtual int sync_file(int handle) = 0;
  // Starts what was written of [offset, offset + length) on its way to the
  // device, without waiting: a later sync_file then waits for less. Only a
  // hint; the sync is what counts.
  virtual void start_writeback(int /*handle*/, int64_t /*offset*/, int64_t /*length*/) {}
  // Where the next data (or, with hole, the next hole) of a sparse file
  // lies at or after the offset, the file's end counting as a hole; minus
  // errno when there is none (-ENXIO) or the file system cannot tell.
  virtual int64_t seek_data(int handle, int64_t offset, bool hole) = 0;
  virtual void close_file(int handle) = 0;
  // Whether the name, taken literally, names something other than a
  // directory: a name with * or ? that does is a file, not a pattern.
  virtual bool names_file(const char* name) = 0;
  // What the name names, following symbolic links, and whether that is the
  // file open at the handle (the same device and inode, however spelled).
  virtual name_status look_up_name(const char* name, int open_handle) = 0;
  // A new file of the name, written in parts, whole or not at all: begun
  // (an existing file only with replace, -EEXIST otherwise, and only a
  // regular one), written to, then finished, when it takes the name's
  // place, or given up, when nothing of it is left. Begin answers a handle
  // for the others, which answer 0; each minus errno on a failure, after
  // which the new file is gone.
  virtual int begin_new_file(const char* name, bool replace) = 0;
  virtual int write_new_file(int handle, const uint8_t* data, size_t count) = 0;
  virtual int finish_new_file(int handle) = 0;
  virtual void abandon_new_file(int handle) = 0;
  // A file of the program's own for data that comes down a pipe: made in
  // the folder for temporary files ($TMPDIR, else /tmp) with no name, so
  // that nothing of it is left once it is closed, and open for reading and
  // writing. A handle for the calls above, or minus errno.
  virtual int begin_spool() = 0;
  // Moves what the source has ready (waiting at most wait_ms for some) to
  // the spool's end: the count moved, 0 when nothing came in the wait,
  // spool_source_ended at the source's end, minus errno when a read or a
  // write failed.
  virtual int64_t spool_some(int source, int spool, int wait_ms) = 0;
  // The entries of dir whose names match, with their attributes; false when
  // the directory cannot be read.
  virtual bool list_directory(const std::string& dir, const std::string& name_pattern,
                              std::vector<dir_entry>* entries) = 0;

  // The identity of the file open at the handle: 0, or minus errno.
  virtual int identify_file(int handle, file_identity* id) = 0;
  // The name as one absolute path with no symbolic link, . or .. in it;
  // empty when it cannot be had.
  virtual std::string real_path(const char* name) = 0;
  // The folder of the program's own files: $XDG_STATE_HOME/morva, else
  // ~/.local/state/morva; empty when neither can be named.
  virtual std::string state_folder_name() = 0;
  // Opens the folder, made with its missing parents (mode 700) first: a
  // handle for the calls below, or minus errno. The folder, and each parent
  // made, must be a directory of the user's own, not a symbolic link
  // (-ELOOP), with no access for group or others (-EPERM), since what it
  // holds is put back into the user's files.
  virtual int open_private_folder(const char* path) = 0;
  // A file of that folder, never through a symbolic link: made anew (mode
  // 600, -EEXIST when there is one) or an existing one of the user's own
  // (-EPERM for another's), open for reading and writing with the handle
  // calls above. A handle, or minus errno.
  virtual int open_in_folder(int folder, const char* name, bool create) = 0;
  virtual int remove_in_folder(int folder, const char* name) = 0;
  // Gives a file of the folder another name there, in one step: a file of
  // the new name is replaced, so that a reader finds the old file or the
  // new one whole, never half of either.
  virtual int rename_in_folder(int folder, const char* from, const char* to) = 0;
  // Makes the folder's entries (files made or removed) reach the device.
  virtual int sync_folder(int folder) = 0;
  // The names of the regular files in the folder; false when it cannot be
  // read.
  virtual bool list_folder(int folder, std::vector<std::string>* names) = 0;
  // Takes the open file's exclusive lock, without waiting: 0, -EWOULDBLOCK
  // when another open of it holds it, or minus errno. Closing the handle
  // lets it go.
  virtual int lock_file(int handle) = 0;
  // The calendar time, seconds since 1970: when a write was made.
  virtual int64_t wall_time() = 0;
};

// The files the program works on. Set once by the executable or a test.
Files& files();
void set_files(Files* f);

// The entries that a pattern such as "/data/*.txt" and an attribute mask
// select (see search_includes), in the directory's order; false when the
// directory cannot be read.
bool find_entries(const char* pattern, uint8_t mask, std::vector<dir_entry>* entries);

}  // namespace morva
