// The field pane over a small PNG-like file and a template of its own: the
// pick at open, stepping, opening and closing, the marks and the field line
// in both views, going to an offset a value names, editing a field as a
// value, and errors where they happen.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/drawing.h"
#include "tests/editor_fixture.h"
#include "tools/field_edit.h"
#include "tools/ksy_interp.h"

namespace morva {
namespace {

constexpr char pngish[] = R"(meta:
  id: pngish
  endian: be
  file-extension: pngish
seq:
  - id: magic
    contents: [0x89, 0x50, 0x4e, 0x47]
  - id: ihdr
    type: header
  - id: chunks
    type: chunk
    repeat: eos
instances:
  area:
    value: ihdr.width * ihdr.height
  tail:
    pos: 39
    type: u4
types:
  header:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: depth
        type: u1
      - id: color
        type: u1
        enum: color_type
      - id: interlaced
        type: b1
      - id: filter
        type: b3
      - id: reserved
        type: b4
  chunk:
    seq:
      - id: len
        type: u4
      - id: kind
        type: str
        size: 4
        encoding: ASCII
      - id: data
        size: len
      - id: crc
        type: u4
enums:
  color_type:
    2: rgb
    6: rgba
)";

// magic, ihdr (91 x 20, depth 8, rgba, bits 1 010 0000), a chunk "data" of
// four bytes and an "IEND" chunk: 43 bytes.
std::string pngish_bytes() {
  std::string b = "\x89PNG";
  b += std::string("\0\0\0\x5b", 4) + std::string("\0\0\0\x14", 4) + "\x08\x06\xa0";
  b += std::string("\0\0\0\x04", 4) + "data" + "WXYZ" + "\xc1\xc2\xc3\xc4";
  b += std::string("\0\0\0\0", 4) + "IEND" + "\xae\x42\x60\x82";
  return b;
}

class FieldPaneTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    host_.real_directories = true;
    folder_ = dir_ + "/templates";
    std::filesystem::create_directories(folder_);
    write(folder_ + "/pngish.ksy", pngish);
    file_ = make_file(pngish_bytes(), "picture.bin");
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The whole program, as run_program, with the test's template folder.
  void run(std::vector<std::string> args, std::initializer_list<key_code> keys) {
    set_defaults(run_state);
    reset_keyboard();
    host_.screens_at_read.clear();
    host_.keys(keys);
    args.insert(args.begin(), "morva");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    command_line options;
    std::string error;
    ASSERT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), &options, &error),
              command_line_action::run);
    options.template_folders = {folder_};
    morva_main(run_state, options);
  }
  std::string row(size_t read, int r) const { return host_.row_at_read(read, r); }
  // The header's offset when the n-th key was read.
  int64_t offset_at(size_t n) const { return header_at(n).offset; }
  uint8_t attr(size_t read, int col, int r) const {
    return TestHost::attr_at(host_.screens_at_read.at(read), col, r);
  }
  std::string folder_, file_;
};

// What the line over the pane says, without the rule around it.
std::string field_line(std::string row) {
  for (const char* rule : {"─", "╟", "╢"}) {
    for (size_t at; (at = row.find(rule)) != std::string::npos;) row.erase(at, std::strlen(rule));
  }
  const size_t first = row.find_first_not_of(' ');
  const size_t last = row.find_last_not_of(' ');
  return first == std::string::npos ? "" : row.substr(first, last - first + 1);
}

TEST_F(FieldPaneTest, PickedAtOpenByMagicByExtensionOrNamedAndNeverShownUnasked) {
  run({file_}, {key_esc, key_esc});
  EXPECT_EQ(status_at_read(0),
            "Template pngish picked: Shift-F3 shows the fields, Shift-F4 lists all");
  // The byte area keeps its every line: nothing shown until asked.
  EXPECT_EQ(row(0, 14).find("─"), std::string::npos);
  // A file whose bytes do not match, named by the template's extension.
  std::string other = pngish_bytes();
  other[0] = 'X';
  const std::string by_ext = make_file(other, "other.pngish");
  run({by_ext}, {key_esc, key_esc});
  EXPECT_EQ(status_at_read(0),
            "Template pngish picked: Shift-F3 shows the fields, Shift-F4 lists all");
  // Neither: nothing said, and Shift-F3 says there is none.
  const std::string plain = make_file(other, "other.bin");
  run({plain}, {key_shift_f3, key_esc, key_esc});
  EXPECT_EQ(status_at_read(0), "");
  EXPECT_EQ(status_at_read(1), "No template for this file: Shift-F4 lists them!!");
  // -t by id, and by a file outside the folders.
  run({"-t", "pngish", plain}, {key_esc, key_esc});
  EXPECT_EQ(status_at_read(0),
            "Template pngish named: Shift-F3 shows the fields, Shift-F4 lists all");
  write(dir_ + "/mine.ksy",
        std::string(pngish).replace(std::string(pngish).find("pngish"), 6, "minepn"));
  run({"-t", dir_ + "/mine.ksy", file_}, {key_esc, key_esc});
  EXPECT_EQ(status_at_read(0),
            "Template minepn named: Shift-F3 shows the fields, Shift-F4 lists all");
}

