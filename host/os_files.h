// Files on the operating system, shared by every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/files.h"

namespace morva {

// Opens an existing regular file or block device; anything else (directory,
// FIFO, socket, terminal) is refused so that no later read can hang.
// Each answers minus errno on a failure, and retries what a signal cut short.
int os_open_file(const char* name, file_mode mode);
int64_t os_file_size(int handle);
int os_seek_file(int handle, int64_t offset);
int64_t os_read_file(int handle, void* buffer, int64_t count);
int64_t os_read_at(int handle, int64_t offset, void* buffer, int64_t count);
int64_t os_write_file(int handle, const void* buffer, int64_t count);
int os_sync_file(int handle);
void os_start_writeback(int handle, int64_t offset, int64_t length);
int64_t os_seek_data(int handle, int64_t offset, bool hole);
void os_close_file(int handle);
int os_begin_spool();
int64_t os_spool_some(int source, int spool, int wait_ms);
// Whether the name, taken literally, is an entry of the file system other
// than a directory (following symbolic links).
bool os_names_file(const char* name);
name_status os_look_up_name(const char* name, int open_handle);
// Writes the bytes as a new file of the name: into a temporary file in the
// same directory, flushed to the device, then renamed over the name, so
// that a failure leaves no half file. An existing file is replaced only
// with replace set (-EEXIST otherwise), and only a regular one (-EINVAL
// for anything else: a device or FIFO is never renamed over). A file
// replaced keeps its permission bits, and its owner and group where the
// user may set them; a symbolic link stays a link, its target is written.
// 0, or minus errno.
int os_save_new_file(const char* name, const uint8_t* data, size_t count, bool replace);

// The program's own folder and the files in it, as Files has them.
int os_identify_file(int handle, file_identity* id);
std::string os_state_folder_name();
int os_open_private_folder(const char* path);
int os_open_in_folder(int folder, const char* name, bool create);
int os_remove_in_folder(int folder, const char* name);
int os_rename_in_folder(int folder, const char* from, const char* to);
std::string os_real_path(const char* name);
int os_sync_folder(int folder);
bool os_list_folder(int folder, std::vector<std::string>* names);
int os_lock_file(int handle);
int64_t os_wall_time();

// The same in parts: the new files under way, by handle.
class os_new_files {
 public:
  int begin(const char* name, bool replace);
  int write(int handle, const uint8_t* data, size_t count);
  int finish(int handle);
  void abandon(int handle);

 private:
  struct under_way {
    int fd;
    std::string temp, target;
    bool replace;
  };
  std::map<int, under_way> files_;
  int next_ = 0;
};

// The operating system's files, as the program's seam has them.
class OsFiles : public Files {
 public:
  int open_file(const char* name, file_mode mode) override { return os_open_file(name, mode); }
  int64_t file_size(int handle) override { return os_file_size(handle); }
  int seek_file(int handle, int64_t offset) override { return os_seek_file(handle, offset); }
  int64_t read_at_any_thread(int handle, int64_t offset, void* buffer, int64_t count) override {
    return os_read_at(handle, offset, buffer, count);
  }
  int64_t read_file(int handle, void* buffer, int64_t count) override {
    return os_read_file(handle, buffer, count);
  }
  int64_t write_file(int handle, const void* buffer, int64_t count) override {
    return os_write_file(handle, buffer, count);
  }
  int sync_file(int handle) override { return os_sync_file(handle); }
  void start_writeback(int handle, int64_t offset, int64_t length) override {
    os_start_writeback(handle, offset, length);
  }
  int64_t seek_data(int handle, int64_t offset, bool hole) override {
    return os_seek_data(handle, offset, hole);
  }
  void close_file(int handle) override { os_close_file(handle); }
  bool names_file(const char* name) override { return os_names_file(name); }
  name_status look_up_name(const char* name, int open_handle) override {
    return os_look_up_name(name, open_handle);
  }
  int begin_new_file(const char* name, bool replace) override {
    return new_files_.begin(name, replace);
  }
  int write_new_file(int handle, const uint8_t* data, size_t count) override {
    return new_files_.write(handle, data, count);
  }
  int finish_new_file(int handle) override { return new_files_.finish(handle); }
  void abandon_new_file(int handle) override { new_files_.abandon(handle); }
  int begin_spool() override { return os_begin_spool(); }
  int64_t spool_some(int source, int spool, int wait_ms) override {
    return os_spool_some(source, spool, wait_ms);
  }
  bool list_directory(const std::string& dir, const std::string& name_pattern,
                      std::vector<dir_entry>* entries) override {
    return os_list_directory(dir, name_pattern, entries);
  }
  int identify_file(int handle, file_identity* id) override { return os_identify_file(handle, id); }
  std::string state_folder_name() override { return os_state_folder_name(); }
  int open_private_folder(const char* path) override { return os_open_private_folder(path); }
  int open_in_folder(int folder, const char* name, bool create) override {
    return os_open_in_folder(folder, name, create);
  }
  int remove_in_folder(int folder, const char* name) override {
    return os_remove_in_folder(folder, name);
  }
  int rename_in_folder(int folder, const char* from, const char* to) override {
    return os_rename_in_folder(folder, from, to);
  }
  std::string real_path(const char* name) override { return os_real_path(name); }
  int sync_folder(int folder) override { return os_sync_folder(folder); }
  bool list_folder(int folder, std::vector<std::string>* names) override {
    return os_list_folder(folder, names);
  }
  int lock_file(int handle) override { return os_lock_file(handle); }
  int64_t wall_time() override { return os_wall_time(); }

 private:
  os_new_files new_files_;
};

}  // namespace morva
