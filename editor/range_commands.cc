#include "editor/range_commands.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "input/pasted_keys.h"
#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tools/checksums.h"
#include "tools/copy_as.h"
#include "tools/dialogs.h"
#include "tools/search.h"
#include "tools/search_dialogs.h"

namespace morva {

namespace {

constexpr char view_refusal[] = "No editing allowed in VIEW mode!!";
constexpr char no_range[] = "No range marked, Alt-M first!!";
constexpr char nothing_copied[] = "Nothing copied yet, Alt-K first!!";
constexpr char exists_prompt[] = "File exists, overwrite? Y/N : ";

bool hex_pane(editor_state_t& s) {
  return s.view.hex && !s.view.glyph_pane;
}

// The bytes [first, first + count) as the window shows them: typed bytes
// pending there, the file's elsewhere.
std::vector<uint8_t> range_bytes(editor_state_t& s, int64_t first, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
  file_read_at(s.file.handle, first, bytes.data(), count);
  lay_typed_over(s, first, bytes.data(), count);
  return bytes;
}

// A message with a file name in it, the name (as the screen shows names)
// cut from its start where the whole would not fit the status line, so that
// the end of the name and the reason are seen.
std::string with_name(const std::string& head, const std::string& name, const std::string& tail) {
  std::string shown = shown_text(name);
  const size_t room = static_cast<size_t>(screen_cols);
  if (head.size() + shown.size() + tail.size() > room && head.size() + tail.size() + 3 < room) {
    shown = "..." + shown.substr(shown.size() - (room - head.size() - tail.size() - 3));
  }
  return head + shown + tail;
}

// The selected range as far as the file holds it: its first offset and
// length; false, with the reason on the status line, when there is none or
// (with a limit: a copy goes to memory) it is too long to work on.
bool held_range(editor_state_t& s, const char* verb, int64_t* first, int64_t* count,
                int64_t limit = INT64_MAX) {
  int64_t last = 0;
  if (!selected_range(s, first, &last)) {
    error_message(no_range);
    return false;
  }
  *count = std::min(last, s.file.size - 1) - *first + 1;
  char message[96];
  if (*count <= 0) {
    std::snprintf(message, sizeof message, "Nothing to %s past the end of the file!!", verb);
  } else if (*count > limit) {
    std::snprintf(message, sizeof message, "Range too long to %s, over %" PRId64 " bytes!!", verb,
                  limit);
  } else {
    return true;
  }
  error_message(message);
  return false;
}

bool may_edit(editor_state_t& s) {
  if (s.edit_mode) return true;
  error_message(view_refusal);
  return false;
}

}  // namespace

intent mark_command(editor_state_t& s) {
  if (clear_mark(s)) return {};
  s.view.mark = cursor_offset(s);
  return {};
}

bool clear_mark(editor_state_t& s) {
  if (s.view.mark < 0) return false;
  s.view.mark = -1;
  return true;
}

namespace {

// Copies the range: its bytes to Morva's clipboard, and to the terminal's
// as the form makes them (by Alt-K's rule without one) while it holds no
// more than terminals take.
intent copy_range(editor_state_t& s, const std::optional<copy_form>& form) {
  int64_t first = 0, count = 0;
  if (!held_range(s, "copy", &first, &count, max_clipboard_bytes)) return {};
  s.session.clipboard = range_bytes(s, first, count);
  const auto& bytes = s.session.clipboard;
  char message[120];
  if (count > max_terminal_clipboard_bytes) {
    std::snprintf(message, sizeof message,
                  "Copied %" PRId64 " bytes, to Morva's clipboard only (over %" PRId64 ")", count,
                  max_terminal_clipboard_bytes);
    notice_message(message);
    return {};
  }
  static const char* const form_names[] = {"hex pairs", "a C array", "a Python literal", "base64",
                                           "an xxd dump"};
  // Text only when a paste gives the same bytes back: a terminal turns line
  // ends and tabs into others of its own.
  const bool printable =
      std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 32 && b < 127; });
  if (form) {
    host().set_terminal_clipboard(copy_as_text(*form, bytes, s.file.name));
    std::snprintf(message, sizeof message, "Copied %" PRId64 " bytes, as %s", count,
                  form_names[static_cast<int>(*form)]);
  } else if (!hex_pane(s) && printable) {
    host().set_terminal_clipboard(std::string(bytes.begin(), bytes.end()));
    std::snprintf(message, sizeof message, "Copied %" PRId64 " bytes, as text", count);
  } else {
    host().set_terminal_clipboard(copy_as_text(copy_form::hex_pairs, bytes, s.file.name));
    std::snprintf(message, sizeof message, "Copied %" PRId64 " bytes, as hex pairs%s", count,
                  hex_pane(s) ? "" : " (not all printable)");
  }
  notice_message(message);
  return {};
}

}  // namespace

