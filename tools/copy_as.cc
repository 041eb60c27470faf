/*
 * Writes bytes as text in one of five forms, and asks which form is wanted. copy_form_dialog shows
 * the menu and hands the picked form to the function it was given; copy_as_text turns a form, the
 * bytes and a name into the finished text through one converter for each form. The two do not call
 * each other, so the dialog needs no bytes and the conversion needs no screen.
 */
#include "tools/copy_as.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

const char hex_digits[] = "0123456789abcdef";

// Adds exactly two digits, the high half first, so 0x0A gives "0a"; digits must hold sixteen
// characters.
void append_hex(std::string& out, uint8_t b, const char* digits = hex_digits) {
  out += digits[b >> 4];
  out += digits[b & 0x0F];
}

std::string hex_pairs(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    append_hex(out, bytes[i], "0123456789ABCDEF");
  }
  return out;
}

// As xxd -i writes an array: twelve bytes to a line, and its length.
std::string c_array(const std::vector<uint8_t>& bytes, const std::string& name) {
  // Used for both names: my-file.bin gives my_file_bin and my_file_bin_len.
  const std::string id = c_identifier(name);
  std::string out = "unsigned char ";
  out.append(id).append("[] = {");
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The separator goes before each byte, with a new line at 0, 12, 24 and so on, so no line ends
    // in a space.
    out += i % 12 == 0 ? "\n  " : " ";
    out += "0x";
    append_hex(out, bytes[i]);
    if (i + 1 < bytes.size()) out += ',';
  }
  out.append("\n};\nunsigned int ").append(id).append("_len = ");
  out.append(std::to_string(bytes.size())).append(";\n");
  return out;
}

// Every byte escaped, so that no quote, backslash or line end needs care;
// sixteen to a line inside parentheses when there are more.
std::string python_bytes(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::string line = "b\"";
    for (size_t j = i; j < std::min(bytes.size(), i + 16); ++j) {
      line += "\\x";
      append_hex(line, bytes[j]);
    }
    lines.push_back(line.append("\""));
  }
  if (lines.empty()) return "b\"\"";
  if (lines.size() == 1) return lines[0];
  // Python joins literals that stand side by side, and the parentheses let them span lines: 20
  // bytes make one of 16 and one of 4.
  std::string out = "(\n";
  for (const auto& line : lines) out.append("    ").append(line).append("\n");
  return out.append(")");
}

// In lines of 76 characters, as base64 writes them.
std::string base64(const std::vector<uint8_t>& bytes) {
  // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
  // writes but does not count: 4 bytes need 8 + 1. The resize below drops it.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  encoded.resize(static_cast<size_t>(n));
  std::string out;
  for (size_t i = 0; i < encoded.size(); i += 76) out.append(encoded, i, 76).append("\n");
  return out;
}

// xxd's own lines: the offset, eight groups of two bytes, the text.
std::string xxd_dump(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zx: ", i);
    out += offset;
    std::string text;
    for (size_t j = i; j < i + 16; ++j) {
      if (j < bytes.size()) {
        append_hex(out, bytes[j]);
        text += bytes[j] >= 0x20 && bytes[j] < 0x7F ? static_cast<char>(bytes[j]) : '.';
      } else {
        // Missing bytes still take two columns, so the text of a short last line stands under that
        // of the others.
        out += "  ";
      }
      if (j % 2 == 1) out += ' ';
    }
    out += ' ';
    out += text;
    out += '\n';
  }
  return out;
}

struct form_row {
  copy_form form;
  const char* label;
};
// The order sets the digit keys: take_key turns '1' into row 0, so the number in each label must
// match its place.
const form_row form_rows[] = {
    {copy_form::hex_pairs, "1  Hex pairs      DE AD BE EF"},
    {copy_form::c_array, "2  C array        unsigned char name[] = { 0xde, ... };"},
    {copy_form::python, "3  Python bytes   b\"\\xde\\xad\\xbe\\xef\""},
    {copy_form::base64, "4  Base64         3q2+7w=="},
    {copy_form::xxd_dump, "5  xxd dump       00000000: dead beef  ...."},
};
constexpr int form_count = static_cast<int>(std::size(form_rows));

class form_menu : public mode {
 public:
  void draw() override {
    const int left = 8 + popup_dx(), top = 7 + popup_dy();
    const int height = form_count + 4;
    draw_window(left, top, 64, height, 2, "NR", " Copy As ", colours.normal);
    for (int i = 0; i < form_count; ++i) {
      const uint8_t attr = i == picked_ ? colours.highlight : colours.normal;
      fill_area(attr, left + 1, top + 2 + i, 62, 1);
      put_text(left + 2, top + 2 + i, attr, form_rows[i].label);
    }
    put_text(left + 12, top + height - 1, colours.highlight,
             " Up/Down picks, Enter copies, Esc exits ");
  }
  void take_key(key_code k) override {
    if (k == key_up || k == key_down) {
      picked_ = std::clamp(picked_ + (k == key_up ? -1 : 1), 0, form_count - 1);
    } else if (k == key_enter) {
      chosen = form_rows[picked_].form;
      finish();
    } else if (k >= '1' && k < '1' + form_count) {
      // A digit picks and closes at once, wherever the highlight stands.
      chosen = form_rows[k - '1'].form;
      finish();
    } else if (k == key_esc) {
      finish();
    } else {
      refuse_key();
    }
  }

  // Stays empty when Esc closes the menu.
  std::optional<copy_form> chosen;

 private:
  int picked_ = 0;
};

}  // namespace

std::string c_identifier(const std::string& file_name) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string id = file_name.substr(file_name.find_last_of('/') + 1);
  for (char& c : id) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(c >= '0' && c <= '9')) c = '_';
  }
  if (id.empty()) return "data";
  // C names cannot begin with a digit: /tmp/7z-a.bin ends as _7z_a_bin.
  if (id[0] >= '0' && id[0] <= '9') return std::string(1, '_').append(id);
  return id;
}

std::string copy_as_text(copy_form form, const std::vector<uint8_t>& bytes,
                         const std::string& name) {
  switch (form) {
    case copy_form::hex_pairs:
      return hex_pairs(bytes);
    case copy_form::c_array:
      return c_array(bytes, name);
    case copy_form::python:
      return python_bytes(bytes);
    case copy_form::base64:
      return base64(bytes);
    case copy_form::xxd_dump:
      return xxd_dump(bytes);
  }
  return {};
}

intent copy_form_dialog(std::function<intent(editor_state_t&, copy_form)> chosen) {
  return intent::showing<form_menu>(
      [] { return std::make_unique<form_menu>(); },
      [chosen = std::move(chosen)](editor_state_t& s, form_menu& menu) -> intent {
        // After Esc the caller's function is not run at all.
        if (!menu.chosen) return {};
        return chosen(s, *menu.chosen);
      },
      mode_screen::popup);
}

}  // namespace morva
