// Makes checksums of a whole file the way Alt-D does (a MiB at a time
// through the file layer), for timing against openssl and a plain zlib loop
// in checksums_vs_tools.sh:
//   checksum_once [-t THREADS] [-k KIND]... FILE
//                                     KIND: crc32 adler32 md5 sha1 sha256
//                                     sha512 xxh3 (all without -k);
//                                     THREADS: 0 makes them in turn (a
//                                     thread each without -t)
//   checksum_once -z FILE             the reference: read() and crc32_z()
// Prints each value.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/file_layer.h"
#include "tests/test_host.h"
#include "tools/checksums.h"

int main(int argc, char** argv) {
  using namespace morva;
  std::vector<checksum_kind> kinds;
  bool plain_zlib = false;
  int threads = checksum_scan::a_thread_each;
  for (int c; (c = ::getopt(argc, argv, "k:t:z")) != -1;) {
    if (c == 'z') plain_zlib = true;
    if (c == 't') threads = std::atoi(optarg);
    if (c == '?') return 2;
    if (c != 'k') continue;
    const char* names[] = {"crc32", "adler32", "md5", "sha1", "sha256", "sha512", "xxh3"};
    size_t i = 0;
    while (i < std::size(names) && std::strcmp(names[i], optarg) != 0) ++i;
    if (i == std::size(names)) return 2;
    kinds.push_back(static_cast<checksum_kind>(i));
  }
  if (argc - optind != 1) {
    std::fprintf(stderr, "usage: checksum_once [-t THREADS] [-k KIND]... FILE | -z FILE\n");
    return 2;
  }
  if (plain_zlib) {
    const int fd = ::open(argv[optind], O_RDONLY);
    std::vector<unsigned char> block(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) {
      crc = crc32_z(crc, block.data(), static_cast<size_t>(n));
    }
    std::printf("%08lx\n", crc);
    return 0;
  }
  if (kinds.empty()) kinds = checksummer::all();
  TestHost host;
  host.record_reads = false;
  editor_state_t s{};
  s.file.handle = file_open(argv[optind], file_mode::read_only);
  if (s.file.handle < 0) return 2;
  s.file.size = file_length(s.file.handle);
  checksum_scan scan(s, 0, s.file.size, kinds, threads);
  while (!scan.step()) {
  }
  if (scan.failed()) return 1;
  for (const checksum_value& v : scan.finish()) std::printf("%s %s\n", v.name, v.hex().c_str());
  return 0;
}
