/*
 * Turns a file's bookmarks into text and back, and keeps that text in a private folder under a
 * name hashed from the file's identity. Loading opens the folder, reads the whole file, parses it
 * strictly and then compares the identity inside with the one asked for, since the hash alone
 * proves nothing. Saving writes a temporary file and renames it into place, so the order of its
 * steps matters. Errors from files() arrive as negative errno values and leave here as short
 * reasons.
 */
#include "tools/bookmark_store.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/files.h"

namespace morva {

namespace {

constexpr char header[] = "morva bookmarks ";
constexpr char temporary_suffix[] = ".new";

void put_number(std::string& out, uint64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, n);
  out += text;
}

// Reads the text a piece at a time; any step that does not find what the
// format has there leaves `failed` set with the reason.
class reader {
 public:
  explicit reader(const std::string& text) : text_(text) {}
  bool word(const char* w) {
    const size_t n = std::strlen(w);
    if (text_.compare(at_, n, w) != 0)
      return fail(std::string("no \"") + w + "\" where it should be");
    at_ += n;
    return true;
  }
  // Decimal digits, no sign, then the separator.
  bool number(uint64_t most, char after, uint64_t* out) {
    const size_t start = at_;
    uint64_t n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      const uint64_t digit = static_cast<uint64_t>(text_[at_] - '0');
      // Tested before multiplying, so n cannot wrap. With a most of 255 and 25 read so far, a 5
      // passes, as (255 - 5) / 10 is 25, and a 6 fails, as (255 - 6) / 10 is 24. `most` must be at
      // least 9, or the subtraction itself would wrap.
      if (n > (most - digit) / 10) return fail("a number is too large");
      n = n * 10 + digit;
      ++at_;
    }
    if (at_ == start) return fail("a number is missing");
    // A leading zero could spell one number two ways.
    if (text_[start] == '0' && at_ - start > 1) return fail("a number has a leading zero");
    if (at_ >= text_.size() || text_[at_] != after) return fail("a number runs on");
    ++at_;
    *out = n;
    return true;
  }
  // `count` bytes as they stand, then a line end.
  bool bytes(size_t count, std::string* out) {
    // The line end is counted too, which keeps the look at text_[at_] below inside the text.
    // Callers bound `count` first, so adding one cannot overflow.
    if (text_.size() - at_ < count + 1) return fail("it ends inside a name");
    *out = text_.substr(at_, count);
    at_ += count;
    if (text_[at_] != '\n') return fail("a name runs on past its length");
    ++at_;
    return true;
  }
  bool at_end() const { return at_ == text_.size(); }
  // Keeps the first reason given, and returns false so that a check can return it directly.
  bool fail(const std::string& why) {
    if (reason.empty()) reason = why;
    return false;
  }
  std::string reason;

 private:
  const std::string& text_;
  size_t at_ = 0;
};

// The 64-bit FNV-1a hash. Its result names files on disk, so a change here would lose the
// bookmarks already saved. The cast keeps a negative char from setting the upper bits.
uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Short, for the status line.
std::string reason_of(int error) {
  if (error == ENOSPC || error == EDQUOT) return "no space left";
  return std::strerror(error);
}

// Reads the whole of a small file of the folder.
bool read_whole(int handle, std::string* out, std::string* reason) {
  const int64_t size = files().file_size(handle);
  if (size < 0) {
    *reason = reason_of(static_cast<int>(-size));
    return false;
  }
  if (size > bookmark_file_limit) {
    *reason = "the file is too large to be bookmarks";
    return false;
  }
  out->assign(static_cast<size_t>(size), '\0');
  int64_t got = 0;
  if (files().seek_file(handle, 0) != 0) got = -1;
  while (got >= 0 && got < size) {
    const int64_t n = files().read_file(handle, out->data() + got, size - got);
    // A read may give less than asked, so the loop goes on; an end or an error leaves `got` short
    // of the size, which fails below.
    if (n <= 0) break;
    got += n;
  }
  if (got != size) {
    *reason = "it cannot be read";
    return false;
  }
  return true;
}

}  // namespace

