#include "host/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace morva {

int os_open_file(const char* name, file_mode mode) {
  if (name == nullptr || name[0] == '\0') return -ENOENT;
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  int flags = (mode == file_mode::read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(name, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? -EISDIR : -EINVAL;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

namespace {

entry_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return entry_kind::regular;
  if (S_ISDIR(mode)) return entry_kind::directory;
  if (S_ISFIFO(mode)) return entry_kind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return entry_kind::device;
  if (S_ISSOCK(mode)) return entry_kind::socket;
  return entry_kind::other;
}

}  // namespace

name_status os_look_up_name(const char* name, int open_handle) {
  name_status status;
  struct stat st;
  if (name == nullptr || name[0] == '\0' || ::stat(name, &st) != 0) return status;
  status.kind = kind_of(st.st_mode);
  struct stat open_st;
  status.open_file = open_handle >= 0 && ::fstat(open_handle, &open_st) == 0 &&
                     open_st.st_dev == st.st_dev && open_st.st_ino == st.st_ino;
  return status;
}

int os_new_files::begin(const char* name, bool replace) {
  if (name == nullptr || name[0] == '\0') return -ENOENT;
  // A symbolic link stays a link: what it points to is written, the
  // temporary file beside that.
  std::string target(name);
  struct stat link_st;
  if (::lstat(name, &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    char* resolved = ::realpath(name, nullptr);
    if (resolved == nullptr) return -errno;
    target = resolved;
    ::free(resolved);
  }
  struct stat old_st;
  const bool exists = ::stat(target.c_str(), &old_st) == 0;
  if (exists && !replace) return -EEXIST;
  if (exists && !S_ISREG(old_st.st_mode)) return S_ISDIR(old_st.st_mode) ? -EISDIR : -EINVAL;
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".morva-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  int result = 0;
  if (exists) {
    // The file replaced keeps what it was: its owner and group where the
    // user may give them (the group alone, failing that), then its mode,
    // which a change of owner may have cut.
    if (::fchown(fd, old_st.st_uid, old_st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old_st.st_gid) != 0) {
      // Neither may be given: the file becomes the user's own.
    }
    if (::fchmod(fd, old_st.st_mode & 07777) != 0) result = -errno;
  } else {
    // The new file gets the usual permissions, not the temporary file's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) result = -errno;
  }
  if (result != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return result;
  }
  const int handle = next_++;
  files_[handle] = under_way{fd, temp, target, replace};
  return handle;
}

int os_new_files::write(int handle, const uint8_t* data, size_t count) {
  const auto f = files_.find(handle);
  if (f == files_.end()) return -EBADF;
  for (size_t done = 0; done < count;) {
    const ssize_t n = ::write(f->second.fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int result = n < 0 ? -errno : -EIO;
      abandon(handle);
      return result;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int os_new_files::finish(int handle) {
  const auto f = files_.find(handle);
  if (f == files_.end()) return -EBADF;
  const under_way w = f->second;
  files_.erase(f);
  int result = 0;
  if (::fsync(w.fd) != 0) result = -errno;
  if (::close(w.fd) != 0 && result == 0) result = -errno;
  if (result == 0) {
    // Never over a node that came meanwhile; without replace, never over
    // any file that came meanwhile either.
    struct stat now_st;
    if (w.replace && ::stat(w.target.c_str(), &now_st) == 0 && !S_ISREG(now_st.st_mode)) {
      result = -EINVAL;
    } else {
      const int r = w.replace ? ::rename(w.temp.c_str(), w.target.c_str())
                              : ::renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.target.c_str(),
                                            RENAME_NOREPLACE);
      if (r != 0) result = -errno;
    }
  }
  if (result != 0) ::unlink(w.temp.c_str());
  return result;
}

void os_new_files::abandon(int handle) {
  const auto f = files_.find(handle);
  if (f == files_.end()) return;
  ::close(f->second.fd);
  ::unlink(f->second.temp.c_str());
  files_.erase(f);
}

int os_save_new_file(const char* name, const uint8_t* data, size_t count, bool replace) {
  os_new_files files;
  const int handle = files.begin(name, replace);
  if (handle < 0) return handle;
  const int written = files.write(handle, data, count);
  if (written != 0) return written;
  return files.finish(handle);
}

bool os_names_file(const char* name) {
  struct stat st;
  return name != nullptr && name[0] != '\0' && ::stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t os_file_size(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -errno;
  if (S_ISREG(st.st_mode)) return st.st_size;
  // A block device tells its size by where its end lies.
  const off_t end = ::lseek(handle, 0, SEEK_END);
  if (end < 0) return -errno;
  return end;
}

int64_t os_seek_data(int handle, int64_t offset, bool hole) {
  const off_t at = ::lseek(handle, static_cast<off_t>(offset), hole ? SEEK_HOLE : SEEK_DATA);
  return at < 0 ? -errno : at;
}

int os_begin_spool() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without unnamed files: a named one, unlinked at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -errno;
  std::string name = std::string(folder) + "/.morva-stdin-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  ::unlink(name.c_str());
  return fd;
}

int64_t os_spool_some(int source, int spool, int wait_ms) {
  struct pollfd p = {source, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, wait_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -errno;
  if (ready == 0) return 0;
  const off_t end = ::lseek(spool, 0, SEEK_END);
  if (end < 0) return -errno;
  // A pipe of a MiB (what any user may ask for) takes a fast writer's
  // bytes in fewer, larger moves.
  if (::fcntl(source, F_GETPIPE_SZ) > 0 && ::fcntl(source, F_GETPIPE_SZ) < (1 << 20)) {
    ::fcntl(source, F_SETPIPE_SZ, 1 << 20);
  }
  // Up to a few MiB at a go: a pipe's pages moved to the file without a
  // copy where the kernel can, read and written otherwise.
  constexpr size_t most = size_t{4} << 20;
  int64_t moved = 0;
  bool splicing = true;
  std::vector<char> buffer;
  while (static_cast<size_t>(moved) < most) {
    ssize_t n;
    if (splicing) {
      n = ::splice(source, nullptr, spool, nullptr, most - static_cast<size_t>(moved),
                   SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
      if (n < 0 && errno == EINVAL) {  // the source is no pipe
        splicing = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(size_t{1} << 20);
      n = ::read(source, buffer.data(), buffer.size());
      for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t w = ::write(spool, buffer.data() + done, static_cast<size_t>(n - done));
        // The bytes read are lost with the write: the failure is said.
        if (w < 0 && errno != EINTR) return -errno;
        if (w > 0) done += w;
      }
    }
    if (n > 0) {
      moved += n;
      // More while it is there already: a splice says EAGAIN when it is
      // not, a read would wait.
      if (!splicing && (::poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0)) break;
      continue;
    }
    if (n == 0) return moved > 0 ? moved : spool_source_ended;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) break;
    return moved > 0 ? moved : -errno;
  }
  return moved;
}

int os_seek_file(int handle, int64_t offset) {
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? -errno : 0;
}

namespace {

// A request that fails part of the way is reported as failed, with the file
// position put back where it began: a retry then does the whole request
// again at the same place, instead of writing the bytes one request later.
int64_t failed_at(int handle, off_t start, int err) {
  if (start >= 0) ::lseek(handle, start, SEEK_SET);
  return -err;
}

}  // namespace

int64_t os_read_file(int handle, void* buffer, int64_t count) {
  const off_t start = ::lseek(handle, 0, SEEK_CUR);
  char* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(handle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed_at(handle, start, errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t os_write_file(int handle, const void* buffer, int64_t count) {
  const off_t start = ::lseek(handle, 0, SEEK_CUR);
  const char* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed_at(handle, start, errno);
    if (n == 0) return failed_at(handle, start, EIO);
    done += n;
  }
  return done;
}

int os_sync_file(int handle) {
  for (;;) {
    if (::fdatasync(handle) == 0) return 0;
    // A device without a cache to flush has nothing to lose.
    if (errno == EINVAL || errno == EROFS) return 0;
    if (errno != EINTR) return -errno;
  }
}

int64_t os_read_at(int handle, int64_t offset, void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(handle, static_cast<char*>(buffer) + done,
                              static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) break;
    done += n;
  }
  return done;
}

void os_start_writeback(int handle, int64_t offset, int64_t length) {
  // Where the system has no such call, or the file is no regular one, the
  // sync does it all.
  (void)::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
}

void os_close_file(int handle) {
  if (handle >= 0) ::close(handle);
}

int os_identify_file(int handle, file_identity* id) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -errno;
  const int64_t size = os_file_size(handle);
  if (size < 0) return static_cast<int>(size);
  *id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), size};
  return 0;
}

std::string os_state_folder_name() {
  // A relative XDG_STATE_HOME is to be ignored, as the base directory
  // rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/morva";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/state/morva";
}

namespace {

// A folder of the user's own that no one else may reach.
int private_folder_check(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -errno;
  if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return -EPERM;
  return 0;
}

}  // namespace

int os_open_private_folder(const char* path) {
  if (path == nullptr || path[0] != '/') return -EINVAL;
  const std::string whole(path);
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  size_t at = 1;
  while (at < whole.size()) {
    size_t end = whole.find('/', at);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    const bool last = end >= whole.size() || whole.find_first_not_of('/', end) == std::string::npos;
    const bool made = ::mkdirat(fd, part.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
      const int err = errno;
      ::close(fd);
      return -err;
    }
    // Parents that were there are the system's or the user's to judge; what
    // is made here, and the folder itself, is checked, never followed.
    const int next = ::openat(fd, part.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | (made || last ? O_NOFOLLOW : 0));
    const int err = errno;
    ::close(fd);
    if (next < 0) return err == ENOTDIR && (made || last) ? -ELOOP : -err;
    fd = next;
    if (made || last) {
      const int checked = private_folder_check(fd);
      if (checked != 0) {
        ::close(fd);
        return checked;
      }
    }
  }
  return fd;
}

int os_open_in_folder(int folder, const char* name, bool create) {
  if (name == nullptr || name[0] == '\0' || std::string(name).find('/') != std::string::npos) {
    return -EINVAL;
  }
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
  int fd;
  do {
    fd = ::openat(folder, name, flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  struct stat st;
  int result = 0;
  if (::fstat(fd, &st) != 0) {
    result = -errno;
  } else if (!S_ISREG(st.st_mode)) {
    result = -EINVAL;
  } else if (st.st_uid != ::geteuid()) {
    result = -EPERM;  // planted: what it says is not put into the user's file
  }
  if (result != 0) {
    ::close(fd);
    return result;
  }
  return fd;
}

int os_remove_in_folder(int folder, const char* name) {
  return ::unlinkat(folder, name, 0) == 0 ? 0 : -errno;
}

int os_rename_in_folder(int folder, const char* from, const char* to) {
  const auto plain = [](const char* n) {
    return n != nullptr && n[0] != '\0' && std::strchr(n, '/') == nullptr;
  };
  if (!plain(from) || !plain(to)) return -EINVAL;
  return ::renameat(folder, from, folder, to) == 0 ? 0 : -errno;
}

std::string os_real_path(const char* name) {
  if (name == nullptr || name[0] == '\0') return {};
  char* resolved = ::realpath(name, nullptr);
  if (resolved == nullptr) return {};
  std::string path(resolved);
  ::free(resolved);
  return path;
}

int os_sync_folder(int folder) {
  for (;;) {
    if (::fsync(folder) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

bool os_list_folder(int folder, std::vector<std::string>* names) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  while (const dirent* e = ::readdir(dir)) {
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names->emplace_back(e->d_name);
  }
  ::closedir(dir);
  return true;
}

int os_lock_file(int handle) {
  for (;;) {
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

int64_t os_wall_time() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

}  // namespace morva
