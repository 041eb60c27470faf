/*
 * Turns the bytes at the cursor, eight at most, into a table of binary, integer and float readings
 * and shows it in a pop-up. inspect builds the rows from bytes alone, with no screen or file
 * access, by running a table of kinds through value_of once for each byte order. inspector_dialog
 * gathers the bytes, formats the rows once and gives the editor two functions: one makes the mode
 * that draws the rows, the other gets that mode with its key and may answer with a jump. Both hold
 * copies, since they outlive the call that made them.
 */
#include "tools/inspector.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

const char absent_value[] = "--";

namespace {

// The n bytes as an unsigned number in the byte order.
uint64_t unsigned_of(const uint8_t* bytes, int n, bool big) {
  // The byte taken first ends up highest, so the loop runs from the most significant byte down.
  // Bytes 34 12 with n = 2 give 0x1234 (4660) little-endian and 0x3412 (13330) big-endian.
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) {
    const int at = big ? k : n - 1 - k;
    v = v << 8 | bytes[at];
  }
  return v;
}

// The same bits as a signed number of n bytes.
int64_t signed_of(uint64_t v, int n) {
  // For 8 bytes the 2^64 to be subtracted below does not fit in 64 bits, so the bits are copied as
  // they are.
  if (n == 8) {
    int64_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
  }
  // A set top bit means the unsigned reading is 2^(8n) too high: the byte 0xFE is 254 - 256 = -2.
  const uint64_t sign = uint64_t{1} << (n * 8 - 1);
  return v & sign ? static_cast<int64_t>(v) - static_cast<int64_t>(sign << 1)
                  : static_cast<int64_t>(v);
}

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  // Longer text would be cut at 63 characters; the longest made here, the offset line, has 47.
  char out[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

// The shortest text that reads back as the same value, of the value's own
// width (a float's digits are not a double's).
template <typename F>
std::string float_text(F value) {
  char out[64];
  const auto r = std::to_chars(out, out + sizeof out, value);
  // to_chars writes no terminating zero, so the end it returns bounds the string.
  return std::string(out, r.ptr);
}

// Any kind but 'u' and 's' is a float, and then n must be 4 or 8.
std::string value_of(const uint8_t* bytes, int count, int n, bool big, char kind) {
  if (count < n) return absent_value;
  const uint64_t v = unsigned_of(bytes, n, big);
  switch (kind) {
    case 'u':
      return text("%" PRIu64, v);
    case 's':
      return text("%" PRId64, signed_of(v, n));
    default:
      break;
  }
  if (n == 4) {
    // Narrowed by value before the copy, so the float gets the right four bytes whatever the
    // host's byte order.
    const uint32_t bits = static_cast<uint32_t>(v);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return float_text(f);
  }
  double d;
  std::memcpy(&d, &v, sizeof d);
  return float_text(d);
}

}  // namespace

std::vector<inspector_row> inspect(const uint8_t* bytes, int count) {
  std::vector<inspector_row> rows;
  std::string binary = absent_value;
  if (count >= 1) {
    binary.clear();
    // Highest bit first: 0x41 gives 01000001.
    for (int bit = 7; bit >= 0; --bit) binary += (bytes[0] >> bit & 1) ? '1' : '0';
  }
  rows.push_back({"binary", binary, binary});
  const struct {
    const char* label;
    int n;
    char kind;
  } kinds[] = {{"int8", 1, 's'},    {"uint8", 1, 'u'},  {"int16", 2, 's'}, {"uint16", 2, 'u'},
               {"int32", 4, 's'},   {"uint32", 4, 'u'}, {"int64", 8, 's'}, {"uint64", 8, 'u'},
               {"float32", 4, 'f'}, {"float64", 8, 'f'}};
  for (const auto& k : kinds) {
    rows.push_back({k.label, value_of(bytes, count, k.n, false, k.kind),
                    value_of(bytes, count, k.n, true, k.kind)});
  }
  return rows;
}

intent inspector_dialog(editor_state_t& s) {
  const int64_t offset = cursor_offset(s);
  // The bytes as the window holds them, typed ones included; past the
  // window's end, as the file holds them; none past the file's end.
  uint8_t bytes[8] = {};
  // With a file of 100 bytes and the cursor at 97 this is 3, so the rows of 4 and 8 bytes are
  // absent.
  const int count = static_cast<int>(std::clamp<int64_t>(s.file.size - offset, 0, 8));
  const int index = cursor_index(s);
  // If the window holds 2 more bytes from the cursor and count is 8, 2 are copied and the other 6
  // are read from offset + 2.
  const int in_window = std::clamp(window_size(s) - index, 0, count);
  std::memcpy(bytes, s.window.bytes.data() + index, static_cast<size_t>(in_window));
  if (in_window < count) {
    file_seek(s.file.handle, offset + in_window);
    file_read(s.file.handle, bytes + in_window, count - in_window);
  }
  const std::vector<inspector_row> rows = inspect(bytes, count);
  const auto drawn = [rows, offset] {
    const int dx = popup_dx(), dy = popup_dy();
    const int left = 10 + dx, top = 4 + dy;
    // Beyond the rows: two border lines, the offset, the column titles and one blank line.
    const int height = static_cast<int>(rows.size()) + 5;
    draw_window(left, top, 61, height, 2, "NR", " Data Inspector ", colours.normal);
    put_text(
        left + 2, top + 1, colours.normal,
        text("Offset %" PRId64 " (0x%" PRIX64 ")", offset, static_cast<uint64_t>(offset)).c_str());
    put_text(left + 10, top + 2, colours.normal, "Little-endian");
    put_text(left + 35, top + 2, colours.normal, "Big-endian");
    int row = top + 3;
    for (const inspector_row& r : rows) {
      put_text(left + 2, row, colours.normal, r.label.c_str());
      put_text(left + 10, row, colours.bright, r.little.c_str());
      if (r.label != "binary" && r.label != "int8" && r.label != "uint8") {
        put_text(left + 35, row, colours.bright, r.big.c_str());
      }
      ++row;
    }
    put_text(left + 19, top + height - 1, colours.highlight, " Press any key to exit ");
  };
  // 1, 2, 4 or 8 closes it for the offset that the unsigned little-endian
  // integer of that many bytes names.
  std::vector<uint8_t> kept(bytes, bytes + count);
  return intent::showing<until_key>(
      [drawn] { return std::make_unique<until_key>(drawn); },
      [kept](editor_state_t& t, until_key& m) {
        // Other keys give width 0 and an empty intent, so they only close the pop-up.
        const int width = m.key == '1' ? 1 : m.key == '2' ? 2 : m.key == '4' ? 4 : m.key == '8' ? 8 : 0;
        if (width == 0) return intent{};
        if (static_cast<int>(kept.size()) < width) {
          error_message("Error, the file ends before that integer's last byte");
          return intent{};
        }
        uint64_t v = 0;
        // From the highest byte down, as in unsigned_of: bytes 10 02 and the key 2 give 0x0210,
        // offset 528.
        for (int k = width - 1; k >= 0; --k) v = v << 8 | kept[static_cast<size_t>(k)];
        // Compared unsigned, so that a value of 2^63 or more is refused here instead of turning
        // into a negative offset.
        if (v >= static_cast<uint64_t>(t.file.size)) {
          const std::string m2 = "Error, offset " + std::to_string(v) + " is not in the file (" +
                                 std::to_string(t.file.size) + " bytes)";
          error_message(m2.c_str());
          return intent{};
        }
        return intent::going_to(static_cast<int64_t>(v));
      },
      mode_screen::popup);
}

}  // namespace morva
