// The methods of the expression language's values (`s.length`,
// `b.to_s("UTF-8")`, `a.max`), and the text encodings byte arrays are read
// in. Where the reference leaves a case open, the result is what the
// official compiler's JavaScript output gives, as each case says.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "tools/ksy_expr_tree.h"

namespace morva::ksy {

using kind = value::kind;

// Appends one code point in one to four bytes: 0xE9 becomes C3 A9. Surrogates and numbers above
// 0x10FFFF become U+FFFD, so the output is well-formed whatever is passed, and the decoders and
// escape scanner hand over unpaired halves without testing them.
void put_utf8(std::string* out, uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

constexpr uint32_t replacement = 0xFFFD;

// The characters of windows-1252 at 0x80..0x9F; the five it leaves out are
// the C1 controls of the same number, as TextDecoder gives them.
constexpr uint16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-8 as TextDecoder reads it: each maximal ill-formed part one U+FFFD.
void decode_utf8(std::string_view b, std::string* out) {
  size_t i = 0;
  if (b.starts_with("\xEF\xBB\xBF")) i = 3;  // a byte-order mark is dropped
  while (i < b.size()) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
      *out += static_cast<char>(c);
      ++i;
      continue;
    }
    int need = 0;
    uint32_t code = 0;
    // The range allowed for the next continuation byte. A few lead bytes narrow it for the first
    // one only: after E0 and F0 to refuse overlong forms, after ED to refuse surrogates, after F4
    // to refuse code points above 0x10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      code = c & 0x0F;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      code = c & 0x07;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      // A continuation byte with no lead, or a byte that can't lead a sequence, is replaced by
      // itself and the scan moves on by one.
      put_utf8(out, replacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool whole = true;
    for (int n = 0; n < need; ++n, ++j) {
      const unsigned char d = j < b.size() ? static_cast<unsigned char>(b[j]) : 0;
      if (j >= b.size() || d < low || d > high) {
        whole = false;
        break;
      }
      code = (code << 6) | (d & 0x3F);
      // The narrowed range has done its work after the first continuation byte; the later ones
      // take the full 80 to BF.
      low = 0x80;
      high = 0xBF;
    }
    put_utf8(out, whole ? code : replacement);
    // On a failure `j` is still on the byte that didn't fit, which is then read afresh. E2 82 41
    // gives one U+FFFD for the first two bytes and then A.
    i = j;
  }
}

void decode_utf16(std::string_view b, bool big, std::string* out) {
  auto unit = [&](size_t i) -> uint32_t {
    const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
    return big ? (x << 8 | y) : (y << 8 | x);
  };
  size_t i = 0;
  // The mark is dropped only if it reads as FEFF in the byte order asked for. With its bytes
  // swapped it stays in the text as U+FFFE.
  if (b.size() >= 2 && unit(0) == 0xFEFF) i = 2;
  for (; i + 1 < b.size(); i += 2) {
    const uint32_t u = unit(i);
    // The second unit is read only when all four bytes are there. If it is no low surrogate, just
    // the first unit is replaced and the second gets its own turn in the loop.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
      const uint32_t v = unit(i + 2);
      if (v >= 0xDC00 && v < 0xE000) {
        put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    put_utf8(out, u);  // a lone surrogate comes out as U+FFFD
  }
  // An odd last byte can't form a unit and becomes one U+FFFD.
  if (b.size() % 2 != 0) put_utf8(out, replacement);
}

// No byte-order mark is dropped here, unlike in UTF-16, so one comes out as U+FEFF.
void decode_utf32(std::string_view b, bool big, std::string* out) {
  for (size_t i = 0; i + 3 < b.size(); i += 4) {
    uint32_t c = 0;
    for (int k = 0; k < 4; ++k) {
      // The most significant byte is taken first in either order: little-endian 41 00 00 00 is
      // read from index 3 down to 0 and gives 0x41.
      const uint32_t byte = static_cast<unsigned char>(b[i + (big ? k : 3 - k)]);
      c = c << 8 | byte;
    }
    put_utf8(out, c);
  }
  if (b.size() % 4 != 0) put_utf8(out, replacement);
}

// Changes ASCII letters only, independent of the locale, so that encoding names match in any case.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

std::string integer_text(const value& v) {
  return v.unsigned_64 ? std::to_string(static_cast<uint64_t>(v.integer))
                       : std::to_string(v.integer);
}

// The code points of UTF-8 text, for lengths and substrings in characters.
std::vector<size_t> char_starts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and the others start one. For "héllo" the
    // starts are 0, 1, 3, 4 and 5.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// `to_i(radix)` as JavaScript's parseInt reads: spaces, a sign, `0x` when
// the radix is 16, then as many digits as there are; none is a failure.
value text_to_int(const std::string& s, const value& radix) {
  if (radix.k != kind::integer || radix.integer < 2 || radix.integer > 36 || radix.unsigned_64)
    return value::failure("radix must be 2 to 36");
  const int base = static_cast<int>(radix.integer);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  // With another radix the prefix isn't skipped, so "0x1F" in base 10 reads the 0 and stops at the
  // x.
  if (base == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
  // Between steps `n` is at most UINT64_MAX, and one more digit in base 36 takes it to less than
  // 2^70, which `wide` has to hold for the check below to work.
  wide n = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char c = s[i];
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    // The first character that is no digit of the base ends the number without an error: "12ab"
    // gives 12 in base 10.
    if (d >= base) break;
    n = n * base + d;
    if (n > static_cast<wide>(UINT64_MAX)) return value::failure("integer overflow");
  }
  if (digits == 0) return value::failure("not a number: \"" + s.substr(0, 40) + "\"");
  // The sign is applied last, so the loop's limit is on the magnitude, and narrow has to turn the
  // signed result into a value.
  return narrow(minus ? -n : n);
}

// The shared end for a name that fits nothing. The argument count is part of the message because
// methods are matched on name and count together: `length` with one argument is reported as not
// existing in that form.
value no_method(const value& obj, std::string_view name, size_t args) {
  std::string what = "no method `" + std::string(name) + "`";
  if (args > 0)
    what += " taking " + std::to_string(args) + (args == 1 ? " argument" : " arguments");
  if (obj.k == kind::structure) return value::failure("no member `" + std::string(name) + "`");
  return value::failure(what + " on " + type_label(obj));
}

// Serves both min and max with one pass over the items. A failure from the size, an item or a
// comparison ends the pass and becomes the result.
value array_extreme(const value& arr, bool want_max) {
  const value n = arr.items->size();
  if (n.failed()) return n;
  if (n.k != kind::integer || n.integer <= 0) return value::failure("empty array");
  value best = arr.items->at(0);
  if (best.failed()) return best;
  for (int64_t i = 1; i < n.integer; ++i) {
    value x = arr.items->at(i);
    if (x.failed()) return x;
    value failure;
    const int c = compare_values(x, best, &failure, false);
    // Must be tested before `c` is used, since a failed comparison reports through this value and
    // not through the number.
    if (failure.failed()) return failure;
    // Only a strictly better item replaces the best, so the first of equal items is kept. For 3,
    // 9, 1 the maximum goes from 3 to 9 and stays there.
    if (c == (want_max ? 1 : -1)) best = std::move(x);
  }
  return best;
}

// Bytes are numbers from 0 to 255 here, hence the unsigned casts: with a signed char, 0x89 would
// count as negative and win as the minimum.
value bytes_method(const value& obj, std::string_view name, const std::vector<value>& args) {
  const std::string& b = obj.text;
  if (args.empty()) {
    if (name == "length" || name == "size") return value::of_int(static_cast<int64_t>(b.size()));
    const bool first = name == "first", last = name == "last";
    if (first || last || name == "min" || name == "max") {
      if (b.empty()) return value::failure("empty byte array");
      if (first) return value::of_int(static_cast<unsigned char>(b.front()));
      if (last) return value::of_int(static_cast<unsigned char>(b.back()));
      unsigned char best = static_cast<unsigned char>(b[0]);
      for (char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        if (name == "min" ? c < best : c > best) best = c;
      }
      return value::of_int(best);
    }
  }
  if (args.size() == 1 && name == "to_s") {
    if (args[0].k != kind::text)
      return value::failure("to_s takes an encoding's name, not " + type_label(args[0]));
    return decode_text(b, args[0].text);
  }
  if (args.size() == 1 && name == "index_of") {
    if (args[0].k != kind::integer)
      return value::failure("index_of takes an integer, not " + type_label(args[0]));
    const wide x = widen(args[0]);
    // The range is tested before the cast to char, which would cut 256 down to 0 and find a zero
    // byte. Numbers outside it can't occur in the array and give -1, like any byte not found.
    if (x >= 0 && x <= 255) {
      const size_t at = b.find(static_cast<char>(x));
      if (at != std::string::npos) return value::of_int(static_cast<int64_t>(at));
    }
    return value::of_int(-1);
  }
  return no_method(obj, name, args.size());
}

value text_method(const value& obj, std::string_view name, const std::vector<value>& args) {
  const std::string& s = obj.text;
  if (args.empty() && name == "length") {
    int64_t n = 0;
    // Counts the bytes that start a character, the same rule as in char_starts, without building
    // the list.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return value::of_int(n);
  }
  if (args.empty() && name == "reverse") {
    // By characters, as Array.from(s).reverse() takes them.
    const std::vector<size_t> starts = char_starts(s);
    std::string r;
    r.reserve(s.size());
    for (size_t k = starts.size(); k-- > 0;) {
      // A character runs to the start of the next, or to the end of the text for the last one. Its
      // bytes are copied in their own order, so "héllo" becomes "olléh" with the é intact.
      const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
      r.append(s, starts[k], end - starts[k]);
    }
    return value::of_text(std::move(r));
  }
  if (name == "to_i" && args.size() <= 1)
    return text_to_int(s, args.empty() ? value::of_int(10) : args[0]);
  if (name == "substring" && args.size() == 2) {
    if (args[0].k != kind::integer || args[1].k != kind::integer) {
      return value::failure("substring takes integers, not " + type_label(args[0]) + " and " +
                            type_label(args[1]));
    }
    // Out of range ends are brought in and swapped ends put back in order,
    // as JavaScript's substring does.
    const std::vector<size_t> starts = char_starts(s);
    const wide n = static_cast<wide>(starts.size());
    // Clamping is done on the widened numbers, so a negative or a very large unsigned argument
    // lands on 0 or `n` before it is used as an index.
    wide from = std::clamp<wide>(widen(args[0]), 0, n);
    wide to = std::clamp<wide>(widen(args[1]), 0, n);
    if (from > to) std::swap(from, to);
    // `n` is a valid end but has no entry in `starts`, so it maps to the size in bytes. In
    // "héllo", 1 to 3 becomes bytes 1 to 4, which is "él".
    auto offset = [&](wide k) { return k == n ? s.size() : starts[static_cast<size_t>(k)]; };
    return value::of_text(s.substr(offset(from), offset(to) - offset(from)));
  }
  if (name == "to_b" && args.size() == 1 && args[0].k == kind::text) {
    const std::string e = upper(args[0].text);
    // The text is held as UTF-8, so its bytes are returned unchanged under each of these names.
    if (e == "UTF-8" || e == "UTF8" || e == "ASCII") return value::of_bytes(s);
    return value::failure("to_b takes UTF-8 or ASCII, not \"" + args[0].text + "\"");
  }
  return no_method(obj, name, args.size());
}

}  // namespace

// The result is UTF-8 whatever the source encoding, which the character counting in text_method
// depends on. Malformed input becomes U+FFFD in the text; only an unknown encoding or an oversized
// result is a failure.
value decode_text(std::string_view bytes, std::string_view encoding) {
  const std::string e = upper(encoding);
  std::string out;
  out.reserve(bytes.size());
  if (e == "UTF-8" || e == "UTF8") {
    decode_utf8(bytes, &out);
  } else if (e == "ASCII" || e == "US-ASCII" || e == "ISO-8859-1" || e == "ISO8859-1" ||
             e == "LATIN1" || e == "LATIN-1") {
    // Each byte its own code point: the JavaScript runtime reads ASCII so,
    // bytes above 0x7F too.
    for (char c : bytes) put_utf8(&out, static_cast<unsigned char>(c));
  } else if (e == "WINDOWS-1252" || e == "CP1252") {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      // Just 0x80 to 0x9F go through the table, so 0x80 gives U+20AC. Elsewhere the byte is its
      // own code point, as 0xE9 is U+00E9.
      put_utf8(&out, c >= 0x80 && c < 0xA0 ? windows_1252_high[c - 0x80] : c);
    }
  } else if (e == "UTF-16LE" || e == "UTF-16BE") {
    decode_utf16(bytes, e == "UTF-16BE", &out);
  } else if (e == "UTF-32LE" || e == "UTF-32BE") {
    decode_utf32(bytes, e == "UTF-32BE", &out);
  } else if (e == "IBM437" || e == "CP437") {
    // Byte 0 is the NUL character here, not the blank the byte area shows.
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      put_utf8(&out, c == 0 ? 0 : static_cast<uint32_t>(morva::cp437_glyphs[c]));
    }
  } else {
    return value::failure("unknown encoding \"" + std::string(encoding.substr(0, 40)) + "\"");
  }
  // The limit applies to the decoded text, which can be longer than the input: a Latin-1 byte
  // above 0x7F takes two bytes in UTF-8.
  if (out.size() > max_made_text) return value::failure("string too long");
  return value::of_text(std::move(out));
}

