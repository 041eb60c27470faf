// Loaded into the real program by the device-error test: while the file
// named by MORVA_FAIL_WRITES_WHILE exists, every write to a regular file
// fails with EIO, as a failing disk would make it: the user's files, not
// the program's own journals (under XDG_STATE_HOME), whose faults the
// journal's own tests cover.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool journal(int fd) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state == nullptr || *state == '\0') return false;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return std::strncmp(path, state, std::strlen(state)) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using write_fn = ssize_t (*)(int, const void*, size_t);
  static const write_fn real_write = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
  const char* flag = std::getenv("MORVA_FAIL_WRITES_WHILE");
  struct stat st;
  if (flag != nullptr && ::access(flag, F_OK) == 0 && ::fstat(fd, &st) == 0 &&
      S_ISREG(st.st_mode) && !journal(fd)) {
    errno = EIO;
    return -1;
  }
  return real_write(fd, buffer, count);
}
