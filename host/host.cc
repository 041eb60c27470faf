#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace morva {

int screen_cols = fixed_cols;
int screen_rows = fixed_rows;

namespace {
std::vector<uint8_t>& screen_memory() {
  static std::vector<uint8_t> memory(fixed_cols * fixed_rows * 2);
  return memory;
}
}  // namespace

uint8_t* video_memory = screen_memory().data();

void set_screen_size(int cols, int rows) {
  screen_cols = cols;
  screen_rows = rows;
  screen_memory().assign(static_cast<size_t>(cols) * static_cast<size_t>(rows) * 2, 0);
  video_memory = screen_memory().data();
}

namespace {
Host* current_host = nullptr;
}  // namespace

Host& host() {
  if (current_host == nullptr) {
    std::fputs("morva: no host set\n", stderr);
    std::abort();
  }
  return *current_host;
}

void set_host(Host* h) {
  current_host = h;
}

}  // namespace morva

namespace morva {

bool Host::find_first(const char* pattern, uint8_t mask, dir_entry* entry) {
  std::string dir, name_pattern;
  split_pattern(pattern, &dir, &name_pattern);
  std::vector<dir_entry> listed;
  found_.clear();
  next_found_ = 0;
  if (!list_directory(dir, name_pattern, &listed)) return false;
  for (auto& e : listed) {
    if (search_includes(e.attr, mask)) found_.push_back(std::move(e));
  }
  return find_next(entry);
}

bool Host::find_next(dir_entry* entry) {
  if (next_found_ >= found_.size()) return false;
  *entry = std::move(found_[next_found_++]);
  return true;
}

}  // namespace morva
