/*
 * Keeps one shared, unowned Files pointer, which set_files must supply before files() or
 * find_entries runs.
 */
#include "host/files.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace morva {

namespace {
Files* current_files = nullptr;
}  // namespace

Files& files() {
  if (current_files == nullptr) {
    std::fputs("morva: no files set\n", stderr);
    std::abort();
  }
  return *current_files;
}

void set_files(Files* f) {
  current_files = f;
}

bool find_entries(const char* pattern, uint8_t mask, std::vector<dir_entry>* entries) {
  std::string dir, name_pattern;
  split_pattern(pattern, &dir, &name_pattern);
  std::vector<dir_entry> listed;
  // Cleared before the listing, so a failed read leaves the caller no stale entries.
  entries->clear();
  if (!files().list_directory(dir, name_pattern, &listed)) return false;
  for (auto& e : listed) {
    if (search_includes(e.attr, mask)) entries->push_back(std::move(e));
  }
  // An empty selection answers false too, as an unreadable directory does.
  return !entries->empty();
}

}  // namespace morva
