/*
 * Makes several checksums of a range of the open file in one pass and shows them in a pop-up. The
 * work mode calls the scan's step(), which reads one block, lays the typed bytes over it, and
 * feeds it to a single checksummer or publishes it in a ring of four buffers that the worker
 * threads read. The workers share the ring's counters under the pool's lock, while the reading
 * itself stays with the caller of step(). Once the last block is in, finish() waits for the
 * workers, joins them and puts the values back in the order of the kinds.
 */
#include "tools/checksums.h"

#include <openssl/evp.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/file_window.h"
#include "host/cores.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

struct checksummer::state {
  std::vector<checksum_kind> kinds;
  // With a null buffer zlib gives the starting value, which is 0 for CRC-32 but 1 for Adler-32.
  uLong crc = crc32(0, nullptr, 0);
  uLong adler = adler32(0, nullptr, 0);
  // One context per digest of libcrypto's, in the order of the kinds.
  std::vector<EVP_MD_CTX*> digests;
  XXH3_state_t* xxh3 = nullptr;
};

namespace {

// Null means the kind is not one of libcrypto's; the constructor relies on this to decide which
// kinds get a context.
const EVP_MD* digest_of(checksum_kind kind) {
  switch (kind) {
    case checksum_kind::md5:
      return EVP_md5();
    case checksum_kind::sha1:
      return EVP_sha1();
    case checksum_kind::sha256:
      return EVP_sha256();
    case checksum_kind::sha512:
      return EVP_sha512();
    default:
      return nullptr;
  }
}

// Fills from the last byte back, taking the low eight bits each time: 0x0102 in 4 bytes becomes 00
// 00 01 02.
std::vector<uint8_t> big_endian(uint64_t value, int bytes) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[static_cast<size_t>(i)] = value & 0xFF;
  return out;
}

}  // namespace

