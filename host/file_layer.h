// The file operations the program uses. Each goes to the host; an error of
// the operating system goes to the critical-error handler, if one is
// installed, whose answer is carried out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/files.h"
#include "host/host.h"

namespace morva {

enum class critical_answer { ignore = 0, retry = 1, abort = 2, fail = 3 };
using critical_handler_fn = critical_answer (*)(int code);

// The device errors the prompt names (critical_messages), for what the
// operating system reported.
constexpr int error_write_protected = 0;
constexpr int error_drive_not_ready = 2;
constexpr int error_write_fault = 10;
constexpr int error_read_fault = 11;
constexpr int error_general_failure = 12;
// The exit status when the user chooses to leave at a device error.
constexpr int exit_device_abort = 3;

void set_critical_handler(critical_handler_fn handler);
int device_error_of(int err, bool writing);
// What the program says on its way out when the user leaves at a device
// error: work cut short says how far it got; empty says nothing.
void set_exit_words(std::string words);

// -1 when the file cannot be opened, with the system's errno in *error if
// asked; opening errors are the caller's to report, not a device error.
int file_open(const char* name, file_mode mode, int* error = nullptr);
int64_t file_length(int handle);
void file_seek(int handle, int64_t offset);
// Bytes read or written, or -1 when the handler failed the request.
int64_t file_read(int handle, void* buffer, int64_t count);
int64_t file_write(int handle, const void* buffer, int64_t count);
// Reads [offset, offset + count) whole, read by read; the count read, short
// at the file's end or where the handler failed a read.
int64_t file_read_at(int handle, int64_t offset, void* buffer, int64_t count);
// The same, for a reader that must not work on bytes it never read: true
// only when every byte is the file's, none short and none of a failed read
// that the handler's Ignore let pass as done.
bool file_read_exactly(int handle, int64_t offset, void* buffer, int64_t count);
// [offset, offset + count) written whole: true only when every byte was,
// none of them let pass by Ignore.
bool file_write_exactly(int handle, int64_t offset, const void* buffer, int64_t count);
// A buffer that a file is read into a block at a time, each block placed
// as the file's pages lie (its first byte as far past a page boundary as
// its offset in the file is): the kernel copies from the page cache into
// it some percent faster than into a buffer placed otherwise, as a large
// allocation of the C library is (16 bytes past a boundary).
class read_buffer {
 public:
  // Room for `count` bytes read from `offset`; what it held is not kept.
  uint8_t* room(int64_t offset, size_t count) {
    const size_t need = count + page - 1;
    if (need > size_) {
      void* p = nullptr;
      if (::posix_memalign(&p, page, need) != 0) std::abort();
      bytes_.reset(static_cast<uint8_t*>(p));
      size_ = need;
    }
    return bytes_.get() + static_cast<uint64_t>(offset) % page;
  }

 private:
  static constexpr size_t page = 4096;
  struct release {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, release> bytes_;
  size_t size_ = 0;
};

// Makes the writes reach the device; false when the handler failed it.
bool file_sync(int handle);
void file_close(int handle);

}  // namespace morva
