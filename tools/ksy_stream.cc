/*
 * Reads a template's fields through a window on a byte source, which is either an open file behind
 * a small block cache or a string held in memory. A stream shares its source and counts its
 * position from the window's start, so substreams and extra cursors copy no bytes. Byte-wise reads
 * first drop what is left of a partly read bit byte, while bit reads carry on within it. A
 * stream's bounds and read failures come back as error values. The free functions at the end work
 * on bytes already read: they decode text to UTF-8 and undo zlib, xor and rotation.
 */
#include "tools/ksy_stream.h"

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "host/file_layer.h"

namespace morva::ksy {

namespace {

constexpr int64_t cache_block = 64 << 10;
constexpr int cache_blocks = 8;
// The most a process may make of a field: a zlib bomb stops here.
constexpr int64_t max_processed_bytes = 256LL << 20;

// The length is taken once, when the source is made, and later reads are held to it even if the
// file grows. The handle is borrowed: nothing here closes it, so it must stay open as long as a
// stream shares this source.
class file_bytes : public byte_source {
 public:
  explicit file_bytes(int handle) : handle_(handle), size_(file_length(handle)) {}
  int64_t size() const override { return size_; }
  bool read(int64_t offset, uint8_t* out, int64_t count) override {
    // Comparing count with size_ - offset, not offset + count with size_, keeps a huge count from
    // overflowing the sum.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset) return false;
    // A long read goes straight to the file; short ones, the most of a
    // template's, through a few blocks kept.
    if (count > cache_block) return file_read_exactly(handle_, offset, out, count);
    while (count > 0) {
      const int64_t block = offset / cache_block;
      const std::string* b = fetch(block);
      if (b == nullptr) return false;
      // A read may cross a block's end: 10 bytes at 65530 take 6 from the end of block 0, then 4
      // from the start of block 1.
      const int64_t in = offset - block * cache_block;
      const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(b->size()) - in);
      if (n <= 0) return false;
      std::memcpy(out, b->data() + in, static_cast<size_t>(n));
      out += n;
      offset += n;
      count -= n;
    }
    return true;
  }

 private:
  // The pointer holds only until the next call, which may erase or move the kept blocks. A hit
  // does not reorder them, so the block loaded longest ago is dropped first. A failed read keeps
  // nothing, so the next request tries the file again.
  const std::string* fetch(int64_t block) {
    for (auto& [n, bytes] : blocks_)
      if (n == block) return &bytes;
    const int64_t at = block * cache_block;
    std::string bytes(static_cast<size_t>(std::min(cache_block, size_ - at)), '\0');
    if (!file_read_exactly(handle_, at, bytes.data(), static_cast<int64_t>(bytes.size())))
      return nullptr;
    if (blocks_.size() >= cache_blocks) blocks_.erase(blocks_.begin());
    blocks_.emplace_back(block, std::move(bytes));
    return &blocks_.back().second;
  }
  int handle_;
  int64_t size_;
  std::vector<std::pair<int64_t, std::string>> blocks_;
};

class memory_bytes : public byte_source {
 public:
  explicit memory_bytes(std::string b) : bytes_(std::move(b)) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool read(int64_t offset, uint8_t* out, int64_t count) override {
    if (offset < 0 || count < 0 || offset > size() || count > size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(count));
    return true;
  }

 private:
  std::string bytes_;
};

std::string end_of_stream(int64_t want, int64_t pos, int64_t left) {
  return "end of stream: " + std::to_string(want) + " bytes wanted at " + std::to_string(pos) +
         ", " + std::to_string(left < 0 ? 0 : left) + " left";
}

void put_utf8(std::string* out, uint32_t c) {
  // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced here and callers
  // need not check. U+20AC, for one, comes out as E2 82 AC.
  if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) c = 0xfffd;
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xc0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xe0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// Well-formed UTF-8 kept; each byte of an ill-formed sequence becomes
// U+FFFD.
void clean_utf8(const std::string& raw, std::string* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  const size_t n = raw.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or a lead of F8
    // and above.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t c = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
    bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      ok = (p[i + static_cast<size_t>(k)] & 0xc0) == 0x80;
      c = (c << 6) | (p[i + static_cast<size_t>(k)] & 0x3f);
    }
    // The least code point each length may hold, to refuse overlong forms: C0 AF decodes to 2F,
    // below 80, so both of its bytes become U+FFFD.
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (c < least[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))) ok = false;
    if (!ok) {
      put_utf8(out, 0xfffd);
      ++i;
      continue;
    }
    out->append(raw, i, static_cast<size_t>(len));
    i += static_cast<size_t>(len);
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::erase(s, '_');
  return s;
}

}  // namespace

std::shared_ptr<byte_source> file_source(int handle) { return std::make_shared<file_bytes>(handle); }
std::shared_ptr<byte_source> memory_source(std::string bytes) {
  return std::make_shared<memory_bytes>(std::move(bytes));
}

stream::stream(std::shared_ptr<byte_source> src, int64_t start, int64_t size, int64_t origin)
    : src_(std::move(src)), start_(start), size_(size), origin_(origin) {}