intent copy_command(editor_state_t& s) {
  return copy_range(s, std::nullopt);
}

intent copy_as_command(editor_state_t& s) {
  int64_t first = 0, last = 0;
  if (!selected_range(s, &first, &last)) {
    error_message(no_range);
    return {};
  }
  return copy_form_dialog([](editor_state_t& t, copy_form form) { return copy_range(t, form); });
}

intent checksum_command(editor_state_t& s) {
  int64_t first = 0, last = 0;
  if (!selected_range(s, &first, &last)) return checksums_of(s, 0, s.file.size, true);
  int64_t count = 0;
  if (!held_range(s, "checksum", &first, &count)) return {};
  return checksums_of(s, first, count, false);
}

namespace {

// A paste replaces the marked range from its first byte (what does not fit
// in it is dropped, and said; a shorter paste leaves the rest of the range
// as it was), and the range is done with; with none marked it writes from
// the cursor.
intent paste_over(editor_state_t& s, std::vector<uint8_t> bytes) {
  int64_t first = 0, last = 0;
  if (!selected_range(s, &first, &last)) return intent::pasting(cursor_offset(s), std::move(bytes));
  clear_mark(s);
  const auto held =
      static_cast<size_t>(std::max<int64_t>(std::min(last, s.file.size - 1) - first + 1, 0));
  if (bytes.size() > held) {
    char message[96];
    std::snprintf(message, sizeof message, "%zu pasted bytes past the range dropped!!",
                  bytes.size() - held);
    error_message(message);
    bytes.resize(held);
  }
  if (bytes.empty()) return {};
  return intent::pasting(first, std::move(bytes));
}

}  // namespace

intent paste_clipboard_command(editor_state_t& s) {
  if (!may_edit(s)) return {};
  if (s.session.clipboard.empty()) {
    error_message(nothing_copied);
    return {};
  }
  return paste_over(s, s.session.clipboard);
}

bool parse_hex_paste(const std::string& text, std::vector<uint8_t>* bytes, char* bad) {
  const auto digit = [&text](size_t i) { return i < text.size() ? hex_digit_value(text[i]) : -1; };
  const auto separator = [&text](size_t i) {
    const char c = text[i];
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
  };
  bytes->clear();
  for (size_t i = 0; i < text.size();) {
    if (separator(i)) {
      ++i;
      continue;
    }
    // 0x before a run of digits.
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    // A run of digits, as many pairs as it holds: "de ad", "dead", a hash,
    // the lines of xxd -p.
    const size_t start = i;
    while (digit(i) >= 0) ++i;
    if (i == start) {
      *bad = i < text.size() ? text[i] : text[i - 1];
      return false;
    }
    if (i < text.size() && !separator(i)) {
      *bad = text[i];
      return false;
    }
    if ((i - start) % 2 != 0) {  // the run's last digit is alone
      *bad = text[i - 1];
      return false;
    }
    for (size_t d = start; d < i; d += 2) {
      bytes->push_back(static_cast<uint8_t>(digit(d) * 16 + digit(d + 1)));
    }
  }
  return true;
}

