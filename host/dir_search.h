// Directory search: the entries of the directory a pattern names whose
// names match its last part, each with an attribute byte (read-only,
// hidden, system, directory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_system = 0x04;
constexpr uint8_t attr_directory = 0x10;

struct dir_entry {
  std::string name;
  uint8_t attr = 0;
};

// "/data/*.txt" reads "/data/" for "*.txt"; "*" reads "." for "*".
void split_pattern(const std::string& pattern, std::string* dir, std::string* name_pattern);

// A search with mask returns the entries whose hidden, system and directory
// bits are all in the mask; read-only files always come.
bool search_includes(uint8_t attr, uint8_t mask);

// Names match as the shell matches them, case-sensitively.
bool name_matches(const std::string& name_pattern, const std::string& name);

// The entries of a directory of the operating system whose names match;
// false when the directory cannot be read.
bool os_list_directory(const std::string& dir, const std::string& name_pattern,
                       std::vector<dir_entry>* entries);

}  // namespace morva
