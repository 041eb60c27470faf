// Files on the operating system, shared by every host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace morva {

// Opens an existing regular file or block device; anything else (directory,
// FIFO, socket, terminal) is refused so that no later read can hang.
// Each answers minus errno on a failure, and retries what a signal cut short.
int os_open_file(const char* name, file_mode mode);
int64_t os_file_size(int handle);
int os_seek_file(int handle, int64_t offset);
int64_t os_read_file(int handle, void* buffer, int64_t count);
int64_t os_write_file(int handle, const void* buffer, int64_t count);
int os_sync_file(int handle);
void os_close_file(int handle);
// Whether the name, taken literally, is an entry of the file system other
// than a directory (following symbolic links).
bool os_names_file(const char* name);
// Writes the bytes as a new file of the name: into a temporary file in the
// same directory, flushed to the device, then renamed over the name, so
// that a failure leaves no half file. An existing file is replaced only
// with replace set (-EEXIST otherwise). 0, or minus errno.
int os_save_new_file(const char* name, const uint8_t* data, size_t count, bool replace);

}  // namespace morva