bool parse_glyph_paste(const std::string& text, std::vector<uint8_t>* bytes, char32_t* bad) {
  bytes->clear();
  for (const typed_key& k : keys_of_paste(text)) {
    if (k.key == key_unicode) {
      *bad = k.character;
      return false;
    }
    bytes->push_back(static_cast<uint8_t>(k.key));
  }
  return true;
}

intent paste_text_command(editor_state_t& s, const input_event& e) {
  if (!may_edit(s)) return {};
  if (refuse_long_paste(e)) return {};
  const std::string& text = e.text;
  std::vector<uint8_t> bytes;
  if (hex_pane(s)) {
    char bad = 0;
    if (!parse_hex_paste(text, &bytes, &bad)) {
      char message[96];
      const auto b = static_cast<unsigned char>(bad);
      if (b >= 32 && b < 127) {
        std::snprintf(message, sizeof message, "Paste refused at '%c': only hex pairs here!!", bad);
      } else {
        std::snprintf(message, sizeof message, "Paste refused at byte %u: only hex pairs here!!",
                      b);
      }
      error_message(message);
      return {};
    }
  } else {
    char32_t bad = 0;
    if (!parse_glyph_paste(text, &bytes, &bad)) {
      char message[96];
      if (bad == 0xFFFD) {
        std::snprintf(message, sizeof message, "Paste refused: not UTF-8 text!!");
      } else {
        std::snprintf(message, sizeof message, "Paste refused at U+%04X: no byte shows it here!!",
                      static_cast<unsigned>(bad));
      }
      error_message(message);
      return {};
    }
  }
  if (bytes.empty()) return {};
  return paste_over(s, std::move(bytes));
}

intent fill_command(editor_state_t& s) {
  if (!may_edit(s)) return {};
  int64_t first = 0, count = 0;
  if (!held_range(s, "fill", &first, &count)) return {};
  // The hex search's box and keys, over bytes of its own.
  return hex_bytes_dialog(" Fill with Hex Data ", "Enter bytes as pairs of hex digits:",
                          " Esc - Exit  F2 - Fill  Alt B - Backspace ", false,
                          [first, count](editor_state_t&, const std::vector<uint8_t>& pattern,
                                         const std::vector<uint8_t>&) -> intent {
                            if (pattern.empty()) return {};
                            return intent::filling(first, count, pattern);
                          });
}

namespace {

// A range goes to a new file this many bytes at a time.
constexpr int64_t write_block = int64_t{1} << 20;

intent report_write(const std::string& name, int64_t count, int result) {
  if (result != 0) {
    error_message(
        with_name("Cannot write the file ", name, std::string("! (") + std::strerror(-result) + ")")
            .c_str());
  } else {
    notice_message(with_name("Wrote " + std::to_string(count) + " bytes to ", name, "").c_str());
  }
  return {};
}

// The bytes to write could not be had: the new file is left unmade.
void say_unread(const std::string& name) {
  error_message(with_name("Nothing written to ", name, ": a read of the file failed!!").c_str());
}

}  // namespace

namespace {

// Alt-W at work on more than a block: the bytes had a block at a time and
// written to the new file, its progress on the status line. Esc stops it,
// and nothing of the new file is left; any other key is refused, the work
// going on.
class range_writing : public work_mode {
 public:
  range_writing(new_file_bytes bytes, std::string name, int handle, int64_t count, int64_t done)
      : bytes_(std::move(bytes)), name_(std::move(name)), handle_(handle), count_(count),
        done_(done) {}

  void show_progress() override {
    status_line(with_name("Writing " + std::to_string(done_) + " of " + std::to_string(count_) +
                              " bytes to ",
                          name_, ", Esc stops")
                    .c_str());
  }

