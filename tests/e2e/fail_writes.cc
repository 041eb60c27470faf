// Loaded into the real program by the device-error test: while the file
// named by MORVA_FAIL_WRITES_WHILE exists, every write to a regular file
// fails with EIO, as a failing disk would make it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using write_fn = ssize_t (*)(int, const void*, size_t);
  static const write_fn real_write = reinterpret_cast<write_fn>(dlsym(RTLD_NEXT, "write"));
  const char* flag = std::getenv("MORVA_FAIL_WRITES_WHILE");
  struct stat st;
  if (flag != nullptr && ::access(flag, F_OK) == 0 && ::fstat(fd, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real_write(fd, buffer, count);
}
