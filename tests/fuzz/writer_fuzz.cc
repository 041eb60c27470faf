// The screen writer on arbitrary terminal descriptions and frames: the
// capability strings come from the terminfo database the environment
// names, so any of them may be malformed. The input is a flags byte, the
// capability strings separated by NUL bytes, then the frames' bytes.
// Whatever the strings, the writer must neither crash nor read or write
// out of bounds, and a frame of cells never sends a byte of a cell raw:
// with every string empty but the cursor address, the only bytes below 0x20
// in the output are the ones of the cursor address's escape sequences.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/screen_writer.h"
#include "tests/fuzz/fuzz_input.h"

using morva_fuzz::reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in{data, size};
  const uint8_t flags = in.byte();
  morva::terminal_caps caps;
  caps.utf8 = flags & 1;
  caps.am = flags & 2;
  caps.xenl = flags & 4;
  caps.bce = flags & 8;
  caps.colours = (flags >> 4) & 1 ? 8 : (flags >> 5) & 1 ? 16 : 0;
  const bool only_address = flags & 0x80;
  std::string* strings[] = {&caps.cup,   &caps.hpa,   &caps.vpa,  &caps.cuf,  &caps.cub,
                            &caps.cuf1,  &caps.cub1,  &caps.cuu,  &caps.cuu1, &caps.cud,
                            &caps.cr,    &caps.sgr0,  &caps.bold, &caps.blink, &caps.rev,
                            &caps.smul,  &caps.setaf, &caps.setab, &caps.csr, &caps.ind,
                            &caps.indn,  &caps.ri,    &caps.rin,  &caps.clear, &caps.el,
                            &caps.civis, &caps.cnorm, &caps.smacs, &caps.rmacs, &caps.acsc};
  if (only_address) {
    caps.cup = "\033[%i%p1%d;%p2%dH";
  } else {
    for (std::string* s : strings) *s = in.text();
  }
  morva::ScreenWriter writer(caps);
  const int cols = 1 + in.byte() % 24;
  const int rows = 1 + in.byte() % 10;
  writer.set_size(cols, rows);
  std::vector<uint32_t> cells(static_cast<size_t>(cols * rows), morva::plain_blank);
  std::string out;
  for (int f = 0; f < 4 && in.more(); ++f) {
    for (uint32_t& c : cells) {
      if (!in.more()) break;
      const uint8_t b = in.byte();
      c = b % 7 == 0 ? morva::plain_cell | b : morva::frame_cell(b, in.byte());
    }
    if (in.byte() % 5 == 0) writer.forget();
    out.clear();
    writer.frame(cells, in.byte() % rows, in.byte() % cols, in.byte() & 1, &out);
    if (only_address) {
      // Every control byte is the Esc of a cursor address or of an SGR.
      for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b < 0x20 && b != 033) __builtin_trap();
        if (b == 033 && (i + 1 >= out.size() || out[i + 1] != '[')) __builtin_trap();
      }
    }
  }
  return 0;
}
