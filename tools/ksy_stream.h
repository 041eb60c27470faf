// The streams a template reads: the file through the host's file layer, a
// sized window of another stream, or bytes made by a process; and the
// primitives read from them, bit fields included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/ksy_value.h"

namespace morva::ksy {

// Where a stream's bytes come from. Abstract so that tests can give bytes
// of their own.
class byte_source {
 public:
  virtual ~byte_source() = default;
  virtual int64_t size() const = 0;
  // [offset, offset + count) whole, or false.
  virtual bool read(int64_t offset, uint8_t* out, int64_t count) = 0;
};

// The file open at `handle`, read a block at a time through the file layer.
std::shared_ptr<byte_source> file_source(int handle);
std::shared_ptr<byte_source> memory_source(std::string bytes);

class stream : public ksy_stream {
 public:
  // [start, start + size) of `src`; `origin` is where start lies in the
  // file, or -1 for bytes that are no bytes of the file (a process made
  // them).
  stream(std::shared_ptr<byte_source> src, int64_t start, int64_t size, int64_t origin);

  int64_t pos() const override { return pos_; }
  int64_t size() const override { return size_; }
  bool eof() const override { return bits_left_ == 0 && pos_ >= size_; }

  // Another cursor over the same bytes, at `at`; or where this one is,
  // bits not yet read of its byte included.
  std::shared_ptr<stream> view_at(int64_t at) const;
  std::shared_ptr<stream> clone() const { return std::make_shared<stream>(*this); }
  // Where the cursor is, bits not yet read of its byte included: to come
  // back to.
  struct place {
    int64_t pos = 0;
    int bits_left = 0;
    uint8_t bits = 0;
  };
  place where() const { return {pos_, bits_left_, bits_}; }
  void go(const place& p) {
    pos_ = p.pos;
    bits_left_ = p.bits_left;
    bits_ = p.bits;
  }
  // Moves this cursor to where another over the same bytes is.
  void follow(const stream& other) {
    pos_ = other.pos_;
    bits_left_ = other.bits_left_;
    bits_ = other.bits_;
  }
  // The next `count` bytes as a stream of their own (the cursor moves past
  // them); an error when they run past this one's end.
  value substream(int64_t count, std::shared_ptr<stream>* out);
  // Where the next bit lies, counted in bits from the stream's start.
  int64_t bit_pos() const { return pos_ * 8 - bits_left_; }
  // The file's bit offset for a bit position of this stream; -1 when it has
  // none.
  int64_t file_bit(int64_t at) const { return origin_ < 0 ? -1 : origin_ * 8 + at; }
  bool in_file() const { return origin_ >= 0; }
  int64_t left() const { return size_ - pos_; }

  void align() { bits_left_ = 0; }
  void seek(int64_t at) {
    bits_left_ = 0;
    pos_ = at;
  }

  value read_bytes(int64_t count);
  // Reads nothing: the first bytes of the next `count`, for a preview of a
  // long field.
  std::string peek(int64_t at, int64_t count) const;
  value read_uint(int width, bool little);
  value read_sint(int width, bool little);
  value read_float(int width, bool little);
  value read_bits(int count, bool little);
  value read_terminated(uint8_t terminator, bool include, bool consume, bool eos_error);

 private:
  bool fetch(int64_t count, uint8_t* out);
  std::shared_ptr<byte_source> src_;
  int64_t start_ = 0, size_ = 0, origin_ = -1;
  int64_t pos_ = 0;
  int bits_left_ = 0;
  uint8_t bits_ = 0;
};

// The bytes of `raw` in `encoding` as UTF-8; what cannot be decoded becomes
// U+FFFD. False for an encoding it does not know.
bool decode_text(const std::string& raw, const std::string& encoding, std::string* out);

// zlib, xor, rol, ror over a field's bytes; an error value when they cannot
// be undone (zlib data that is not).
value zlib_inflate(const std::string& raw);
value xor_bytes(const std::string& raw, const value& key);
value rotate_bytes(const std::string& raw, int64_t amount, bool left);

}  // namespace morva::ksy
