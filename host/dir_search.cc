#include "host/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace morva {

void split_pattern(const std::string& pattern, std::string* dir, std::string* name_pattern) {
  const size_t slash = pattern.rfind('/');
  // Built a character at a time: GCC 12 at -O2 and up warns falsely
  // (-Wrestrict) about assigning a literal or a substring here.
  dir->clear();
  if (slash == std::string::npos) {
    dir->push_back('.');
    *name_pattern = pattern;
  } else {
    dir->assign(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(slash + 1));
    name_pattern->assign(pattern.begin() + static_cast<std::ptrdiff_t>(slash + 1), pattern.end());
  }
}

bool search_includes(uint8_t attr, uint8_t mask) {
  const uint8_t special = attr_hidden | attr_system | attr_directory;
  return (attr & special & ~mask) == 0;
}

namespace {

// Whether the effective user may write a file of this owner and mode, from
// the permission bits alone: one stat an entry instead of stat and access.
bool writable(const struct stat& st) {
  static const uid_t euid = ::geteuid();
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> g(static_cast<size_t>(::getgroups(0, nullptr)) + 1);
    const int n = ::getgroups(static_cast<int>(g.size()) - 1, g.data());
    g.resize(n > 0 ? static_cast<size_t>(n) : 0);
    g.push_back(::getegid());
    return g;
  }();
  if (euid == 0) return true;
  if (st.st_uid == euid) return (st.st_mode & S_IWUSR) != 0;
  if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) {
    return (st.st_mode & S_IWGRP) != 0;
  }
  return (st.st_mode & S_IWOTH) != 0;
}

uint8_t attr_of(int dir_fd, const struct dirent* e) {
  const char* name = e->d_name;
  const bool dot_name = name[0] == '.';
  const bool self_or_parent = dot_name && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
  uint8_t attr = dot_name && !self_or_parent ? attr_hidden : 0;
  // A directory needs no stat: it is never read-only here.
  if (e->d_type == DT_DIR) return attr | attr_directory;
  struct stat st;
  // Links are followed; one that leads nowhere is neither file nor directory.
  if (::fstatat(dir_fd, name, &st, 0) != 0) return attr | attr_system;
  if (S_ISDIR(st.st_mode)) {
    attr |= attr_directory;
  } else if (!S_ISREG(st.st_mode)) {
    attr |= attr_system;
  } else if (!writable(st)) {
    attr |= attr_read_only;
  }
  return attr;
}

}  // namespace

bool name_matches(const std::string& name_pattern, const std::string& name) {
  return ::fnmatch(name_pattern.c_str(), name.c_str(), 0) == 0;
}

bool os_list_directory(const std::string& dir, const std::string& name_pattern,
                       std::vector<dir_entry>* entries) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  const int fd = ::dirfd(d);
  while (const struct dirent* e = ::readdir(d)) {
    if (name_matches(name_pattern, e->d_name)) entries->push_back({e->d_name, attr_of(fd, e)});
  }
  ::closedir(d);
  return true;
}

}  // namespace morva
