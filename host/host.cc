/*
 * Keeps the screen's size and cells and one unowned Host pointer, which set_host must supply
 * before host() is called.
 */
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace morva {

int screen_cols = fixed_cols;
int screen_rows = fixed_rows;

namespace {
// Built on first call, so video_memory's initializer finds it ready: 80 * 25 * 2 = 4000 bytes.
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
  // The assign may reallocate, so the pointer is taken again; copies of the old one may dangle.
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
