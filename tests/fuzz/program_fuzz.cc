// The whole program on the test host, driven by arbitrary keys and terminal
// resizes, with file requests failing on demand: no crash and no sanitizer report; no key is
// read on a screen of a size the terminal has left behind; the file
// keeps its length, and its bytes change only when the keys held a Y to
// answer the save question. At every key the command loop reads, the cursor
// stands on a byte the byte area shows, the header shows the byte at the
// cursor's offset (the typed byte pending there, or the file's), and every
// byte shown is bright exactly when it is typed and pending. Runs start in
// either view, with resizes at any moment, inside questions too.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/morva_main.h"
#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/hex_view.h"
#include "host/file_layer.h"
#include "host/keys.h"
#include "input/form.h"
#include "input/status_line.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tests/run_state.h"
#include "tests/test_host.h"
#include "tools/search.h"

namespace morva {
namespace {

struct program_ended {};

// Only the one file of the run can be opened, whatever name is typed into
// the form, and the device-error prompt's Exit ends the run, not the process.
class FuzzHost : public TestHost {
 public:
  std::string allowed;
  int open_file(const char* name, file_mode mode) override {
    if (allowed != name) return -2;  // ENOENT
    return TestHost::open_file(name, mode);
  }
  [[noreturn]] void end_program(int, const std::string&) override { throw program_ended{}; }
  // A range written to a file goes nowhere: the run's only file is its own.
  int begin_new_file(const char*, bool) override { return -13; }  // EACCES

  // Off when reads or seeks fail on purpose: the window then holds what an
  // ignored error left, not the file's bytes.
  bool check_view = true;
  input_event read_event() override {
    check_laid_out();
    if (check_view) check_editor_view();
    return TestHost::read_event();
  }

  // No key is read on a screen of a size the terminal no longer has: the
  // editor's fills the terminal (at least 80 x 24), the title's and the
  // form's keep 80 x 25 (80 x 24 on fewer rows).
  void check_laid_out() const {
    const bool filled = screen_cols == std::max(terminal_cols, min_cols) &&
                        screen_rows == std::max(terminal_rows, min_rows);
    const bool fixed = screen_cols == fixed_cols &&
                       screen_rows == (terminal_rows < fixed_rows ? min_rows : fixed_rows);
    if (!filled && !fixed) std::abort();
  }

 private:
  void check_editor_view() const {
    const editor_state_t& s = run_state;
    // The command loop reads with the block cursor shown over the header;
    // every dialog hides the cursor or shows the text cursor.
    if (s.file.handle < 0 || cursor() != cursor_style::block) return;
    const std::string row3 = raw_row(3);
    const size_t dec = row3.find("Dec:");
    if (row3.find("OffSet:") == std::string::npos || dec == std::string::npos) return;
    // A search reads keys under the block cursor too, with its message on
    // the status line: only reads with that line blank are taken.
    if (raw_row(screen_rows).find_first_not_of(' ') != std::string::npos) return;
    const int col = cursor_col(), row = cursor_row();
    const int index = cursor_index(s);
    if (row < 5 || row > 4 + s.view.display_lines || col < 2 || col > 1 + s.view.visible_width) {
      std::abort();
    }
    if (index < 0 || index >= s.view.display_lines * line_bytes(s)) std::abort();
    if (s.view.hex) {
      // The hex view: the terminal's cursor on the byte's cell in its pane,
      // the byte's line on its row.
      const screen_cell c = cursor_cell(s);
      if (c.col != col || c.row != row || row - 5 != index / line_bytes(s)) std::abort();
    } else {
      // The cell the terminal's cursor is on is the cursor's byte.
      const int shown = std::min(s.view.display_width, s.view.visible_width);
      if (col > 1 + shown) std::abort();
      if ((row - 5) * s.view.display_width + col + s.view.scroll_col - 2 != index) std::abort();
    }
    const int header_byte = std::atoi(row3.c_str() + dec + 4);
    int want = 0;
    if (s.window.pending.at(static_cast<size_t>(index))) {
      want = s.window.bytes[static_cast<size_t>(index)];
    } else {
      const int64_t offset = s.window.offset + index;
      uint8_t b = 0;
      const int fd = ::open(allowed.c_str(), O_RDONLY);
      if (::pread(fd, &b, 1, offset) == 1) want = b;
      ::close(fd);
    }
    if (header_byte != want) std::abort();
    check_bright_is_pending(index);
  }