TEST_F(FieldPaneTest, StepsOpensAndClosesWithTheByteCursorFollowing) {
  run({file_}, {key_shift_f3, key_down, key_right, key_down,     key_down,  key_down, key_down,
                key_down,     key_left, key_down,  key_right,    key_right, key_down, key_down,
                key_left,     key_left, key_left,  key_shift_f3, key_esc,   key_esc});
  // Shown: the root's fields, magic picked, the line naming it.
  EXPECT_EQ(field_line(row(1, 14)), "magic = hex:89504e47 (bytes)");
  EXPECT_EQ(row(1, 15).rfind("║ pngish {pngish} ", 0), 0u);
  EXPECT_NE(row(1, 16).find("magic"), std::string::npos);
  EXPECT_NE(row(1, 16).find("89 50 4E 47"), std::string::npos);
  EXPECT_NE(row(1, 17).find("+ihdr"), std::string::npos);
  EXPECT_NE(row(1, 18).find("+chunks"), std::string::npos);
  EXPECT_NE(row(1, 18).find("[2]"), std::string::npos);
  EXPECT_NE(row(1, 19).find("area"), std::string::npos);
  EXPECT_NE(row(1, 19).find("1820 (0x71C)"), std::string::npos);
  EXPECT_NE(row(1, 20).find("tail"), std::string::npos);
  // Down: ihdr, the cursor on its first byte and the line on its first
  // field.
  EXPECT_EQ(offset_at(2), 4);
  EXPECT_EQ(field_line(row(2, 14)), "ihdr.width = 91 (u4be)");
  // Right opens it: the header's fields, with the bit fields' places.
  EXPECT_EQ(row(3, 15).rfind("║ ihdr {header} ", 0), 0u);
  EXPECT_NE(row(3, 16).find("91 (0x5B)"), std::string::npos);
  EXPECT_NE(row(3, 19).find("rgba (6)"), std::string::npos);
  EXPECT_NE(row(3, 20).find("true"), std::string::npos);
  EXPECT_NE(row(3, 20).find("14       1b"), std::string::npos);
  EXPECT_NE(row(3, 21).find("14.1       3b"), std::string::npos);
  EXPECT_NE(row(3, 21).find("2 (0x2)"), std::string::npos);
  EXPECT_NE(row(3, 22).find("14.4       4b"), std::string::npos);
  // Down x5: height, depth, color, interlaced, filter.
  EXPECT_EQ(offset_at(4), 8);
  EXPECT_EQ(field_line(row(5, 14)), "ihdr.depth = 8 (u1)");
  EXPECT_EQ(field_line(row(6, 14)), "ihdr.color = 6(rgba) (u1)");
  EXPECT_EQ(offset_at(8), 14);
  EXPECT_EQ(field_line(row(8, 14)), "ihdr.interlaced = true (b1)");
  // Left: back at the root on ihdr; Down, Right, Right: chunks[0] open.
  EXPECT_EQ(row(9, 15).rfind("║ pngish {pngish} ", 0), 0u);
  EXPECT_EQ(row(11, 15).rfind("║ chunks [2] ", 0), 0u);
  EXPECT_NE(row(11, 16).find("[0]"), std::string::npos);
  EXPECT_NE(row(11, 16).find("15"), std::string::npos);
  EXPECT_EQ(row(12, 15).rfind("║ chunks[0] {chunk} ", 0), 0u);
  EXPECT_NE(row(12, 17).find("\"data\""), std::string::npos);
  EXPECT_NE(row(12, 18).find("57 58 59 5A"), std::string::npos);
  EXPECT_EQ(offset_at(14), 23);
  EXPECT_EQ(field_line(row(14, 14)), "chunks[0].data = hex:5758595a (bytes)");
  // Left x3: chunks, the root, then no parent to go to: refused.
  EXPECT_EQ(row(17, 15).rfind("║ pngish {pngish} ", 0), 0u);
  EXPECT_EQ(buzzes(), 1);
  // Shift-F3 again: the byte area has all its lines back.
  EXPECT_EQ(row(18, 14).find("─"), std::string::npos);
}

