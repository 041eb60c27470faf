/*
 * Picks a template for a file, parses the file with it and writes one text line for each field,
 * depth first, through a callback. run_fields drives it: choose_template gives a path, the
 * template is loaded, the file opened and parsed, and dump_fields walks the tree. dump_struct and
 * dump_node call each other on the way down, and the first false from either ends the whole walk,
 * so a failed field's line is the last one written. Parsed trees are dropped before the file
 * handle they were read through is closed.
 */
#include "tools/ksy_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "host/file_layer.h"
#include "host/files.h"

namespace morva::ksy {

namespace {

// Both the limit on the bytes written and the length above which "..." follows; the two must
// agree.
constexpr int shown_bytes = 32;

// b may be just the beginning of the field, while length is that of the whole: a 32-byte preview
// of 100 bytes gives 64 digits and "...". Exactly 32 bytes get no dots.
std::string hex_pairs(std::string_view b, int64_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex:";
  for (size_t i = 0; i < b.size() && i < shown_bytes; ++i) {
    out += digits[static_cast<uint8_t>(b[i]) >> 4];
    out += digits[static_cast<uint8_t>(b[i]) & 15];
  }
  if (length > shown_bytes) out += "...";
  return out;
}

// GCC 12 warns falsely of "{" + s + "}" (a -Wrestrict false positive).
std::string braced(char open, const std::string& s, char close) {
  std::string out(1, open);
  out += s;
  out += close;
  return out;
}

// With unsigned_64 set, integer holds the bits of an unsigned number: a stored -1 is then written
// as 18446744073709551615.
std::string integer_text(const value& v) {
  return v.unsigned_64 ? std::to_string(static_cast<uint64_t>(v.integer)) : std::to_string(v.integer);
}

// Whole bytes, then the bit within the byte if there is one: bit 19 is "2.3". A negative offset
// means there is none.
std::string offset_text(const field_node& f) {
  if (f.bit_offset < 0) return "-";
  if (f.bit_offset % 8 == 0) return std::to_string(f.bit_offset / 8);
  return std::to_string(f.bit_offset / 8) + "." + std::to_string(f.bit_offset % 8);
}

// Bytes, unless the field is bits or its span starts or ends inside a byte
// (a struct of bit fields).
std::string size_text(const field_node& f) {
  if (f.bit_size < 0) return "-";
  // 16 bits from a byte's start are "2", but 8 bits from bit 4 are "8b", as they cover no whole
  // byte.
  if (f.bits || f.bit_size % 8 != 0 || (f.bit_offset > 0 && f.bit_offset % 8 != 0))
    return std::to_string(f.bit_size) + "b";
  return std::to_string(f.bit_size / 8);
}

// Declared ahead because dump_struct and dump_node recurse into each other.
bool dump_node(const ksy_template& tpl, const field_node& f,
               const std::function<void(std::string_view)>& out);

void append_number(std::string* out, int64_t n) {
  // Room enough for any int64_t, which takes 20 characters at most with its sign.
  char digits[24];
  out->append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// `PATH OFFSET SIZE VALUE`, built in one string: the dump writes millions.
std::string line_of(const ksy_template& tpl, const field_node& f) {
  std::string line;
  line.reserve(f.path.size() + 48);
  line += f.path;
  line += ' ';
  // Writes what offset_text would, without its temporary strings; a change of format has to be
  // made in both.
  if (f.bit_offset < 0) {
    line += '-';
  } else {
    append_number(&line, f.bit_offset / 8);
    if (f.bit_offset % 8 != 0) {
      line += '.';
      append_number(&line, f.bit_offset % 8);
    }
  }
  line += ' ';
  line += size_text(f);
  line += ' ';
  // Plain integers skip dump_value and its temporary string. A note, an enumeration or an unsigned
  // 64-bit value needs the long way to come out right.
  if (f.note.empty() && f.val.k == value::kind::integer && !f.val.unsigned_64) {
    append_number(&line, f.val.integer);
  } else {
    line += dump_value(tpl, f);
  }
  line += '\n';
  return line;
}

// A reason may quote the file's bytes or the template's text: no control
// byte of them is written raw.
std::string printable(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; a line feed becomes \x0a
    // and cannot break the line.
    if (b < 0x20 || b == 0x7f) {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool dump_struct(const ksy_template& tpl, ksy_struct& s, const std::string& path,
                 const std::function<void(std::string_view)>& out) {
  const int n = field_count(s);
  for (int i = 0; i < n; ++i) {
    field_node f = field_at(s, i, path);
    // The search runs once at most, since a failed field ends the dump. If no other instance has
    // the same reason, the value itself is reported.
    if (f.failed() && f.instance && f.type_name == "value") {
      // A value fails where what it reads fails: name the positioned
      // instance of this struct whose read stopped with the same reason.
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        field_node other = field_at(s, j, path);
        if (other.instance && other.type_name != "value" && other.failed() &&
            other.val.text == f.val.text) {
          f = std::move(other);
          break;
        }
      }
    }
    if (!dump_node(tpl, f, out)) return false;
  }
  return true;
}

bool dump_node(const ksy_template& tpl, const field_node& f,
               const std::function<void(std::string_view)>& out) {
  if (f.failed()) {
    // Has the columns of an ordinary line, with "!" in place of the path and "-" for the size; the
    // path comes last, in brackets.
    out("! " + offset_text(f) + " - !error " + printable(f.val.text) + " (in " + f.path + ")\n");
    return false;
  }
  // A struct or an array that a failure cut short has no span: no line of
  // its own, only the fields it read before the failure.
  const bool whole = !f.note.empty() || !stop_within(f).failed();
  if (whole) out(line_of(tpl, f));
  // A field with a note is complete in its one line: nothing below it is visited, and the dump
  // goes on.
  if (!f.note.empty()) return true;
  if (f.val.k == value::kind::structure) return dump_struct(tpl, *f.val.object, f.path, out);
  if (f.val.k == value::kind::array) {
    const value n = f.val.items->size();
    // Elements are fetched one at a time and dropped after their lines, so a long array is not
    // held here as a list of nodes.
    for (int64_t k = 0; k < n.integer; ++k)
      if (!dump_node(tpl, element_at(*f.val.items, k, f.path), out)) return false;
  }
  return true;
}

// True if the file can be opened for reading, so one that is there but unreadable counts as
// absent.
bool exists(const std::string& path) {
  const int h = file_open(path.c_str(), file_mode::read_only);
  if (h < 0) return false;
  file_close(h);
  return true;
}

std::string extension_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "a/X.PNG"
  // gives "png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Whether the template's first field holds for the file: its contents, or
// its valid.
bool magic_matches(const load_result& t, const std::string& file, const parse_limits& limits) {
  const type_def& root = t.loaded->root();
  if (root.seq.empty()) return false;
  const attribute& first = root.seq[0];
  // A first field without either condition says nothing about the file, so such a template can be
  // chosen by extension or name only.
  if (!first.contents && !first.valid.given()) return false;
  const int h = file_open(file.c_str(), file_mode::read_only);
  if (h < 0) return false;
  auto src = file_source(h);
  auto io = std::make_shared<stream>(src, 0, src->size(), 0);
  // The deleter does nothing: t still owns the template and this pointer merely lends it to parse,
  // so nothing made from it may outlive t.
  std::shared_ptr<const ksy_template> shared(t.loaded.get(), [](const ksy_template*) {});
  auto parsed = parse(shared, io, limits);
  // Only the first field decides; a failure further on does not rule the template out.
  const bool ok = !field_at(*parsed, 0, "").failed();
  parsed.reset();
  file_close(h);
  return ok;
}

}  // namespace

std::string json_quote(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    // U+0080 to U+009F: C2 80 to C2 9F.
    if (c == 0xc2 && i + 1 < s.size() && static_cast<uint8_t>(s[i + 1]) < 0xa0 &&
        static_cast<uint8_t>(s[i + 1]) >= 0x80) {
      const auto low = static_cast<uint8_t>(s[++i]);
      out += "\\u00";
      out += digits[low >> 4];
      out += digits[low & 15];
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Gives the fewest digits that read back as the same double, laid out as JavaScript prints
// numbers. Zero of either sign is "0".
std::string shortest_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  if (d == 0) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  const bool negative = sci[0] == '-';
  // The sign is set aside so that k counts digits only, and put back at the end.
  if (negative) sci.erase(0, 1);
  const size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  std::erase(digits, '.');
  const int exp = std::stoi(sci.substr(e + 1));
  const int k = static_cast<int>(digits.size());
  // n is where the decimal point falls, counted from the first digit. 1500 is 1.5e+03: digits
  // "15", k = 2, n = 4, so two zeros are added.
  const int n = exp + 1;
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls among the digits: 12.5 has digits "125" and n = 2.
    out = digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00125 has digits "125" and n = -2, so two zeros follow the point.
    out = std::string("0.") + std::string(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    // Too large or too small for plain digits: 1e21 has n = 22 and gives "1e+21", 1e-7 has n = -6
    // and gives "1e-7".
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += "e";
    out += n - 1 >= 0 ? "+" : "-";
    out += std::to_string(std::abs(n - 1));
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

std::string dump_value(const ksy_template& tpl, const field_node& f) {
  // A note takes the place of the value, whatever its kind.
  if (!f.note.empty()) return printable("!" + f.note);
  const value& v = f.val;
  switch (v.k) {
    case value::kind::none:
      return "null";
    case value::kind::boolean:
      return v.boolean ? "true" : "false";
    case value::kind::integer:
      return integer_text(v);
    case value::kind::enumerated: {
      const std::string label = enum_label_of(tpl, v);
      // The number stays in front of the label, as in 7(name), and stands alone if the template
      // has no label for it.
      return label.empty() ? integer_text(v) : integer_text(v) + "(" + label + ")";
    }
    case value::kind::floating:
      return shortest_float(v.floating);
    case value::kind::bytes:
      // A length of 0 or more means the field carries a preview and its full length; otherwise the
      // value's own bytes are used.
      if (f.length >= 0) return hex_pairs(f.preview, f.length);
      return hex_pairs(v.text, static_cast<int64_t>(v.text.size()));
    case value::kind::text:
      return json_quote(v.text);
    case value::kind::structure:
      return braced('{', v.object->type_name(), '}');
    case value::kind::array:
      return braced('[', integer_text(v.items->size()), ']');
    case value::kind::stream:
      return "{_io}";
    case value::kind::error:
      return "!error " + v.text;
  }
  return "null";
}

bool dump_fields(const ksy_template& tpl, ksy_struct& root,
                 const std::function<void(std::string_view)>& out) {
  // The root gets no line of its own, and its empty path is where the fields' paths start.
  return dump_struct(tpl, root, "", out);
}

std::vector<std::string> template_files(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    std::vector<dir_entry> entries;
    if (!files().list_directory(folder, "*.ksy", &entries)) continue;
    std::vector<std::string> names;
    for (const dir_entry& e : entries)
      if ((e.attr & attr_directory) == 0) names.push_back(folder + "/" + e.name);
    // Sorted within each folder only: the order of the folders is kept, so choose_template tries
    // an earlier folder's templates first.
    std::sort(names.begin(), names.end());
    found.insert(found.end(), names.begin(), names.end());
  }
  return found;
}

std::string choose_template(const fields_request& r, std::string* error) {
  const std::string& name = r.template_name;
  if (!name.empty()) {
    // Taken as a path without a look at the folders. A path that does not exist is returned too,
    // and fails when run_fields loads it.
    if (name.find('/') != std::string::npos || name.ends_with(".ksy") || exists(name)) return name;
    for (const std::string& folder : r.folders)
      if (exists(folder + "/" + name + ".ksy")) return folder + "/" + name + ".ksy";
    // Last resort, as it loads templates one after another: the name may be a template's id
    // instead of its file name.
    for (const std::string& path : template_files(r.folders)) {
      const load_result t = load_template(path, r.folders);
      if (t.loaded && t.loaded->main().id == name) return path;
    }
    *error = "no template " + name + " (looked in " + std::to_string(r.folders.size()) + " folders)";
    return "";
  }
  // Kept in reserve while the loop runs, because a match on contents wins even when it comes later
  // than a match on extension.
  std::vector<std::string> by_extension;
  const std::string ext = extension_of(r.file);
  for (const std::string& path : template_files(r.folders)) {
    const load_result t = load_template(path, r.folders);
    // A template that does not load is passed over here, so one broken file does not stop the
    // choice.
    if (!t.loaded) continue;
    if (magic_matches(t, r.file, r.limits)) return path;
    const auto& exts = t.loaded->main().extensions;
    if (!ext.empty() && std::find(exts.begin(), exts.end(), ext) != exts.end()) by_extension.push_back(path);
  }
  if (!by_extension.empty()) return by_extension.front();
  *error = "no template matches " + r.file + " (name one with -t)";
  return "";
}

int run_fields(const fields_request& r, const std::function<void(std::string_view)>& out,
               std::string* error) {
  const std::string path = choose_template(r, error);
  *error = printable(*error);
  if (path.empty()) return exit_template_unreadable;
  load_result t = load_template(path, r.folders);
  if (!t.loaded) {
    *error = printable(t.error);
    return exit_template_unreadable;
  }
  int open_error = 0;
  const int h = file_open(r.file.c_str(), file_mode::read_only, &open_error);
  if (h < 0) {
    *error = "cannot open " + r.file + ": " + std::strerror(open_error);
    return exit_template_unreadable;
  }
  // From here on the parsed tree can share the template's ownership, unlike in magic_matches.
  std::shared_ptr<const ksy_template> tpl = std::move(t.loaded);
  auto src = file_source(h);
  bool whole = false;
  {
    // The inner block ends root's life before file_close.
    auto root = parse(tpl, std::make_shared<stream>(src, 0, src->size(), 0), r.limits);
    whole = dump_fields(*tpl, *root, out);
  }
  file_close(h);
  // A stopped parse leaves *error alone: its reason is in the last line written, and the lines
  // before it stand.
  return whole ? 0 : exit_parse_stopped;
}

}  // namespace morva::ksy