std::shared_ptr<stream> stream::view_at(int64_t at) const {
  auto s = std::make_shared<stream>(src_, start_, size_, origin_);
  s->pos_ = at;
  return s;
}

// No bytes are read, only the window is worked out: at pos_ 20 in a stream starting at 100, a
// count of 8 gives a window starting at 120. Bytes without a place in the file pass their -1 on to
// substreams. On an error the position stays and out is not set.
value stream::substream(int64_t count, std::shared_ptr<stream>* out) {
  align();
  if (count < 0) return value::failure("negative size " + std::to_string(count));
  if (count > left()) return value::failure(end_of_stream(count, pos_, left()));
  *out = std::make_shared<stream>(src_, start_ + pos_, count, origin_ < 0 ? -1 : origin_ + pos_);
  pos_ += count;
  return value::none();
}

// Moves the cursor only when the whole read succeeded. It leaves bits_left_ alone, because
// read_bits calls it to load its next byte.
bool stream::fetch(int64_t count, uint8_t* out) {
  if (count < 0 || count > left()) return false;
  if (!src_->read(start_ + pos_, out, count)) return false;
  pos_ += count;
  return true;
}

std::string stream::peek(int64_t at, int64_t count) const {
  count = std::max<int64_t>(0, std::min(count, size_ - at));
  std::string out(static_cast<size_t>(count), '\0');
  if (!src_->read(start_ + at, reinterpret_cast<uint8_t*>(out.data()), count)) out.clear();
  return out;
}

value stream::read_bytes(int64_t count) {
  // read_bits has already moved pos_ past the byte it is in, so dropping the pending bits is
  // enough to land on the next whole byte.
  align();
  if (count < 0) return value::failure("negative size " + std::to_string(count));
  // Checked before the string is made, so a wild length field cannot ask for more memory than the
  // stream has bytes.
  if (count > left()) return value::failure(end_of_stream(count, pos_, left()));
  std::string out(static_cast<size_t>(count), '\0');
  if (!fetch(count, reinterpret_cast<uint8_t*>(out.data())))
    return value::failure("the file could not be read at " + std::to_string(pos_));
  return value::of_bytes(std::move(out));
}

value stream::read_uint(int width, bool little) {
  align();
  uint8_t b[8];
  if (width > left()) return value::failure(end_of_stream(width, pos_, left()));
  if (!fetch(width, b)) return value::failure("the file could not be read at " + std::to_string(pos_));
  uint64_t v = 0;
  // Takes the most significant byte first in either order: 34 12 read as little-endian starts with
  // b[1] and gives 0x1234. The buffer limits width to 8.
  for (int i = 0; i < width; ++i) v = (v << 8) | b[little ? width - 1 - i : i];
  return value::of_uint64(v);
}

value stream::read_sint(int width, bool little) {
  value v = read_uint(width, little);
  if (v.failed() || width == 8) {
    v.unsigned_64 = false;
    return v;
  }
  // Puts the field's sign bit at the top and shifts back arithmetically: one byte FF moves up by
  // 56 and returns as -1.
  const int shift = 64 - 8 * width;
  return value::of_int(static_cast<int64_t>(static_cast<uint64_t>(v.integer) << shift) >> shift);
}

value stream::read_float(int width, bool little) {
  value v = read_uint(width, little);
  if (v.failed()) return v;
  const auto u = static_cast<uint64_t>(v.integer);
  if (width == 4) return value::of_float(std::bit_cast<float>(static_cast<uint32_t>(u)));
  return value::of_float(std::bit_cast<double>(u));
}

value stream::read_bits(int count, bool little) {
  // Enough whole bytes left for the bits that the current byte lacks.
  const int64_t need = count - bits_left_;
  // Checked before any bit is taken, so a read that cannot finish consumes nothing: 12 bits with 3
  // pending need 9 more, which is 2 bytes.
  if (need > 0 && (need + 7) / 8 > left())
    return value::failure("end of stream: " + std::to_string(count) + " bits wanted at " +
                          std::to_string(pos_) + ", " + std::to_string(left()) + " bytes left");
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) {
    if (bits_left_ == 0) {
      if (!fetch(1, &bits_)) return value::failure("the file could not be read");
      bits_left_ = 8;
    }
    uint64_t bit;
    // Little-endian takes the byte's low bits first and fills the result from the bottom;
    // big-endian takes the high bits first. The first 3 bits of B4 are 4 one way and 5 the other.
    if (little) {
      bit = (bits_ >> (8 - bits_left_)) & 1;
      v |= bit << i;
    } else {
      bit = (bits_ >> (bits_left_ - 1)) & 1;
      v = (v << 1) | bit;
    }
    --bits_left_;
  }
  return value::of_uint64(v);
}

