#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace morva {

uint8_t video_memory[screen_bytes];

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