TEST_F(FieldPaneTest, MarksTheLevelsFieldsAndNamesTheFieldUnderTheCursorInBothViews) {
  for (const bool hex : {false, true}) {
    SCOPED_TRACE(hex ? "hex view" : "glyph view");
    std::vector<std::string> args = {file_};
    if (hex) args.insert(args.begin(), "-x");
    run(args, {key_shift_f3, key_down, key_ctrl_pgdn, key_esc, key_esc});
    // The cell of a byte in either view: 16 a line in the hex view.
    const auto at = [this, hex](size_t read, int offset) {
      const int j = offset % 16;
      return hex ? attr(read, 12 + 3 * j + (j >= 8 ? 1 : 0), 5 + offset / 16)
                 : attr(read, 2 + offset, 5);
    };
    // magic picked (bright), ihdr in the other shade, chunks in the first.
    EXPECT_EQ(at(1, 1), field_attr(2, false));
    EXPECT_EQ(at(1, 4), field_attr(1, false));
    EXPECT_EQ(at(1, 14), field_attr(1, false));
    EXPECT_EQ(at(1, 16), field_attr(0, false));
    EXPECT_EQ(at(1, 42), field_attr(0, false));
    // ihdr picked: it is bright now, magic in its shade.
    EXPECT_EQ(at(2, 5), field_attr(2, false));
    EXPECT_EQ(at(2, 1), field_attr(0, false));
    // Ctrl-PgDn, the last byte: the pane follows to chunks, the line names
    // the crc of the last chunk.
    EXPECT_EQ(offset_at(3), 42);
    EXPECT_EQ(field_line(row(3, 14)), "chunks[1].crc = 2923585666 (u4be)");
    EXPECT_NE(row(3, 18).find("+chunks"), std::string::npos);
    EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(3), 2, 18), colours.highlight);
  }
}

TEST_F(FieldPaneTest, GoesToTheOffsetAnIntegerFieldNames) {
  // depth is 8: Shift-F9 takes the cursor to offset 8, the pane to height.
  run({file_}, {key_shift_f3, key_down, key_right, key_down, key_down, key_shift_f9, key_up,
                key_shift_f9, key_left, key_shift_f9, key_esc, key_esc});
  EXPECT_EQ(offset_at(6), 8);
  EXPECT_EQ(field_line(row(6, 14)), "ihdr.height = 20 (u4be)");
  // height is 20, and 20 is within the file; width 91 is past it.
  EXPECT_EQ(offset_at(7), 4);
  EXPECT_EQ(status_at_read(8), "Error, offset 91 is not in the file (43 bytes)");
  // A struct names no offset.
  EXPECT_EQ(status_at_read(10), "Error, the field holds no integer to go to");
}

TEST_F(FieldPaneTest, EditsAFieldAsAValueWrittenAfterTheSaveQuestion) {
  // EDIT mode; ihdr open, width picked: 0x1234 typed, then color by name,
  // then the filter's bits; saved at Esc with Y.
  run({file_},
      {key_f3,    key_shift_f3, key_down, key_right, key_enter, '0',      'x',       '1',
       '2',       '3',          '4',      key_enter, key_down,  key_down, key_down,  key_enter,
       'r',       'g',          'b',      key_enter, key_down,  key_down, key_enter, '5',
       key_enter, key_f3,       key_esc,  'y',       key_esc});
  std::string want = pngish_bytes();
  want.replace(4, 4, std::string("\0\0\x12\x34", 4));
  want[13] = 2;
  want[14] = static_cast<char>(0xd0);  // 1 101 0000
  EXPECT_EQ(read_file(file_), want);
  // The pane read the typed bytes: width shows its new value before the save.
  EXPECT_NE(row(12, 16).find("4660 (0x1234)"), std::string::npos);
}

