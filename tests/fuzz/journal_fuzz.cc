// The journal's parser on arbitrary bytes, as a journal left in the state
// folder is outside input: it never reads out of bounds, and a journal it
// accepts has only regions that lie inside the file it names and inside
// the journal itself, in order of their place in the journal.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/journal.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto read = [data, size](int64_t at, void* out, int64_t count) -> int64_t {
    check(at >= 0 && count >= 0);
    if (static_cast<uint64_t>(at) >= size) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(count), size - static_cast<size_t>(at));
    std::memcpy(out, data + at, n);
    return static_cast<int64_t>(n);
  };
  morva::journal_contents c;
  std::string reason;
  const int64_t length = static_cast<int64_t>(size);
  if (!morva::parse_journal(read, length, &c, &reason)) {
    check(!reason.empty());
    return 0;
  }
  check(c.unused_tail >= 0 && c.unused_tail <= length);
  int64_t last = 0;
  for (const auto& r : c.records) {
    check(r.length > 0 && r.offset >= 0 && r.offset + r.length <= c.file.size);
    check(r.sums_at > last && r.old_at > r.sums_at && r.old_at + r.length <= length);
    last = r.old_at + r.length;
  }
  check(c.label.size() <= morva::journal_label_limit && c.path.size() <= morva::journal_path_limit);
  return 0;
}