// Picks the method by the receiver's kind, then by name and argument count. A case that matches
// nothing breaks out of the switch, so all misses end in no_method.
value call_method(const value& obj, std::string_view name, const std::vector<value>& args) {
  // A failed receiver is passed on as it is, so a chain of calls reports its first failure and not
  // a missing method on an error.
  if (obj.failed()) return obj;
  switch (obj.k) {
    case kind::integer:
      if (args.empty() && name == "to_s") return value::of_text(integer_text(obj));
      break;
    case kind::floating:
      if (args.empty() && name == "to_i") {
        // Toward zero, as Math.trunc.
        const double t = std::trunc(obj.floating);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well. Casting a double outside the target's range is undefined, so this has to come
        // before the casts.
        if (!(t >= -0x1p63 && t < 0x1p64)) return value::failure("float out of integer range");
        if (t < 0x1p63) return value::of_int(static_cast<int64_t>(t));
        // Only 2^63 up to just under 2^64 gets here, too large for int64_t but within uint64_t.
        return value::of_uint64(static_cast<uint64_t>(t));
      }
      break;
    case kind::boolean:
      if (args.empty() && name == "to_i") return value::of_int(obj.boolean ? 1 : 0);
      break;
    case kind::enumerated:
      if (args.empty() && name == "to_i") {
        value v = value::of_int(obj.integer);
        // The flag goes along with the bits; without it an enum number above INT64_MAX would read
        // as negative.
        v.unsigned_64 = obj.unsigned_64;
        return v;
      }
      break;
    case kind::bytes:
      return bytes_method(obj, name, args);
    case kind::text:
      return text_method(obj, name, args);
    case kind::array:
      if (args.empty() && obj.items) {
        if (name == "size") return obj.items->size();
        if (name == "first") return obj.items->at(0);
        if (name == "last") {
          const value n = obj.items->size();
          if (n.failed()) return n;
          // Tested before the item is fetched, since an empty array would otherwise be asked for
          // index -1.
          if (n.k != kind::integer || n.integer <= 0) return value::failure("empty array");
          return obj.items->at(n.integer - 1);
        }
        if (name == "min" || name == "max") return array_extreme(obj, name == "max");
      }
      break;
    default:
      break;
  }
  return no_method(obj, name, args.size());
}

}  // namespace morva::ksy
