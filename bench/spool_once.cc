// Keeps standard input as `cmd | morva` does (an unnamed file under
// $TMPDIR, filled step by step), for timing against `cat > file` in
// checksums_vs_tools.sh; prints the count kept.
#include <unistd.h>

#include <cstdio>

#include "host/files.h"
#include "host/os_files.h"

int main() {
  using namespace morva;
  const int spool = os_begin_spool();
  if (spool < 0) return 1;
  int64_t kept = 0;
  for (;;) {
    const int64_t n = os_spool_some(STDIN_FILENO, spool, 50);
    if (n == spool_source_ended) break;
    if (n < 0) return 1;
    kept += n;
  }
  std::printf("%lld\n", static_cast<long long>(kept));
  return 0;
}