TEST_F(FieldPaneTest, RefusesValuesThatDoNotFitAndComputedValues) {
  run({file_}, {key_f3,    key_shift_f3, key_down,  key_right, key_down, key_down, key_enter,
                '3',       '0',          '0',       key_enter, '-',      '1',      key_enter,
                'x',       'y',          key_enter, key_esc,   key_left, key_down, key_down,
                key_enter, key_f3,       key_esc,   key_esc});
  EXPECT_EQ(status_at_read(11), "Error, 300 does not fit in u1 (0 to 255)");
  EXPECT_EQ(status_at_read(14), "Error, -1 does not fit in u1 (0 to 255)");
  EXPECT_EQ(status_at_read(17), "Error, xy is no number (decimal, or 0x and hex)");
  EXPECT_EQ(status_at_read(22), "Error, area is a computed value, it cannot be edited");
  EXPECT_EQ(read_file(file_), pngish_bytes());
}

TEST_F(FieldPaneTest, AltUTakesBackAnEditedValue) {
  run({file_}, {key_f3, key_shift_f3, key_down, key_right, key_enter, '7', key_enter, key_alt_u,
                key_alt_u, key_alt_u, key_alt_u, key_f3, key_esc, key_esc});
  EXPECT_NE(row(7, 16).find("7 (0x7)"), std::string::npos);
  EXPECT_NE(row(11, 16).find("91 (0x5B)"), std::string::npos);
  EXPECT_EQ(read_file(file_), pngish_bytes());
}

TEST_F(FieldPaneTest, ATemplateThatCannotBeReadNamesItsPlace) {
  write(dir_ + "/bad.ksy", "meta:\n  id: bad\nseq:\n  - id: x\n    sise: 4\n");
  run({"-t", dir_ + "/bad.ksy", file_}, {key_shift_f3, key_esc, key_esc});
  // Its name, line, column and reason: the folders left out.
  EXPECT_EQ(status_at_read(0).rfind("bad.ksy:5:5: unknown key", 0), 0u) << status_at_read(0);
  EXPECT_EQ(status_at_read(1).rfind("bad.ksy:5:5: unknown key", 0), 0u);
}

TEST_F(FieldPaneTest, AFileThatStopsMatchingShowsWhatWasReadAndTheFailingField) {
  // The second chunk cut short: its crc runs past the end.
  const std::string cut = make_file(pngish_bytes().substr(0, 40), "cut.bin");
  run({"-t", "pngish", cut}, {key_shift_f3, key_down, key_down, key_right, key_down, key_right,
                              key_down, key_down, key_down, key_esc, key_esc});
  // The array holds what was read, and the element that failed.
  EXPECT_EQ(row(4, 15).rfind("║ chunks [", 0), 0u);
  EXPECT_NE(row(9, 19).find("!error"), std::string::npos) << row(9, 19);
  EXPECT_NE(row(9, 19).find("39"), std::string::npos);
}