// A mark at 120 named abc, set when the size was 5000, becomes the line "mark 120 5000 3" and then
// a line with abc. The closing count lets parse_bookmarks notice lost marks, and a change of
// layout here needs the same change there.
std::string format_bookmarks(const bookmark_set& set) {
  std::string out = header;
  put_number(out, bookmark_format_version);
  out += "\nfile ";
  put_number(out, set.identity.device);
  out += ' ';
  put_number(out, set.identity.inode);
  out += ' ';
  put_number(out, set.identity.path.size());
  out += '\n';
  out += set.identity.path;
  out += '\n';
  for (const bookmark& b : set.marks) {
    out += "mark ";
    put_number(out, static_cast<uint64_t>(b.offset));
    out += ' ';
    put_number(out, static_cast<uint64_t>(b.size_then));
    out += ' ';
    put_number(out, b.name.size());
    out += '\n';
    out += b.name;
    out += '\n';
  }
  out += "end ";
  put_number(out, set.marks.size());
  out += '\n';
  return out;
}

// Fills a local set and moves it to `out` only at the very end, so a refused text leaves `out` as
// it was.
bool parse_bookmarks(const std::string& text, bookmark_set* out, std::string* reason) {
  reader r(text);
  bookmark_set set;
  uint64_t version = 0, length = 0;
  const auto done = [&](bool ok) {
    if (!ok) *reason = r.reason;
    return ok;
  };
  if (!r.word(header) || !r.number(UINT32_MAX, '\n', &version)) return done(false);
  if (version != bookmark_format_version) return done(r.fail("of another version"));
  if (!r.word("file ") || !r.number(UINT64_MAX, ' ', &set.identity.device) ||
      !r.number(UINT64_MAX, ' ', &set.identity.inode) ||
      !r.number(bookmark_path_limit, '\n', &length) ||
      !r.bytes(static_cast<size_t>(length), &set.identity.path)) {
    return done(false);
  }
  for (;;) {
    if (r.word("end ")) break;
    // Not finding the end word is expected while marks remain. Without the clearing, fail would
    // keep that reason in place of a real one.
    r.reason.clear();
    if (set.marks.size() == bookmark_count_limit) return done(r.fail("too many bookmarks"));
    bookmark b;
    uint64_t offset = 0, size_then = 0;
    if (!r.word("mark ") || !r.number(INT64_MAX, ' ', &offset) ||
        !r.number(INT64_MAX, ' ', &size_then) || !r.number(bookmark_name_limit, '\n', &length) ||
        !r.bytes(static_cast<size_t>(length), &b.name)) {
      return done(false);
    }
    b.offset = static_cast<int64_t>(offset);
    b.size_then = static_cast<int64_t>(size_then);
    // Offsets must rise strictly, so 100 after 100 is refused as well: the command that sets a
    // mark searches the list by halves and counts on one mark at each offset.
    if (!set.marks.empty() && set.marks.back().offset >= b.offset) {
      return done(r.fail("the bookmarks are out of order"));
    }
    set.marks.push_back(std::move(b));
  }
  uint64_t count = 0;
  if (!r.number(bookmark_count_limit, '\n', &count)) return done(false);
  if (count != set.marks.size()) return done(r.fail("its count does not match its bookmarks"));
  if (!r.at_end()) return done(r.fail("something follows its end"));
  *out = std::move(set);
  return true;
}

// The zero bytes keep the parts apart, as a path cannot hold one. Without them, path /a1 on device
// 2 and path /a on device 12 would run together into the same key.
std::string bookmark_file_name(const bookmark_identity& id) {
  std::string key = id.path;
  key += '\0';
  put_number(key, id.device);
  key += '\0';
  put_number(key, id.inode);
  char name[40];
  std::snprintf(name, sizeof name, "bookmarks-%016" PRIx64, fnv1a(key));
  return name;
}

std::string damaged_file_name(const bookmark_identity& id) {
  return bookmark_file_name(id) + ".damaged";
}

std::string folder_refusal(int error) {
  if (error == ELOOP) return "the state folder is a symbolic link";
  if (error == EPERM) return "the state folder is not private";
  return "the state folder cannot be used: " + reason_of(error);
}