  // Every byte the byte area shows is in the colour its state gives it:
  // bright exactly when it is typed and pending. The cursor's byte is
  // marked in the hex view's other pane, and left out.
  void check_bright_is_pending(int cursor) const {
    const editor_state_t& s = run_state;
    const int w = line_bytes(s);
    const int digits = hex_offset_digits(s.file.size);
    for (int i = 0; i < s.view.display_lines * w; ++i) {
      if (i == cursor) continue;
      const auto at = static_cast<size_t>(i);
      const bool typed = s.window.pending[at] != 0;
      int64_t first = 0, last = 0;
      const int64_t offset = s.window.offset + i;
      const bool selected = selected_range(s, &first, &last) && offset >= first && offset <= last;
      // A selected byte has the selection's colour, bright when typed too.
      const uint8_t want =
          selected ? selected_attr(typed) : byte_attr(s, s.window.bytes[at], typed);
      const int row = 5 + i / w;
      if (s.view.hex) {
        // Past the file's end only typed bytes show.
        if (s.window.offset + i >= s.file.size && !s.window.pending[at]) continue;
        const int hex_col = 2 + hex_digit_col(digits, i % w);
        const int glyph = 2 + glyph_col(digits, w, i % w);
        if (glyph <= 1 + s.view.visible_width && attr_at(glyph, row) != want) std::abort();
        if (hex_col + 1 <= 1 + s.view.visible_width && attr_at(hex_col, row) != want) std::abort();
      } else {
        const int col = 2 + i % w - s.view.scroll_col;
        if (col < 2 || col > 1 + std::min(w, s.view.visible_width)) continue;
        if (attr_at(col, row) != want || char_at(col, row) != s.window.bytes[at]) std::abort();
      }
    }
  }
  std::string raw_row(int row) const {
    std::string out;
    for (int c = 1; c <= screen_cols; ++c) out.push_back(static_cast<char>(char_at(c, row)));
    return out;
  }
};

const key_code alphabet[] = {
    key_up,
    key_down,
    key_left,
    key_right,
    key_home,
    key_end,
    key_pgup,
    key_pgdn,
    key_ctrl_pgup,
    key_ctrl_pgdn,
    key_tab,
    key_shift_tab,
    key_f1,
    key_f2,
    key_f3,
    key_f4,
    key_f5,
    key_f6,
    key_shift_f5,
    key_shift_f6,
    key_alt_s,
    key_alt_a,
    key_alt_r,
    key_alt_t,
    key_alt_z,
    key_alt_b,
    key_esc,
    key_enter,
    key_backspace,
    key_ctrl_backspace,
    key_del,
    key_ins,
    key_f11,
    'y',
    'Y',
    'n',
    'a',
    '*',
    '5',
    '0',
    ' ',
    0,
    key_alt_g,
    key_alt_h,
    key_alt_u,
    'x',
    'f',
    key_f12,
    0x81,
    key_unicode,
    key_alt_x,
    key_alt_p,
    key_alt_c,
    key_alt_i,
    'F',
    '9',
    key_alt_m,
    key_alt_k,
    key_alt_v,
    key_alt_f,
    key_alt_w,
    key_shift_down,
    key_shift_right,
    key_shift_pgup,
    key_shift_end,
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string& file_path() {
  static const std::string path = "/tmp/morva_program_fuzz_" + std::to_string(::getpid()) + ".bin";
  return path;
}

}  // namespace
}  // namespace morva

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morva;
  if (size < 2) return 0;
  const std::string& path = file_path();
  std::string content(static_cast<size_t>(data[0]) * 97, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;

  FuzzHost host;
  host.allowed = path;
  host.record_reads = false;
  // The second byte: which file requests fail, and how.
  const uint8_t faults = data[1];
  host.failing_reads = faults & 1;
  host.failing_writes = (faults >> 1) & 1;
  host.failing_seeks = (faults >> 2) & 1;
  host.failing_syncs = (faults >> 3) & 1;
  static const int errnos[] = {5, 28, 30, 13};  // EIO, ENOSPC, EROFS, EACCES
  host.failure_errno = errnos[(faults >> 4) & 3];
  host.check_view = host.failing_reads == 0 && host.failing_seeks == 0;

  // Bytes from 250 up resize the terminal, 249 is a pause in which no key
  // waits (so that a resize can come while a question waits); the rest are
  // keys. Bit 6 of the second byte starts in the hex view.
  static const int sizes[][2] = {{80, 24}, {80, 25}, {100, 30}, {132, 43}, {60, 20}, {200, 60}};
  bool answered_yes = false;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] >= 250) {
      const auto& s = sizes[data[i] - 250];
      host.resize(s[0], s[1]);
      continue;
    }
    if (data[i] == 249) {
      host.no_key();
      continue;
    }
    // 248: a paste of the next few bytes; 247: a mouse report from them.
    if (data[i] == 248 && i + 1 < size) {
      const size_t n = std::min<size_t>(data[i + 1] % 8, size - i - 2);
      host.paste(std::string(reinterpret_cast<const char*>(data + i + 2), n));
      i += 1 + n;
      continue;
    }
    if (data[i] == 247 && i + 3 < size) {
      host.mouse(data[i + 1] % 4 == 3 ? 64 + data[i + 1] % 2 : (data[i + 1] & 32), data[i + 2] % 90,
                 data[i + 3] % 30, (data[i + 1] & 1) != 0);
      i += 3;
      continue;
    }
    const key_code k = alphabet[data[i] % std::size(alphabet)];
    answered_yes |= k == 'y' || k == 'Y';
    host.keys({k});
  }
  // Past the script: keys that leave every screen, until the program ends.
  int tail = 0;
  host.key_source = [&tail]() -> std::optional<key_code> {
    // Esc leaves most screens, N the save question, F1 the search dialog
    // (whose Esc is data), and the Enter after F1 the help it opens; a
    // number field holding a value out of range is emptied first.
    static const key_code leave[] = {
        key_esc, 'n', key_esc, 'n', key_f1, key_enter, key_ctrl_backspace, key_esc};
    if (++tail > 2000) std::abort();  // a screen the user cannot leave
    if (run_state.edit_mode && tail % 5 == 0) return key_f3;
    return leave[tail % std::size(leave)];
  };

  reset_video();
  reset_keyboard();
  command_line options;
  options.file = path;
  options.hex = (faults >> 6) & 1;
  try {
    morva_main(run_state, options);
  } catch (const program_ended&) {
  }
  file_close(run_state.file.handle);
  run_state.file.handle = -1;
  set_critical_handler(nullptr);

  const std::string after = read_all(path);
  if (after.size() != content.size()) std::abort();
  if (!answered_yes && after != content) std::abort();
  return 0;
}