TEST_F(FieldPaneTest, EncodesEachKindOfValueWithinTheFieldsBytes) {
  auto loaded = ksy::load_template_text("t.ksy", pngish);
  ASSERT_TRUE(loaded.loaded) << loaded.error;
  const ksy::ksy_template& tpl = *loaded.loaded;
  const auto node = [](const char* type, int64_t bit_offset, int64_t bit_size, ksy::value v) {
    ksy::field_node f;
    f.path = f.id = "f";
    f.type_name = type;
    f.bit_offset = bit_offset;
    f.bit_size = bit_size;
    f.bits = type[0] == 'b' && type[1] != 'y';
    f.val = std::move(v);
    return f;
  };
  const auto ones = [](int64_t, int64_t count, uint8_t* out) {
    std::fill_n(out, count, 0xff);
    return true;
  };
  const struct {
    ksy::field_node f;
    const char* text;
    std::vector<uint8_t> bytes;  // empty: refused
    const char* error;
  } cases[] = {
      {node("u1", 0, 8, ksy::value::of_int(1)), "255", {0xff}, ""},
      {node("u1", 0, 8, ksy::value::of_int(1)),
       "256",
       {},
       "Error, 256 does not fit in u1 (0 to 255)"},
      {node("u2le", 0, 16, ksy::value::of_int(1)), "0x1234", {0x34, 0x12}, ""},
      {node("u2be", 0, 16, ksy::value::of_int(1)), "0X1f", {0x00, 0x1f}, ""},
      {node("s2be", 0, 16, ksy::value::of_int(1)), "-2", {0xff, 0xfe}, ""},
      {node("s1", 0, 8, ksy::value::of_int(1)),
       "-129",
       {},
       "Error, -129 does not fit in s1 (-128 to 127)"},
      {node("u8be", 0, 64, ksy::value::of_int(1)), "0xffffffffffffffff",
       std::vector<uint8_t>(8, 0xff), ""},
      {node("u8be", 0, 64, ksy::value::of_int(1)),
       "18446744073709551616",
       {},
       "Error, 18446744073709551616 is no number (decimal, or 0x and hex)"},
      {node("f4le", 0, 32, ksy::value::of_float(1)), "1.5", {0, 0, 0xc0, 0x3f}, ""},
      {node("b3", 9, 3, ksy::value::of_int(0)), "2", {0xaf}, ""},        // bits 1 2 3 of byte 1
      {node("b3", 6, 3, ksy::value::of_int(0)), "0", {0xfc, 0x7f}, ""},  // across two bytes
      {node("b3", 0, 3, ksy::value::of_int(0)), "8", {}, "Error, 8 does not fit in b3 (0 to 7)"},
      {node("b1", 0, 1, ksy::value::of_bool(true)), "false", {0x7f}, ""},
      {node("str", 0, 24, ksy::value::of_text("abc")), "xyz", {'x', 'y', 'z'}, ""},
      {node("str", 0, 24, ksy::value::of_text("abc")),
       "xy",
       {},
       "Error, the text must be 3 bytes for f"},
      {node("strz", 0, 32, ksy::value::of_text("abc")), "xy", {'x', 'y', 0, 0}, ""},
      {node("bytes", 0, 16, ksy::value::of_bytes("ab")), "0a Ff", {0x0a, 0xff}, ""},
      {node("bytes", 0, 16, ksy::value::of_bytes("ab")),
       "0a",
       {},
       "Error, 2 hex pairs wanted for f"},
      {node("u1", -1, -1, ksy::value::of_int(1)),
       "1",
       {},
       "Error, f is a computed value, it cannot be edited"},
      {node("u1", 0, 8, ksy::value::of_enum(6, "pngish::color_type")), "rgb", {2}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.f.type_name) + " " + c.text);
    field_bytes out;
    std::string error;
    const bool ok = encode_field(tpl, c.f, c.text, ones, &out, &error);
    EXPECT_EQ(ok, !c.bytes.empty());
    EXPECT_EQ(error, c.error);
    if (ok) {
      EXPECT_EQ(out.bytes, c.bytes);
      EXPECT_EQ(out.offset, c.f.bit_offset / 8);
    }
  }
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, TheListPutsThePickedFirstAndChoosesAnotherOrNone) {
  write(folder_ + "/aaa.ksy", "meta:\n  id: aaa\nseq:\n  - id: first\n    type: u2le\n");
  write(folder_ + "/broken.ksy", "meta:\n  id: [\n");
  run({file_},
      {key_shift_f4, key_down, key_enter, key_shift_f4, key_end, key_enter, key_esc, key_esc});
  // pngish matches the file's magic: first and starred, then the folder's
  // others in order, then none.
  EXPECT_NE(row(1, 7).find("*"), std::string::npos);
  EXPECT_NE(row(1, 7).find("pngish"), std::string::npos);
  EXPECT_NE(row(1, 8).find("aaa"), std::string::npos);
  EXPECT_EQ(row(1, 8).find("*"), std::string::npos);
  EXPECT_NE(row(1, 9).find("cannot be read: ..."), std::string::npos);
  EXPECT_NE(row(1, 9).find("/broken.ksy"), std::string::npos);
  EXPECT_NE(row(1, 10).find("(none)"), std::string::npos);
  // aaa chosen: its pane, its one field.
  EXPECT_NE(row(3, 15).find("aaa {aaa}"), std::string::npos);
  EXPECT_EQ(field_line(row(3, 14)), "first = 20617 (u2le)");
  // None: the pane goes, said.
  EXPECT_EQ(status_at_read(6), "No template: the field pane is off");
  EXPECT_EQ(row(6, 14).find("─"), std::string::npos);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, TheInspectorsIntegersGoToTheOffsetTheyName) {
  // At offset 12: bytes 08 06 A0 00 00 00 04 64: uint8 8, uint16 0x0608,
  // past the file for 4 and 8; Esc goes nowhere.
  run({file_}, {key_alt_g, '1', '2', key_enter, key_alt_i, '1', key_alt_g, '1', '2', key_enter,
                key_alt_i, '4', key_alt_i, key_esc, key_esc, key_esc});
  EXPECT_EQ(offset_at(5), 12);
  EXPECT_EQ(offset_at(6), 8);
  EXPECT_EQ(status_at_read(12), "Error, offset 10487304 is not in the file (43 bytes)");
  EXPECT_EQ(offset_at(13), 12);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, EnterInViewModeAndATemplateOfNoFields) {
  run({file_}, {key_shift_f3, key_enter, key_esc, key_esc});
  EXPECT_EQ(status_at_read(2), "No editing allowed in VIEW mode!!");
  write(dir_ + "/empty.ksy", "meta:\n  id: empty\n");
  run({"-t", dir_ + "/empty.ksy", file_},
      {key_shift_f3, key_down, key_right, key_enter, key_left, key_shift_f9, key_esc, key_esc});
  EXPECT_NE(row(1, 15).find("empty {empty}"), std::string::npos);
  EXPECT_EQ(field_line(row(1, 14)), "");
  EXPECT_EQ(offset_at(5), 0);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, PgUpAndPgDnStepAPaneOfFields) {
  // Twenty bytes as an array: the pane shows eight of them at once.
  write(dir_ + "/bytes.ksy",
        "meta:\n  id: bytes\nseq:\n  - id: b\n    type: u1\n    repeat: expr\n    repeat-expr: 20\n"
        "  - id: rest\n    size-eos: true\n");
  run({"-t", dir_ + "/bytes.ksy", file_},
      {key_shift_f3, key_right, key_pgdn, key_pgdn, key_pgdn, key_pgup, key_esc, key_esc});
  // rest's value, longer than its column (34 cells), is cut with "...".
  std::string pairs;
  char pair[4];
  for (int i = 20; i < 36; ++i) {
    std::snprintf(pair, sizeof pair, "%s%02X", i > 20 ? " " : "",
                  static_cast<uint8_t>(pngish_bytes()[i]));
    pairs += pair;
  }
  EXPECT_NE(row(1, 17).find(" " + pairs.substr(0, 31) + "...  "), std::string::npos) << row(1, 17);
  EXPECT_EQ(offset_at(3), 8);
  EXPECT_EQ(offset_at(4), 16);
  EXPECT_EQ(offset_at(5), 19);
  EXPECT_EQ(offset_at(6), 11);
  // The rows scrolled to keep the picked one shown: [12] to [19].
  EXPECT_NE(row(5, 16).find("[12]"), std::string::npos);
  EXPECT_NE(row(5, 23).find("[19]"), std::string::npos);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// 100,000 chunks of 12 bytes after the header: five steps of Ctrl-End's
// reading. The pane reads them only as far as it shows; Ctrl-End reads on
// to the end as work with progress, Esc keeping what was read.
TEST_F(FieldPaneTest, ALongArrayIsReadAsFarAsShownAndToItsEndAsWorkThatEscStops) {
  std::string b = pngish_bytes().substr(0, 15);
  for (int i = 0; i < 100000; ++i) b += std::string("\0\0\0\0none\0\0\0", 11) + static_cast<char>(i);
  const std::string path = make_file(b, "long.bin");
  const int64_t last = 15 + 99999 * 12;
  // Read whole: the last chunk picked, the byte cursor on it, then back to
  // the first with Ctrl-Home.
  run({"-t", "pngish", path}, {key_shift_f3, key_down, key_down, key_right, key_ctrl_end,
                               TestHost::no_key_now, key_ctrl_home, key_ctrl_home, key_esc, key_esc});
  EXPECT_NE(row(3, 18).find("+chunks               [4096+] "), std::string::npos) << row(3, 18);
  EXPECT_EQ(row(4, 15).rfind("║ chunks [4096+] ", 0), 0u) << row(4, 15);
  // The window's chunks are read for their marks, past the rows: the last
  // the window shows (57, at 699) in the shade of the odd ones.
  const auto cell = [this](int64_t offset) {
    return attr(4, 2 + static_cast<int>(offset % 78), 5 + static_cast<int>(offset / 78));
  };
  EXPECT_EQ(cell(15 + 57 * 12), cell(15 + 1 * 12));
  EXPECT_EQ(cell(15 + 56 * 12), cell(15 + 2 * 12));
  EXPECT_NE(cell(15 + 56 * 12), cell(15 + 57 * 12));
  EXPECT_EQ(row(5, 15).rfind("║ chunks [100000] ", 0), 0u) << row(5, 15);
  EXPECT_NE(row(5, 23).find("[99999]"), std::string::npos) << row(5, 23);
  EXPECT_NE(row(5, 23).find(std::to_string(last)), std::string::npos) << row(5, 23);
  EXPECT_EQ(offset_at(5), last);
  EXPECT_EQ(offset_at(6), 15);
  EXPECT_EQ(buzzes(), 1);  // Ctrl-Home on the first
  // Stopped after a step: its progress said, what it read kept and picked.
  host_.keys({key_shift_f3, key_down, key_down, key_right, key_ctrl_end});
  host_.later(200);
  host_.no_key_for_looks(1);
  run({"-t", "pngish", path}, {key_esc, key_down, key_esc, key_esc});
  EXPECT_EQ(status_at_read(5), "Reading chunks: 24096 elements, 289167 of 1200015 bytes, Esc stops");
  EXPECT_EQ(status_at_read(6), "Stopped: the first 24096 elements of chunks read");
  // The count is still open, and past what Ctrl-End and the rows read: the
  // chunks the window shows after the one picked are read for their marks.
  const std::string title = row(6, 15);
  ASSERT_EQ(title.rfind("║ chunks [", 0), 0u) << title;
  const size_t open = title.find('[');
  EXPECT_GT(std::stoll(title.substr(open + 1)), 24096 + 10) << title;
  EXPECT_NE(title.find("+] "), std::string::npos) << title;
  EXPECT_NE(row(6, 23).find("+[24095] "), std::string::npos) << row(6, 23);
  EXPECT_EQ(offset_at(6), 15 + 24095 * 12);
  EXPECT_EQ(offset_at(7), 15 + 24096 * 12);
  // The byte cursor far past what is read: the pane reads a moment's worth
  // toward it, then Ctrl-End reads on as far as the cursor, which stays,
  // and picks the chunk there.
  const int64_t far = 15 + 90000 * 12 + 5;
  host_.keys({key_shift_f3, key_down, key_down, key_right, key_alt_g});
  host_.text(std::to_string(far));
  host_.keys({key_enter, key_ctrl_end, TestHost::no_key_now, key_esc, key_esc});
  run({"-t", "pngish", path}, {});
  const size_t jumped = 5 + std::to_string(far).size() + 1;  // the read after Enter
  EXPECT_EQ(offset_at(jumped), far);
  EXPECT_EQ(field_line(row(jumped, 14)), "chunks = [14096+] (chunk)");
  EXPECT_EQ(offset_at(jumped + 1), far);
  EXPECT_EQ(field_line(row(jumped + 1, 14)), "chunks[90000].kind = \"none\" (str)");
  EXPECT_NE(row(jumped + 1, 23).find("+[90000] "), std::string::npos) << row(jumped + 1, 23);
}

TEST_F(FieldPaneTest, TheNextFileOpensWithAllItsLines) {
  // Left with the pane shown, the same file opened again from the form:
  // its tenth line of bytes is on row 14 again.
  const std::string longer = make_file(pngish_bytes() + std::string(2000, 'x'), "long.bin");
  run({longer}, {key_shift_f3, key_esc, key_enter, key_enter, key_esc, key_esc});
  EXPECT_NE(row(1, 14).find("─"), std::string::npos);
  EXPECT_EQ(status_at_read(4),
            "Template pngish picked: Shift-F3 shows the fields, Shift-F4 lists all");
  EXPECT_EQ(row(4, 14), "║" + std::string(78, 'x') + "║");
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, AnInstanceAtPosIsReachedFromTheTree) {
  run({file_}, {key_shift_f3, key_down, key_down, key_down, key_down, key_esc, key_esc});
  // area is a value: the cursor stays; tail lies at 39, in the last crc.
  EXPECT_EQ(offset_at(4), 15);
  EXPECT_EQ(offset_at(5), 39);
  EXPECT_EQ(field_line(row(5, 14)), "chunks[1].crc = 2923585666 (u4be)");
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(5), 2, 20), colours.highlight);
}

