// The bookmarks of a file as the state folder keeps them: one file for each
// file's identity (its real path, device and inode), named by a hash of it
// and holding it to be checked, written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/editor_state.h"

namespace morva {

constexpr int bookmark_format_version = 1;
// What a state file may hold: more is damage, not bookmarks.
constexpr size_t bookmark_name_limit = 255;
constexpr size_t bookmark_path_limit = 4096;
constexpr size_t bookmark_count_limit = 1000;
constexpr int64_t bookmark_file_limit = 1 << 20;

struct bookmark_identity {
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const bookmark_identity&) const = default;
};

struct bookmark_set {
  bookmark_identity identity;
  std::vector<bookmark> marks;  // in order of offset, one at each
};

// The text of the state file. Every name and the path go as a count of
// bytes and then the bytes themselves, so that any byte survives.
std::string format_bookmarks(const bookmark_set& set);
// The state file read back; false with the reason when it is not one of
// this version, whole and in order.
bool parse_bookmarks(const std::string& text, bookmark_set* out, std::string* reason);

// "bookmarks-" and 16 hex digits of a hash of the identity.
std::string bookmark_file_name(const bookmark_identity& id);
// Where a damaged file is set aside once the bookmarks change.
std::string damaged_file_name(const bookmark_identity& id);

enum class bookmarks_found {
  none,        // no file of them, or none that is this file's
  loaded,      // `marks` holds them
  damaged,     // `reason` says what is wrong with it
  unreadable,  // the folder or the file cannot be read: `reason`
};
struct loaded_bookmarks {
  bookmarks_found found = bookmarks_found::none;
  std::vector<bookmark> marks;
  std::string reason;
  bool folder_refused = false;  // unreadable: the folder, not the file
};
// The bookmarks kept in the folder (a path) for the identity. A file made
// for another identity is none of this one's.
loaded_bookmarks load_bookmarks(const std::string& folder, const bookmark_identity& id);
// Writes the marks as the identity's file: a temporary file of the folder,
// synced, renamed over the old one, then the folder synced; no marks
// remove the file. With `set_aside`, the file there is first renamed to
// damaged_file_name. False with the reason when any step fails; the old
// file is then as it was.
bool save_bookmarks(const std::string& folder, const bookmark_identity& id,
                    const std::vector<bookmark>& marks, bool set_aside, std::string* reason);
// Why the state folder would not open, in a few words.
std::string folder_refusal(int error);

}  // namespace morva
