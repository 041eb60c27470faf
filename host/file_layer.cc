/*
 * Passes file requests to files() and, when one fails, lets the critical handler choose to retry,
 * ignore, abort or fail. Requests answer a count or minus errno, and with_handler repeats them
 * until one succeeds or answer_error settles the result. The handler and the exit words are shared
 * by all requests; opening and closing do not ask the handler.
 */
#include "host/file_layer.h"

#include <cerrno>
#include <utility>

namespace morva {

namespace {

critical_handler_fn handler = nullptr;
std::string exit_words;

// Carries out the handler's answer for a failed request; true to retry.
// *result is what the request gives back when it is not retried; *ignored,
// when asked for, is set when Ignore let the request pass as done.
bool answer_error(int err, bool writing, int64_t done_as_if, int64_t* result, bool* ignored) {
  // With no handler set, a failure is simply a failure.
  const critical_answer a =
      handler != nullptr ? handler(device_error_of(err, writing)) : critical_answer::fail;
  switch (a) {
    case critical_answer::retry:
      return true;
    case critical_answer::ignore:
      // The result will look like success, so this flag is the only trace that the request was not
      // carried out.
      if (ignored != nullptr) *ignored = true;
      *result = done_as_if;
      return false;
    case critical_answer::abort:
      host().end_program(exit_device_abort, exit_words);
      *result = -1;
      return false;
    case critical_answer::fail:
      break;
  }
  *result = -1;
  return false;
}

}  // namespace

void set_critical_handler(critical_handler_fn h) {
  handler = h;
}

void set_exit_words(std::string words) {
  exit_words = std::move(words);
}

int device_error_of(int err, bool writing) {
  switch (err) {
    case EROFS:
      return error_write_protected;
    case EACCES:
    case EPERM:
      // The same errno reads differently by direction: EACCES is write protection on a write, a
      // general failure on a read.
      return writing ? error_write_protected : error_general_failure;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return error_drive_not_ready;
    case EIO:
      return writing ? error_write_fault : error_read_fault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return writing ? error_write_fault : error_general_failure;
    default:
      return error_general_failure;
  }
}

int file_open(const char* name, file_mode mode, int* error) {
  const int h = files().open_file(name, mode);
  if (h >= 0) return h;
  // The caller gets errno as a positive number here, and -1 as the handle.
  if (error != nullptr) *error = -h;
  return -1;
}

namespace {

// Runs a request until it succeeds or the handler's answer ends it. A
// request answers a count (or 0), or minus errno.
template <typename Request>
int64_t with_handler(bool writing, int64_t done_as_if, Request request, bool* ignored = nullptr) {
  for (;;) {
    const int64_t r = request();
    if (r >= 0) return r;
    int64_t result;
    // Result has no value until answer_error returns false, and each of its paths that does so
    // sets it.
    if (!answer_error(static_cast<int>(-r), writing, done_as_if, &result, ignored)) return result;
  }
}

// Reads [offset, offset + count), read by read: the count read.
int64_t read_at(int handle, int64_t offset, void* buffer, int64_t count, bool* ignored) {
  with_handler(
      false, 0, [handle, offset] { return int64_t{files().seek_file(handle, offset)}; }, ignored);
  int64_t got = 0;
  // A read may give less than was asked, so reading goes on until the count is full or a read
  // gives 0 or fails: 100 asked, 60 and then 0 read, gives 60.
  while (got < count) {
    uint8_t* at = static_cast<uint8_t*>(buffer) + got;
    const int64_t left = count - got;
    const int64_t n = with_handler(
        false, left, [=] { return files().read_file(handle, at, left); }, ignored);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

}  // namespace

int64_t file_length(int handle) {
  const int64_t n = with_handler(false, 0, [handle] { return files().file_size(handle); });
  // A length that cannot be had looks like that of an empty file.
  return n < 0 ? 0 : n;
}

void file_seek(int handle, int64_t offset) {
  with_handler(false, 0, [handle, offset] { return int64_t{files().seek_file(handle, offset)}; });
}

int64_t file_read(int handle, void* buffer, int64_t count) {
  return with_handler(false, count, [=] { return files().read_file(handle, buffer, count); });
}

int64_t file_read_at(int handle, int64_t offset, void* buffer, int64_t count) {
  return read_at(handle, offset, buffer, count, nullptr);
}

bool file_read_exactly(int handle, int64_t offset, void* buffer, int64_t count) {
  bool ignored = false;
  // The count alone is not enough: an ignored read of 512 bytes counts as 512 though the buffer
  // was not filled.
  return read_at(handle, offset, buffer, count, &ignored) == count && !ignored;
}

bool file_write_exactly(int handle, int64_t offset, const void* buffer, int64_t count) {
  bool ignored = false;
  with_handler(
      true, 0, [handle, offset] { return int64_t{files().seek_file(handle, offset)}; }, &ignored);
  const int64_t n = with_handler(
      true, count, [=] { return files().write_file(handle, buffer, count); }, &ignored);
  // A short write is not an error to with_handler, so the count is compared here; it is not
  // continued.
  return n == count && !ignored;
}

int64_t file_write(int handle, const void* buffer, int64_t count) {
  return with_handler(true, count, [=] { return files().write_file(handle, buffer, count); });
}

bool file_sync(int handle) {
  // An ignored failure gives 0 and so passes as true.
  return with_handler(true, 0, [handle] { return int64_t{files().sync_file(handle)}; }) >= 0;
}

void file_close(int handle) {
  // Takes the -1 of a failed file_open and does nothing.
  if (handle >= 0) files().close_file(handle);
}

}  // namespace morva
