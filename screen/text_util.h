// String operations for laying out text in fields and windows. Strings are
// NUL-terminated byte strings in the caller's buffers; positions count from
// 1, as on the screen. A blank is any byte from 0x01 to 0x20.
#pragma once

namespace morva {

// Position of the first c in s, 0 when it is not there (NUL is never found).
int char_pos(char c, const char* s);
// 1 when s holds a byte from 0x21 to 0xFF.
int has_text(const char* s);

// These build into dst, which must hold width + 1 bytes, and return it.
char* centre_text(const char* src, char* dst, int width);
char* left_justify(const char* src, char* dst, int width);
char* right_justify(const char* src, char* dst, int width);

// src written count times; dst holds count * length + 1 bytes.
char* repeat_text(const char* src, char* dst, int count);
// Up to count bytes of src from position start.
char* substring(const char* src, int start, int count, char* dst);

// In place.
char* trim_leading(char* s);
char* trim_trailing(char* s);
char* remove_blanks(char* s);
void delete_at(char* s, int pos, int count);
void insert_at(const char* src, char* dst, int pos);
char* overlay_at(const char* src, char* dst, int pos);

// Position where pattern first occurs in text, 0 when nowhere. With fold
// (its low byte counts), a..z and A..Z compare equal.
int find_text(const char* pattern, const char* text, int fold);

// The value of a hex digit (0-9, a-f, A-F), or -1 for any other character.
int hex_digit_value(int c);

}  // namespace morva
