// The texts of the strings found, read again when they are shown or
// filtered: the scan keeps only where each string is.
#include <algorithm>

#include "host/file_layer.h"
#include "tools/strings_scan.h"

namespace morva {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool holds_filter(std::string_view text, std::string_view filter) {
  if (filter.size() > text.size()) return false;
  const auto same = [](char a, char b) { return lower(a) == lower(b); };
  return std::search(text.begin(), text.end(), filter.begin(), filter.end(), same) != text.end();
}

std::vector<std::string> read_texts(int handle, const std::vector<found_string>& strings) {
  const size_t count = strings.size();
  std::vector<std::string> texts(count);
  read_buffer buffer;
  const auto bytes_shown = [](const found_string& s) {
    const int64_t per = s.form == string_form::utf16le ? 2 : 1;
    return std::min<int64_t>(s.length, static_cast<int64_t>(strings_scan::shown_most) * per);
  };
  size_t i = 0;
  while (i < count) {
    // The strings whose shown bytes lie within a block's span, read at once.
    const int64_t from = strings[i].offset;
    int64_t to = from + bytes_shown(strings[i]);
    size_t j = i + 1;
    for (; j < count; ++j) {
      const int64_t end = strings[j].offset + bytes_shown(strings[j]);
      if (end - from > strings_scan::block) break;
      to = std::max(to, end);
    }
    uint8_t* room = buffer.room(from, static_cast<size_t>(to - from));
    if (file_read_exactly(handle, from, room, to - from)) {
      for (size_t k = i; k < j; ++k) {
        const found_string& s = strings[k];
        const uint8_t* p = room + (s.offset - from);
        const int64_t per = s.form == string_form::utf16le ? 2 : 1;
        const int64_t n = bytes_shown(s) / per;
        std::string& t = texts[k];
        t.resize(static_cast<size_t>(n));
        for (int64_t c = 0; c < n; ++c) {
          // Printable when it was scanned; a byte changed since is shown as
          // a blank, never as a control byte.
          const uint8_t b = p[c * per];
          t[static_cast<size_t>(c)] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : ' ';
        }
      }
    }
    i = j;
  }
  return texts;
}

}  // namespace morva
