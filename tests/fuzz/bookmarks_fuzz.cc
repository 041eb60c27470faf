// The bookmarks' parser on arbitrary bytes, as a state file is outside
// input: it never reads out of bounds, what it accepts keeps its limits,
// and an accepted file is the one text its bookmarks format to (one
// spelling of each, so nothing read is lost when it is written back).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/bookmark_store.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  morva::bookmark_set set;
  std::string reason;
  if (!morva::parse_bookmarks(text, &set, &reason)) {
    check(!reason.empty());
    return 0;
  }
  check(set.identity.path.size() <= morva::bookmark_path_limit);
  check(set.marks.size() <= morva::bookmark_count_limit);
  for (size_t i = 0; i < set.marks.size(); ++i) {
    const morva::bookmark& b = set.marks[i];
    check(b.offset >= 0 && b.size_then >= 0 && b.name.size() <= morva::bookmark_name_limit);
    check(i == 0 || set.marks[i - 1].offset < b.offset);
  }
  check(morva::format_bookmarks(set) == text);
  return 0;
}