 private:
  bool step() override {
    const int64_t n = std::min(write_block, count_ - done_);
    const std::optional<std::vector<uint8_t>> bytes = bytes_(done_, n);
    if (!bytes) {
      files().abandon_new_file(handle_);
      say_unread(name_);
      return true;
    }
    int result = files().write_new_file(handle_, bytes->data(), bytes->size());
    done_ += n;
    if (result == 0 && done_ == count_) result = files().finish_new_file(handle_);
    if (result != 0 || done_ == count_) {
      report_write(name_, count_, result);
      return true;
    }
    return false;
  }
  void stopping() override {
    files().abandon_new_file(handle_);
    error_message(with_name("Stopped, nothing written to ", name_, "").c_str());
  }
  new_file_bytes bytes_;
  std::string name_;
  int handle_;
  int64_t count_, done_;
};

// Writes the bytes to the new file begun at the handle (or says why it
// could not be begun): what one block holds at once, more by the mode
// above.
intent write_new(const new_file_bytes& bytes, const std::string& name, int handle, int64_t count) {
  if (handle < 0) return report_write(name, count, handle);
  const int64_t n = std::min(write_block, count);
  const std::optional<std::vector<uint8_t>> first = bytes(0, n);
  if (!first) {
    files().abandon_new_file(handle);
    say_unread(name);
    return {};
  }
  int result = files().write_new_file(handle, first->data(), first->size());
  if (result == 0 && n == count) result = files().finish_new_file(handle);
  if (result != 0 || n == count) return report_write(name, count, result);
  return intent::working([bytes, name, handle, count, n] {
    return std::make_unique<range_writing>(bytes, name, handle, count, n);
  });
}

// The bytes to a file of the name, which must not be one the run has open.
intent write_new_named(editor_state_t& s, const std::string& name, int64_t count,
                       const new_file_bytes& bytes) {
  // Only a regular file or a new one: never a file open here, under any
  // name (it would be replaced under the editor, whose saves would then go
  // nowhere), nor a device or FIFO, whose node a new file would take the
  // place of.
  const name_status status = files().look_up_name(name.c_str(), s.file.handle);
  const bool compared = s.marks.compared_handle >= 0 &&
                        files().look_up_name(name.c_str(), s.marks.compared_handle).open_file;
  const char* refusal = status.open_file                       ? "it is the file open here"
                        : compared                             ? "it is the file compared here"
                        : status.kind == entry_kind::directory ? "a directory"
                        : status.kind == entry_kind::fifo      ? "a FIFO, not a regular file"
                        : status.kind == entry_kind::device    ? "a device, not a regular file"
                        : status.kind == entry_kind::socket    ? "a socket, not a regular file"
                        : status.kind == entry_kind::other     ? "not a regular file"
                                                               : nullptr;
  if (refusal != nullptr) {
    error_message(
        with_name("Cannot write the file ", name, std::string("! (") + refusal + ")").c_str());
    return {};
  }
  const int handle = files().begin_new_file(name.c_str(), false);
  if (handle != -EEXIST) return write_new(bytes, name, handle, count);
  // The file is replaced only after Y.
  return intent::asking(exists_prompt, [name, count, bytes](editor_state_t&, letter_answer a) {
    if (!a.yes()) return intent{};
    const int replacing = files().begin_new_file(name.c_str(), true);
    return write_new(bytes, name, replacing, count);
  });
}

}  // namespace

intent new_file_dialog(const char* title, int64_t count, new_file_bytes bytes) {
  return file_name_dialog(title, save_keys,
                          [count, bytes](editor_state_t& t, const std::string& name) {
                            return write_new_named(t, name, count, bytes);
                          });
}

intent write_range_command(editor_state_t& s) {
  int64_t first = 0, count = 0;
  if (!held_range(s, "write", &first, &count)) return {};
  // The bytes as the window holds them, typed ones included.
  return new_file_dialog(" Write Range to File ", count,
                         [&s, first](int64_t at, int64_t n) -> std::optional<std::vector<uint8_t>> {
                           return range_bytes(s, first + at, n);
                         });
}

}  // namespace morva