std::string checksum_value::hex() const {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

// Contexts are pushed in the order of the kinds, leaving out those that need none. With all() MD5
// is at 0, SHA-1 at 1, SHA-256 at 2 and SHA-512 at 3, though their places among the kinds are 2 to
// 5.
checksummer::checksummer(std::vector<checksum_kind> kinds) : state_(std::make_unique<state>()) {
  state_->kinds = std::move(kinds);
  for (const checksum_kind k : state_->kinds) {
    if (const EVP_MD* md = digest_of(k)) {
      EVP_MD_CTX* ctx = EVP_MD_CTX_new();
      EVP_DigestInit_ex(ctx, md, nullptr);
      state_->digests.push_back(ctx);
    } else if (k == checksum_kind::xxh3_64) {
      state_->xxh3 = XXH3_createState();
      XXH3_64bits_reset(state_->xxh3);
    }
  }
}

checksummer::~checksummer() {
  for (EVP_MD_CTX* ctx : state_->digests) EVP_MD_CTX_free(ctx);
  if (state_->xxh3 != nullptr) XXH3_freeState(state_->xxh3);
}

void checksummer::update(const uint8_t* bytes, size_t count) {
  size_t digest = 0;
  for (const checksum_kind k : state_->kinds) {
    switch (k) {
      case checksum_kind::crc32:
        // The _z form takes a size_t length, where plain crc32 takes a narrower uInt.
        state_->crc = crc32_z(state_->crc, bytes, count);
        break;
      case checksum_kind::adler32:
        state_->adler = adler32_z(state_->adler, bytes, count);
        break;
      case checksum_kind::xxh3_64:
        XXH3_64bits_update(state_->xxh3, bytes, count);
        break;
      default:
        // The counter moves only for kinds that own a context, so it keeps step with the order in
        // which the constructor pushed them.
        EVP_DigestUpdate(state_->digests[digest++], bytes, count);
    }
  }
}

std::vector<checksum_value> checksummer::finish() {
  std::vector<checksum_value> values;
  size_t digest = 0;
  for (const checksum_kind k : state_->kinds) {
    checksum_value v{name_of(k), {}};
    switch (k) {
      case checksum_kind::crc32:
        // uLong may be 64 bits wide, but the CRC fills only the low 32, so four bytes hold it.
        v.bytes = big_endian(state_->crc, 4);
        break;
      case checksum_kind::adler32:
        v.bytes = big_endian(state_->adler, 4);
        break;
      case checksum_kind::xxh3_64:
        v.bytes = big_endian(XXH3_64bits_digest(state_->xxh3), 8);
        break;
      default: {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // This ends the context, so finish() can be called only once. The length says how much of
        // the buffer is filled: 16 bytes for MD5, 64 for SHA-512.
        EVP_DigestFinal_ex(state_->digests[digest++], out, &length);
        v.bytes.assign(out, out + length);
      }
    }
    values.push_back(std::move(v));
  }
  return values;
}

std::vector<checksum_kind> checksummer::all() {
  return {checksum_kind::crc32,  checksum_kind::adler32, checksum_kind::md5,    checksum_kind::sha1,
          checksum_kind::sha256, checksum_kind::sha512,  checksum_kind::xxh3_64};
}

// The enum's value is the index, so the table must follow the order of checksum_kind. The names
// are literals, so a checksum_value may outlive the checksummer that made it.
const char* checksummer::name_of(checksum_kind kind) {
  static const char* const names[checksum_kinds] = {"CRC-32",  "Adler-32", "MD5",    "SHA-1",
                                                    "SHA-256", "SHA-512",  "XXH3-64"};
  return names[static_cast<int>(kind)];
}

namespace {

// Read a block at a time: large enough that the libraries run at their
// speed, small enough that Esc is heard at once.
constexpr int64_t checksum_block = 1 << 20;

// The values made while the loop looks at the keyboard.
class checksumming : public work_mode {
 public:
  checksumming(checksum_scan& scan, int64_t count) : scan_(scan), count_(count) {}

  void show_progress() override {
    char message[96];
    std::snprintf(message, sizeof message, "Checksums: %" PRId64 " of %" PRId64 " bytes, Esc stops",
                  scan_.done(), count_);
    status_line(message);
  }

 private:
  // True also comes back after a failed read, which is why checksums_of asks failed() before it
  // takes the values.
  bool step() override { return scan_.step(); }
  checksum_scan& scan_;
  int64_t count_;
};

// The pop-up: the range, then a line for each value (SHA-512's on two), one
// of them picked.
class checksum_popup : public mode {
 public:
  checksum_popup(std::vector<checksum_value> values, std::string covered, bool typed)
      : values_(std::move(values)), covered_(std::move(covered)), typed_(typed) {}

  void draw() override {
    const int left = 2 + popup_dx(), top = 5 + popup_dy();
    // Seven kinds take eight rows, SHA-512 having two: they run from top + 3 to top + 10, with a
    // blank row before the bottom border at top + 12. The note on typed bytes pushes all of it
    // down by one.
    const int height = 13 + (typed_ ? 1 : 0);
    draw_window(left, top, 78, height, 2, "NR", " Checksums ", colours.normal);
    put_text(left + 2, top + 1, colours.normal, covered_.c_str());
    if (typed_) {
      put_text(left + 2, top + 2, colours.bright, "Typed bytes not yet saved are included.");
    }
    int row = top + (typed_ ? 4 : 3);
    for (size_t i = 0; i < values_.size(); ++i) {
      const uint8_t attr = static_cast<int>(i) == picked_ ? colours.highlight : colours.normal;
      const std::string hex = values_[i].hex();
      fill_area(attr, left + 1, row, 76, hex.size() > 64 ? 2 : 1);
      put_text(left + 2, row, attr, values_[i].name);
      // The loop moves row itself, once for each 64 digits: SHA-256 fits on one line, SHA-512's
      // 128 digits need two.
      for (size_t at = 0; at < hex.size(); at += 64, ++row) {
        put_text(left + 12, row, attr, hex.substr(at, 64).c_str());
      }
    }
    put_text(left + 19, top + height - 1, colours.highlight,
             " Up/Down picks, Enter copies, Esc exits ");
  }
  void take_key(key_code k) override {
    const int last = static_cast<int>(values_.size()) - 1;
    if (k == key_up || k == key_down) {
      picked_ = std::clamp(picked_ + (k == key_up ? -1 : 1), 0, last);
    } else if (k == key_enter) {
      // Points into values_, so it is good only while the pop-up lives; it stays null when Esc
      // closes it.
      copied = &values_[static_cast<size_t>(picked_)];
      finish();
    } else if (k == key_esc) {
      finish();
    } else {
      refuse_key();
    }
  }

  const checksum_value* copied = nullptr;

 private:
  std::vector<checksum_value> values_;
  std::string covered_;
  bool typed_;
  int picked_ = 0;
};

}  // namespace

// The threads of a scan, each making its share of the kinds from the
// blocks in hand, in order; a block's buffer is read into again once every
// thread is done with it.
struct checksum_scan::pool {
  // Block number b lies in slot b % in_hand, so block 4 reuses the buffer of block 0.
  static constexpr int in_hand = 4;
  struct worker {
    std::vector<size_t> kinds;  // indexes into the scan's kinds
    std::unique_ptr<checksummer> sums;
    int64_t taken = 0;  // the blocks it is done with
    std::thread thread;
  };
  std::vector<checksum_kind> kinds;
  // Placed as the file's pages lie: the kernel copies into them fastest.
  read_buffer blocks[in_hand];
  const uint8_t* starts[in_hand] = {};
  int64_t sizes[in_hand] = {};
  std::vector<worker> workers;
  std::mutex lock;
  std::condition_variable published_more, taken_more;
  // Counts every block handed over and never wraps; a worker's taken counts the same way, so the
  // two can be compared. Both are touched under the lock.
  int64_t published = 0;
  bool stopping = false;

  // Each worker takes every block in order at its own pace. Stopping is looked at before the next
  // block is taken, so a stop leaves published blocks unread.
  void run(worker& w) {
    for (int64_t next = 0;; ++next) {
      const uint8_t* bytes = nullptr;
      size_t n = 0;
      {
        std::unique_lock<std::mutex> l(lock);
        published_more.wait(l, [&] { return stopping || published > next; });
        if (stopping) return;
        bytes = starts[next % in_hand];
        n = static_cast<size_t>(sizes[next % in_hand]);
      }
      // Made outside the lock, so that the workers run at once. The slot cannot be refilled
      // meanwhile, as taken has not yet passed this block.
      w.sums->update(bytes, n);
      {
        std::lock_guard<std::mutex> l(lock);
        w.taken = next + 1;
      }
      taken_more.notify_all();
    }
  }
  // The lock must be held. With workers at 5 and 7 and 7 blocks published it gives 5: the slowest
  // decides which buffer is free.
  int64_t fewest_taken() const {
    int64_t least = published;
    for (const worker& w : workers) least = std::min(least, w.taken);
    return least;
  }
  // May be called twice, by finish() and then by the destructor: a joined thread is no longer
  // joinable. The flag is set under the lock so that a worker about to wait cannot miss the
  // wake-up.
  void stop() {
    {
      std::lock_guard<std::mutex> l(lock);
      stopping = true;
    }
    published_more.notify_all();
    for (worker& w : workers) {
      if (w.thread.joinable()) w.thread.join();
    }
  }
};

checksum_scan::checksum_scan(const editor_state_t& s, int64_t first, int64_t count,
                             std::vector<checksum_kind> kinds, int threads)
    : s_(s), first_(first), count_(count) {
  if (threads == a_thread_each) threads = usable_cores() > 1 ? static_cast<int>(kinds.size()) : 0;
  // A thread beyond the number of kinds would have nothing to make.
  threads = std::min(threads, static_cast<int>(kinds.size()));
  if (threads <= 0) {
    sums_ = std::make_unique<checksummer>(std::move(kinds));
    // pool_ stays null here, and the other methods go by that to choose the way without threads.
    return;
  }
  pool_ = std::make_unique<pool>();
  pool_->kinds = std::move(kinds);
  pool_->workers.resize(static_cast<size_t>(threads));
  for (size_t i = 0; i < pool_->kinds.size(); ++i) {
    // Dealt in turn: 7 kinds on 3 threads give 0, 3, 6 to the first, 1, 4 to the second and 2, 5
    // to the third.
    pool_->workers[i % pool_->workers.size()].kinds.push_back(i);
  }
  for (pool::worker& w : pool_->workers) {
    std::vector<checksum_kind> own;
    for (const size_t i : w.kinds) own.push_back(pool_->kinds[i]);
    w.sums = std::make_unique<checksummer>(std::move(own));
  }
  // Started only after every worker has its checksummer and the vector has its final size, since
  // each thread keeps a reference to its worker.
  for (pool::worker& w : pool_->workers) w.thread = std::thread([this, &w] { pool_->run(w); });
}

checksum_scan::~checksum_scan() {
  if (pool_) pool_->stop();
}

int checksum_scan::threads() const {
  return pool_ ? static_cast<int>(pool_->workers.size()) : 0;
}

bool checksum_scan::step() {
  // The last block may be short: 2,500,000 bytes come as two blocks of 1,048,576 and one of
  // 402,848. A count of zero ends at once, with nothing read.
  const int64_t n = std::min(checksum_block, count_ - done_);
  if (n <= 0) return true;
  const int64_t at = first_ + done_;
  uint8_t* bytes = nullptr;
  int64_t slot = 0;
  if (pool_) {
    // The oldest buffer, once every thread is done with it.
    std::unique_lock<std::mutex> l(pool_->lock);
    // With 4 blocks published this waits until the slowest worker has taken at least 1, which
    // frees slot 0 for block 4.
    pool_->taken_more.wait(
        l, [this] { return pool_->fewest_taken() > pool_->published - pool::in_hand; });
    slot = pool_->published % pool::in_hand;
    bytes = pool_->blocks[slot].room(at, static_cast<size_t>(n));
  } else {
    bytes = block_.room(at, static_cast<size_t>(n));
  }
  // Read here, where the device-error prompt may be asked.
  if (!file_read_exactly(s_.file.handle, at, bytes, n)) {
    failed_ = true;
    return true;
  }
  // Must come before the block is published, or the workers would sum the bytes on disk. Once set,
  // typed_ stays set.
  typed_ |= lay_typed_over(s_, at, bytes, n);
  if (pool_) {
    {
      std::lock_guard<std::mutex> l(pool_->lock);
      // Set under the same lock as the count, so a worker that sees the new count also sees this
      // address and size.
      pool_->starts[slot] = bytes;
      pool_->sizes[slot] = n;
      ++pool_->published;
    }
    pool_->published_more.notify_all();
  } else {
    sums_->update(bytes, static_cast<size_t>(n));
  }
  done_ += n;
  return done_ == count_;
}

std::vector<checksum_value> checksum_scan::finish() {
  if (!pool_) return sums_->finish();
  {
    std::unique_lock<std::mutex> l(pool_->lock);
    // The wait must come before stop(), which would make workers leave blocks unread.
    pool_->taken_more.wait(l, [this] { return pool_->fewest_taken() == pool_->published; });
  }
  pool_->stop();
  std::vector<checksum_value> values(pool_->kinds.size());
  for (pool::worker& w : pool_->workers) {
    std::vector<checksum_value> own = w.sums->finish();
    // A worker's values come in the order of its own kinds, so the worker holding 0, 3, 6 puts its
    // second value at 3.
    for (size_t j = 0; j < own.size(); ++j) values[w.kinds[j]] = std::move(own[j]);
  }
  return values;
}

intent checksums_of(editor_state_t& s, int64_t first, int64_t count, bool whole_file) {
  // The scan lives as long as the work and what follows it.
  auto scan = std::make_shared<checksum_scan>(s, first, count);
  return intent::showing<checksumming>(
      [scan, count] { return std::make_unique<checksumming>(*scan, count); },
      [scan, first, count, whole_file](editor_state_t&, checksumming& work) -> intent {
        status_line("");
        if (work.stopped()) {
          error_message("Checksums stopped, none made");
          return {};
        }
        if (scan->failed()) {
          error_message("Checksums not made: the file could not be read!!");
          return {};
        }
        char covered[96];
        if (whole_file) {
          std::snprintf(covered, sizeof covered, "The whole file, %" PRId64 " bytes", count);
        } else {
          // The end shown is the last byte itself: 16 bytes from offset 16 read as 16 to 31.
          std::snprintf(covered, sizeof covered,
                        "The range from offset %" PRId64 " to %" PRId64 ", %" PRId64 " bytes",
                        first, first + count - 1, count);
        }
        auto values = std::make_shared<std::vector<checksum_value>>(scan->finish());
        const bool typed = scan->typed();
        // The text is copied into a string because the pop-up is made after this function, and its
        // array, are gone.
        return intent::showing<checksum_popup>(
            [values, covered = std::string(covered), typed] {
              return std::make_unique<checksum_popup>(*values, covered, typed);
            },
            [](editor_state_t& t, checksum_popup& popup) -> intent {
              if (popup.copied == nullptr) return {};
              t.session.clipboard = popup.copied->bytes;
              host().set_terminal_clipboard(popup.copied->hex());
              char message[96];
              std::snprintf(message, sizeof message, "Copied the %s value, %zu bytes",
                            popup.copied->name, popup.copied->bytes.size());
              notice_message(message);
              return {};
            },
            mode_screen::popup);
      });
}

}  // namespace morva