TEST_F(FieldPaneTest, WithoutColourTheFieldsAreUnderlinedInTurnAndThePickedOneReversed) {
  host_.colour = false;
  run({file_}, {key_shift_f3, key_right, key_esc, key_esc});
  // magic picked (the cursor's own cell aside), ihdr plain, chunks underlined.
  EXPECT_EQ(attr(1, 3, 5), 0x70);
  EXPECT_EQ(attr(1, 6, 5), 0x07);
  EXPECT_EQ(attr(1, 18, 5), 0x01);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

TEST_F(FieldPaneTest, TheTreeIsReadAgainAfterAWriteIsTakenBack) {
  // width 7 typed, saved by F11's question, then put back by F11.
  run({file_}, {key_f3, key_shift_f3, key_down, key_right, key_enter, '7', key_enter, key_f11, 'y',
                'y', key_f3, key_esc, key_esc});
  EXPECT_NE(row(8, 16).find("7 (0x7)"), std::string::npos);
  EXPECT_NE(row(10, 16).find("91 (0x5B)"), std::string::npos) << row(10, 16) << status_at_read(10);
  EXPECT_EQ(read_file(file_), pngish_bytes());
}

TEST_F(FieldPaneTest, AFileCutShortWhileShownSaysWhereItCouldNotBeRead) {
  // Cut to 30 bytes after the open, before the pane reads it: the first
  // chunk's data and all after it are gone.
  std::vector<key_code> keys = {key_shift_f3, key_down, key_down, key_right, key_esc, key_esc};
  size_t next = 0;
  host_.key_source = [&]() -> std::optional<key_code> {
    if (next == 0) std::filesystem::resize_file(file_, 30);
    if (next < keys.size()) return keys[next++];
    return std::nullopt;
  };
  run({"-t", "pngish", file_}, {});
  // What is still there reads as before; the instance past the new end says
  // it could not be read, at its offset.
  EXPECT_NE(row(1, 16).find("89 50 4E 47"), std::string::npos) << row(1, 16);
  EXPECT_EQ(row(1, 20).rfind("║!tail                 !error the file could not be re", 0), 0u) << row(1, 20);
  EXPECT_NE(row(1, 20).find(" 39 "), std::string::npos);
  // The chunks end at the one whose read stopped.
  EXPECT_EQ(row(4, 15).rfind("║ chunks [1] ", 0), 0u) << row(4, 15);
  EXPECT_EQ(row(4, 17), row(0, 17));
}

// A field after a long array of varying size is not placed while the array
// is read in part (that would read all of it at once, with no progress):
// its row says so, and Ctrl-End on the level reads the array as work, then
// picks the level's last field, now placed.
TEST_F(FieldPaneTest, AFieldAfterAnArrayReadInPartWaitsForCtrlEnd) {
  write(folder_ + "/tail.ksy",
        "meta:\n  id: tail\n  endian: be\nseq:\n  - {id: n, type: u4}\n"
        "  - {id: recs, type: rec, repeat: expr, repeat-expr: n}\n  - {id: footer, type: u4}\n"
        "types:\n  rec:\n    seq:\n      - {id: len, type: u1}\n      - {id: data, size: len}\n");
  const int n = 50000;
  std::string b = std::string("\0\0", 2) + static_cast<char>(n >> 8) + static_cast<char>(n & 0xff);
  for (int i = 0; i < n; ++i) b += std::string("\x02", 1) + static_cast<char>(i) + static_cast<char>(i >> 8);
  b += "\xca\xfe\xba\xbe";
  const std::string path = make_file(b, "tail.bin");
  run({"-t", "tail", path}, {key_shift_f3, key_ctrl_end, TestHost::no_key_now, key_esc, key_esc});
  EXPECT_NE(row(1, 17).find("+recs                 [4096+] "), std::string::npos) << row(1, 17);
  EXPECT_EQ(row(1, 18).rfind("║ footer               !not placed: Ctrl-End reads recs ", 0), 0u)
      << row(1, 18);
  // Read to its end: the footer placed, picked, the byte cursor on it.
  EXPECT_NE(row(2, 17).find("+recs                 [50000] "), std::string::npos) << row(2, 17);
  EXPECT_NE(row(2, 18).find("3405691582 (0xCAFEBABE)"), std::string::npos) << row(2, 18);
  EXPECT_EQ(offset_at(2), 4 + 3 * n);
}

}  // namespace
}  // namespace morva