loaded_bookmarks load_bookmarks(const std::string& folder, const bookmark_identity& id) {
  loaded_bookmarks got;
  const int dir = files().open_private_folder(folder.c_str());
  if (dir < 0) {
    got.found = bookmarks_found::unreadable;
    got.reason = folder_refusal(-dir);
    got.folder_refused = true;
    return got;
  }
  const int h = files().open_in_folder(dir, bookmark_file_name(id).c_str(), false);
  files().close_file(dir);
  if (h == -ENOENT) return got;
  if (h < 0) {
    got.found = bookmarks_found::unreadable;
    got.reason = h == -EPERM ? "their file is another user's" : "their file: " + reason_of(-h);
    return got;
  }
  std::string text;
  const bool read = read_whole(h, &text, &got.reason);
  files().close_file(h);
  // A file that opens but cannot be read whole counts as damaged, not unreadable, so the next save
  // sets it aside instead of writing over it.
  if (!read) {
    got.found = bookmarks_found::damaged;
    return got;
  }
  bookmark_set set;
  if (!parse_bookmarks(text, &set, &got.reason)) {
    got.found = bookmarks_found::damaged;
    return got;
  }
  // A file of the same name made for another file (a hash that came out
  // the same, a copied folder) holds nothing of this one's.
  if (!(set.identity == id)) return got;
  got.found = bookmarks_found::loaded;
  got.marks = std::move(set.marks);
  return got;
}

bool save_bookmarks(const std::string& folder, const bookmark_identity& id,
                    const std::vector<bookmark>& marks, bool set_aside, std::string* reason) {
  const int dir = files().open_private_folder(folder.c_str());
  if (dir < 0) {
    *reason = folder_refusal(-dir);
    return false;
  }
  const std::string name = bookmark_file_name(id);
  const std::string temporary = name + temporary_suffix;
  // The way out for a step that fails between opening the folder and the rename into place: it
  // removes the temporary file, if there is one, and closes the folder. `error` is a positive
  // errno value.
  const auto failed = [&](const char* what, int error) {
    files().remove_in_folder(dir, temporary.c_str());
    files().close_file(dir);
    *reason = std::string(what) + reason_of(error);
    return false;
  };
  // Comes before the case of no marks, which would otherwise delete the damaged file. ENOENT
  // passes because an earlier save may have moved the file and then failed at a later step, after
  // which the caller asks for this again.
  if (set_aside) {
    const int r = files().rename_in_folder(dir, name.c_str(), damaged_file_name(id).c_str());
    if (r < 0 && r != -ENOENT) return failed("the damaged file stays: ", -r);
  }
  if (marks.empty()) {
    const int r = files().remove_in_folder(dir, name.c_str());
    if (r < 0 && r != -ENOENT) return failed("", -r);
    files().sync_folder(dir);
    files().close_file(dir);
    return true;
  }
  // A temporary file a run cut short left behind is no one's.
  files().remove_in_folder(dir, temporary.c_str());
  const int h = files().open_in_folder(dir, temporary.c_str(), true);
  if (h < 0) return failed("", -h);
  const std::string text = format_bookmarks({id, marks});
  const int64_t wrote = files().write_file(h, text.data(), static_cast<int64_t>(text.size()));
  // Synced before the rename, so the name does not come to stand for contents still on their way
  // to the disk. A short write skips the sync and is reported as EIO.
  const int synced = wrote == static_cast<int64_t>(text.size()) ? files().sync_file(h) : 0;
  files().close_file(h);
  if (wrote != static_cast<int64_t>(text.size())) {
    return failed("", wrote < 0 ? static_cast<int>(-wrote) : EIO);
  }
  if (synced < 0) return failed("", -synced);
  const int renamed = files().rename_in_folder(dir, temporary.c_str(), name.c_str());
  if (renamed < 0) return failed("", -renamed);
  // The rename is done by now and no temporary file is left to remove, so a failure here does not
  // go through `failed`.
  const int folder_synced = files().sync_folder(dir);
  files().close_file(dir);
  if (folder_synced < 0) {
    *reason = "they may not have reached the disk";
    return false;
  }
  return true;
}

}  // namespace morva
