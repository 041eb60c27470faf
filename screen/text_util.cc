/*
 * Measures, searches and rewrites NUL-terminated strings, either in place or into a caller's
 * buffer. Positions come in counted from 1 and become indexes as pos - 1, which leaves 0 free to
 * mean not found. No function is told how much room its buffer has, so the caller must provide
 * enough for the result and its NUL. The builders copy with memcpy, so their src and dst must not
 * overlap.
 */
#include "screen/text_util.h"

#include <cstring>

namespace morva {

namespace {

bool is_blank(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x01 && u <= 0x20;
}

char fold_letter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

int length(const char* s) {
  return static_cast<int>(std::strlen(s));
}

}  // namespace

int char_pos(char c, const char* s) {
  if (c == '\0') return 0;
  for (int i = 0; s[i] != '\0'; ++i) {
    if (s[i] == c) return i + 1;
  }
  return 0;
}

int has_text(const char* s) {
  for (; *s != '\0'; ++s) {
    if (!is_blank(*s)) return 1;
  }
  return 0;
}

// With "abc" in a width of 8, d is 5: 2 blanks go before and 3 after, so an odd blank falls on the
// right.
char* centre_text(const char* src, char* dst, int width) {
  const int n = length(src);
  if (n > width) {
    std::memcpy(dst, src, static_cast<size_t>(width));
    dst[width] = '\0';
    return dst;
  }
  const int d = width - n;
  const int before = d / 2;
  std::memset(dst, ' ', static_cast<size_t>(before));
  std::memcpy(dst + before, src, static_cast<size_t>(n));
  std::memset(dst + before + n, ' ', static_cast<size_t>(d - before));
  dst[width] = '\0';
  return dst;
}

char* left_justify(const char* src, char* dst, int width) {
  int n = length(src);
  if (n > width) n = width;
  std::memcpy(dst, src, static_cast<size_t>(n));
  std::memset(dst + n, ' ', static_cast<size_t>(width - n));
  dst[width] = '\0';
  return dst;
}

// Too long a text loses its start: "abcde" in a width of 3 is copied from src + 2, giving "cde".
char* right_justify(const char* src, char* dst, int width) {
  const int n = length(src);
  if (n >= width) {
    std::memcpy(dst, src + (n - width), static_cast<size_t>(width));
  } else {
    std::memset(dst, ' ', static_cast<size_t>(width - n));
    std::memcpy(dst + (width - n), src, static_cast<size_t>(n));
  }
  dst[width] = '\0';
  return dst;
}

char* repeat_text(const char* src, char* dst, int count) {
  const int n = length(src);
  char* p = dst;
  for (int i = 0; i < count && n > 0; ++i, p += n) std::memcpy(p, src, static_cast<size_t>(n));
  *p = '\0';
  return dst;
}

char* substring(const char* src, int start, int count, char* dst) {
  const int n = length(src);
  int k = 0;
  if (start >= 1) {
    for (int i = start - 1; i < n && k < count; ++i) dst[k++] = src[i];
  }
  dst[k] = '\0';
  return dst;
}

char* trim_leading(char* s) {
  int i = 0;
  while (s[i] != '\0' && is_blank(s[i])) ++i;
  // The + 1 carries the NUL along; the two ranges can overlap, hence memmove.
  if (i > 0) std::memmove(s, s + i, std::strlen(s + i) + 1);
  return s;
}

char* trim_trailing(char* s) {
  int i = length(s);
  while (i > 0 && is_blank(s[i - 1])) --i;
  s[i] = '\0';
  return s;
}

char* remove_blanks(char* s) {
  char* out = s;
  for (const char* in = s; *in != '\0'; ++in) {
    if (!is_blank(*in)) *out++ = *in;
  }
  *out = '\0';
  return s;
}

void delete_at(char* s, int pos, int count) {
  const int n = length(s);
  if (pos < 1 || pos - 1 > n - 1) return;
  // A count that reaches the last character only needs a new end; otherwise a tail is left to move
  // down.
  if (pos - 1 + count > n - 1) {
    s[pos - 1] = '\0';
    return;
  }
  // From "abcdef" at 2 with a count of 2 this moves 4 bytes, "def" and its NUL, leaving "adef".
  std::memmove(s + pos - 1, s + pos - 1 + count, static_cast<size_t>(n - (pos - 1 + count) + 1));
}

void insert_at(const char* src, char* dst, int pos) {
  const int n = length(dst);
  const int k = length(src);
  if (pos < 1) pos = 1;
  if (pos - 1 > n) pos = n + 1;
  // The tail and its NUL move up by k before src goes in, or src would overwrite them; dst needs n
  // + k + 1 bytes.
  std::memmove(dst + pos - 1 + k, dst + pos - 1, static_cast<size_t>(n - (pos - 1) + 1));
  std::memcpy(dst + pos - 1, src, static_cast<size_t>(k));
}

char* overlay_at(const char* src, char* dst, int pos) {
  const int n = length(dst);
  const int k = length(src);
  if (pos < 1) pos = 1;
  if (pos > n) {
    std::memset(dst + n, ' ', static_cast<size_t>(pos - 1 - n));
    std::memcpy(dst + pos - 1, src, static_cast<size_t>(k));
    dst[pos - 1 + k] = '\0';
  } else {
    std::memcpy(dst + pos - 1, src, static_cast<size_t>(k));
    // Only an overlay that reaches the old end needs a new NUL; written otherwise, it would cut
    // off the rest, such as the "cd" of "XYcd".
    if (pos - 1 + k >= n) dst[pos - 1 + k] = '\0';
  }
  return dst;
}

int find_text(const char* pattern, const char* text, int fold) {
  const int m = length(pattern);
  const int n = length(text);
  // Without this an empty pattern would match at 1.
  if (m == 0 || n == 0 || m > n) return 0;
  const bool folding = (fold & 0xFF) != 0;
  for (int start = 0; start + m <= n; ++start) {
    int i = 0;
    if (folding) {
      while (i < m && fold_letter(pattern[i]) == fold_letter(text[start + i])) ++i;
    } else {
      while (i < m && pattern[i] == text[start + i]) ++i;
    }
    if (i == m) return start + 1;
  }
  return 0;
}

int hex_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace morva