// include decides whether the terminator is in the result, consume whether the cursor passes it,
// each on its own. With neither, the bytes 61 62 00 give 61 62 and leave the cursor on the 00.
value stream::read_terminated(uint8_t terminator, bool include, bool consume, bool eos_error) {
  align();
  std::string out;
  uint8_t chunk[4096];
  while (true) {
    const int64_t n = std::min<int64_t>(left(), sizeof chunk);
    if (n == 0) {
      if (eos_error)
        return value::failure("end of stream: no terminator " + std::to_string(terminator) +
                              " before " + std::to_string(pos_));
      return value::of_bytes(std::move(out));
    }
    // Goes round fetch, because the cursor may have to stop inside the chunk.
    if (!src_->read(start_ + pos_, chunk, n)) return value::failure("the file could not be read");
    const auto* hit = static_cast<const uint8_t*>(std::memchr(chunk, terminator, static_cast<size_t>(n)));
    if (hit == nullptr) {
      out.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
      pos_ += n;
      if (static_cast<int64_t>(out.size()) > max_processed_bytes)
        return value::failure("no terminator in the first 256 MiB");
      continue;
    }
    const int64_t k = hit - chunk;
    out.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(k + (include ? 1 : 0)));
    pos_ += k + (consume ? 1 : 0);
    return value::of_bytes(std::move(out));
  }
}

bool decode_text(const std::string& raw, const std::string& encoding, std::string* out) {
  const std::string e = upper(encoding);
  out->clear();
  if (e.empty() || e == "UTF-8" || e == "UTF8") {
    clean_utf8(raw, out);
  } else if (e == "ASCII" || e == "US-ASCII") {
    for (unsigned char c : raw) put_utf8(out, c < 0x80 ? c : 0xfffd);
  } else if (e == "ISO-8859-1" || e == "ISO8859-1" || e == "LATIN1") {
    for (unsigned char c : raw) put_utf8(out, c);
  } else if (e == "UTF-16LE" || e == "UTF-16BE") {
    const bool le = e == "UTF-16LE";
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      auto unit = [&](size_t at) {
        const auto a = static_cast<uint8_t>(raw[at]), b = static_cast<uint8_t>(raw[at + 1]);
        return static_cast<uint32_t>(le ? a | (b << 8) : (a << 8) | b);
      };
      uint32_t c = unit(i);
      // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. One without its partner goes on as it is, and put_utf8 replaces it.
      if (c >= 0xd800 && c < 0xdc00 && i + 3 < raw.size()) {
        const uint32_t low = unit(i + 2);
        if (low >= 0xdc00 && low < 0xe000) {
          c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
          i += 2;
        }
      }
      put_utf8(out, c);
    }
    if (raw.size() % 2 != 0) put_utf8(out, 0xfffd);
  } else {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = raw;
    char* ip = in.data();
    size_t il = in.size();
    std::string buf(in.size() * 4 + 16, '\0');
    char* op = buf.data();
    size_t ol = buf.size();
    // iconv moves ip and il as far as it gets, so each round resumes where the last one stopped. A
    // sequence cut off at the end also fails and is replaced byte by byte.
    while (il > 0) {
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
        if (errno == E2BIG) break;
        // A byte it cannot take: U+FFFD, and on past it.
        const std::string rep = "\xef\xbf\xbd";
        if (ol < rep.size()) break;
        std::memcpy(op, rep.data(), rep.size());
        op += rep.size();
        ol -= rep.size();
        ++ip;
        --il;
      }
    }
    iconv_close(cd);
    buf.resize(buf.size() - ol);
    clean_utf8(buf, out);
  }
  return true;
}

value zlib_inflate(const std::string& raw) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return value::failure("zlib: cannot start");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (static_cast<int64_t>(out.size()) > max_processed_bytes) {
      inflateEnd(&z);
      return value::failure("zlib: more than 256 MiB unpacked");
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // Only Z_STREAM_END proves that the data was whole and its checksum held; input that runs out
  // lands here too. Bytes after the end of the zlib data are ignored.
  if (rc != Z_STREAM_END)
    return value::failure(std::string("zlib: ") + (z.msg != nullptr ? z.msg : "the data ends early"));
  return value::of_bytes(std::move(out));
}

value xor_bytes(const std::string& raw, const value& key) {
  std::string out = raw;
  if (key.k == value::kind::integer) {
    for (char& c : out) c = static_cast<char>(c ^ static_cast<char>(key.integer));
  } else if (key.k == value::kind::bytes && !key.text.empty()) {
    // A shorter key repeats. An empty one must not get here, since the modulo would divide by
    // zero.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key.text[i % key.text.size()]);
  } else {
    return value::failure("xor needs a number or bytes as its key");
  }
  return value::of_bytes(std::move(out));
}

value rotate_bytes(const std::string& raw, int64_t amount, bool left) {
  // Brings the amount into 0 to 7, negative ones included: -3 becomes 5, and 5 to the left is the
  // same as 3 to the right.
  const int n = static_cast<int>(((amount % 8) + 8) % 8);
  std::string out = raw;
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    c = static_cast<char>(left ? std::rotl(b, n) : std::rotr(b, n));
  }
  return value::of_bytes(std::move(out));
}

}  // namespace morva::ksy
