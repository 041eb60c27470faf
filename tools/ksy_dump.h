// The dump of a file's fields for scripts (`morva --fields`), one line a
// field, and the choice of the template it is read by.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ksy_interp.h"

namespace morva::ksy {

// The exit statuses of the dump besides 0.
constexpr int exit_template_unreadable = 2;
constexpr int exit_parse_stopped = 4;

// Text as JavaScript's JSON.stringify writes it, except that DEL and the
// C1 controls are escaped too, so that no control byte is written raw.
std::string json_quote(std::string_view utf8);
// The shortest text that reads back as the same double, as JavaScript
// writes numbers.
std::string shortest_float(double d);
// VALUE as the dump writes it.
std::string dump_value(const ksy_template& tpl, const field_node& f);

// Writes `PATH OFFSET SIZE VALUE` for every field of `root`, instances
// after the seq fields of their type; at a failure, a last line
// `! OFFSET - !error REASON (in PATH)`. False when it stopped so.
bool dump_fields(const ksy_template& tpl, ksy_struct& root,
                 const std::function<void(std::string_view)>& out);

struct fields_request {
  std::string file;
  std::string template_name;         // -t: a `.ksy` file or a template's id; empty: picked
  std::vector<std::string> folders;  // the user's, then the installed ones
  parse_limits limits;
};

// The `.ksy` files of the folders, each folder's sorted by name.
std::vector<std::string> template_files(const std::vector<std::string>& folders);

// The template for the file: the one named, else the first whose first
// field's contents (or valid) matches the file's first bytes, else the
// first whose meta/file-extension is the file's. Its path, or empty with
// *error saying why.
std::string choose_template(const fields_request& r, std::string* error);

// `morva --fields`: the dump on `out`, a problem in *error; the exit
// status.
int run_fields(const fields_request& r, const std::function<void(std::string_view)>& out,
               std::string* error);

}  // namespace morva::ksy
