/*
 * Feeds small templates and byte strings to the interpreter and compares the resulting dump text,
 * then probes laziness, random access and limits directly. The table cases pass through one
 * parameterised test that calls dump_of and compares both its lines and its whole flag. The later
 * tests call parse and walk the tree by hand with field_at and element_at, over byte sources that
 * count what is read from them. Those counts turn a claim such as "reached without reading what
 * lies before" into a number. The tests that compare counts depend on the order of their calls,
 * since an earlier read leaves elements kept for later ones.
 */
#include "tools/ksy_interp.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tools/ksy_test_util.h"

namespace morva::ksy {
namespace {

// Builds binary input from ints, so values above 0x7f need no cast at the call and zero bytes are
// kept, where a plain string literal would end at its first zero.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// One row of a table: a template, the bytes it is read over, and the exact dump expected.
// GoogleTest numbers parameterised cases by default, so `what` is the readable name shown when a
// row fails.
struct dump_case {
  const char* what;
  std::string ksy;
  std::string data;
  // One line per field: path, byte offset, size, value. A dash stands where there is no place in
  // the file. Bit fields write the offset as byte.bit and the size with a b, so "b 0.3 7b 77"
  // starts at bit 3 of byte 0 and is 7 bits long. A failure ends the text with a "!" line that
  // gives the offset, the message and the field in brackets.
  std::string want;
  // False for the rows whose dump stops at an error. A construct that is merely unsupported leaves
  // it true, since reading goes on past it.
  bool whole = true;
};

// Holds no state, so a row depends on nothing but its own parameter and the suites below can be
// reordered or extended freely.
class DumpTable : public ::testing::TestWithParam<dump_case> {};

// Both checks are EXPECT, so a row with wrong text still reports whether the dump ended as
// planned.
TEST_P(DumpTable, WritesEveryField) {
  const dump_case& c = GetParam();
  const dumped d = dump_of(c.ksy, c.data);
  EXPECT_EQ(d.lines, c.want) << c.what;
  EXPECT_EQ(d.whole, c.whole) << c.what;
}

// Both headers end in a newline at the outer indent, so a case can add a further meta key by
// starting with two spaces, as the Text suite does with "  encoding: UTF-8", or go straight on
// with "seq:".
const char* const meta_le = "meta:\n  id: t\n  endian: le\n";
const char* const meta_be = "meta:\n  id: t\n  endian: be\n";

// Two character pointers cannot be added in C++; making the first a std::string lets the cases
// join header and body in one expression.
std::string with(const char* meta, const std::string& rest) { return std::string(meta) + rest; }

// In the big-endian bit case the bytes 10110011 01100000 split into 101 = 5, then 10011 with 01 =
// 1001101 = 77, then a single 1, shown as true. The u1 after them skips the five bits left and
// starts at byte 2. Little-endian takes low bits first: 011 = 3, then the upper five bits 10110 =
// 22 plus the next byte's low two bits 10 shifted up by five, 64 + 22 = 86. A one-bit field is a
// boolean, not a number.
INSTANTIATE_TEST_SUITE_P(
    Primitives, DumpTable,
    ::testing::Values(
        dump_case{"integers of each width, little-endian",
                  with(meta_le,
                       "seq:\n  - {id: a, type: u1}\n  - {id: b, type: u2}\n  - {id: c, type: u4}\n"
                       "  - {id: d, type: u8}\n  - {id: e, type: s1}\n  - {id: f, type: s2}\n"
                       "  - {id: g, type: s4}\n  - {id: h, type: s8}\n"),
                  bytes({0xff, 0x01, 0x02, 0x01, 0, 0, 0x80, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                         0xff, 0xff, 0x80, 0xfe, 0xff, 0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                         0xff, 0xff, 0xff, 0xff, 0xff}),
                  "a 0 1 255\nb 1 2 513\nc 3 4 2147483649\nd 7 8 18446744073709551615\n"
                  "e 15 1 -128\nf 16 2 -2\ng 18 4 -3\nh 22 8 -1\n"},
        dump_case{"big-endian by meta and by suffix against meta",
                  with(meta_be, "seq:\n  - {id: a, type: u2}\n  - {id: b, type: u2le}\n  - {id: c, type: s4be}\n"),
                  bytes({0x01, 0x02, 0x01, 0x02, 0xff, 0xff, 0xff, 0xfe}),
                  "a 0 2 258\nb 2 2 513\nc 4 4 -2\n"},
        dump_case{"floats, shortest text",
                  with(meta_le, "seq:\n  - {id: a, type: f4}\n  - {id: b, type: f8be}\n"),
                  bytes({0x00, 0x00, 0xc0, 0x3f, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a}),
                  "a 0 4 1.5\nb 4 8 0.1\n"},
        dump_case{"bit fields big-endian across bytes, then a byte realigned",
                  with(meta_be, "seq:\n  - {id: a, type: b3}\n  - {id: b, type: b7}\n  - {id: c, type: b1}\n"
                                "  - {id: d, type: u1}\n"),
                  bytes({0b10110011, 0b01100000, 0x07}),
                  "a 0 3b 5\nb 0.3 7b 77\nc 1.2 1b true\nd 2 1 7\n"},
        dump_case{"bit fields little-endian",
                  "meta:\n  id: t\n  bit-endian: le\nseq:\n  - {id: a, type: b3}\n  - {id: b, type: b7}\n",
                  bytes({0b10110011, 0b00000010}),
                  "a 0 3b 3\nb 0.3 7b 86\n"},
        dump_case{"a u1 needs no endian; a u2 with none is an error at its offset",
                  "meta:\n  id: t\nseq:\n  - {id: a, type: u1}\n  - {id: b, type: u2}\n",
                  bytes({1, 2, 3}),
                  "a 0 1 1\n! 1 - !error no endian given (meta/endian) (in b)\n", false}));

// Sizes count the bytes consumed, not those shown: "xy" takes 3 with its zero, and the padded "z"
// takes 4. With consume: false the semicolon stays in the stream, so the next u1 reads it as 59.
// The explicit length 16 keeps the zeros inside the literal. In the encoding case 3b 04 is one
// UTF-16 letter, while 3d d8 is half a surrogate pair and becomes U+FFFD; c3 28 is a broken UTF-8
// sequence, so c3 is replaced and the bracket after it survives. The last row shows 32 of its 33
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Text, DumpTable,
    ::testing::Values(
        dump_case{"str of a size, strz, terminator kept, pad-right",
                  with(meta_le,
                       "  encoding: UTF-8\nseq:\n  - {id: a, type: str, size: 3}\n  - {id: b, type: strz}\n"
                       "  - {id: c, type: str, terminator: 0x2c, include: true}\n"
                       "  - {id: d, type: str, size: 4, pad-right: 0x20}\n"
                       "  - {id: e, size: 4, terminator: 0}\n"),
                  std::string("abcxy\0q,z   \x01\x00\x02\x03", 16),
                  "a 0 3 \"abc\"\nb 3 3 \"xy\"\nc 6 2 \"q,\"\nd 8 4 \"z\"\ne 12 4 hex:01\n"},
        dump_case{"terminator not consumed, and one missing at the end without eos-error",
                  with(meta_le, "seq:\n  - {id: a, terminator: 0x3b, consume: false}\n  - {id: b, type: u1}\n"
                                "  - {id: c, terminator: 0, eos-error: false}\n"),
                  "ab;cd", "a 0 2 hex:6162\nb 2 1 59\nc 3 2 hex:6364\n"},
        dump_case{"control characters, quotes, UTF-16 and Latin-1, as JSON",
                  with(meta_le, "seq:\n  - {id: a, type: str, size: 5, encoding: UTF-8}\n"
                                "  - {id: b, type: str, size: 4, encoding: UTF-16LE}\n"
                                "  - {id: c, type: str, size: 2, encoding: ISO-8859-1}\n"
                                "  - {id: d, type: str, size: 2, encoding: UTF-8}\n"),
                  std::string("\"\\\n\x1b\x7f") + bytes({0x3b, 0x04, 0x3d, 0xd8}) + bytes({0xe9, 0x9b}) +
                      bytes({0xc3, 0x28}),
                  "a 0 5 \"\\\"\\\\\\n\\u001b\\u007f\"\nb 5 4 \"\xd0\xbb\xef\xbf\xbd\"\nc 9 2 \"\xc3\xa9\\u009b\"\n"
                  "d 11 2 \"\xef\xbf\xbd(\"\n"},
        dump_case{"bytes past 32 shown with ...",
                  with(meta_le, "seq:\n  - {id: a, size: 33}\n"), std::string(33, '\x11'),
                  "a 0 33 hex:" + std::string(64, '1') + "...\n"}));

// Several rows pin where reading goes on. A sized body advances by its size, so `last` sits at 3
// although `small` read one byte of two. A switch that takes no case, without a size, advances by
// nothing. A pos inside a substream counts from that substream's start: blob begins at 1, so pos 2
// is file offset 3, value 12. The element that satisfies repeat-until belongs to the array, hence
// b has 2 elements, 5 and 0. In the endian switch the bytes MM pick be, so 01 02 reads as 258
// rather than 513.
INSTANTIATE_TEST_SUITE_P(
    Structure, DumpTable,
    ::testing::Values(
        dump_case{"repeat expr, eos and until with _",
                  with(meta_le, "seq:\n  - {id: n, type: u1}\n  - {id: a, type: u1, repeat: expr, repeat-expr: n}\n"
                                "  - {id: b, type: u1, repeat: until, repeat-until: _ == 0}\n"
                                "  - {id: c, type: u2, repeat: eos}\n"),
                  bytes({2, 7, 8, 5, 0, 1, 0, 2, 0}),
                  "n 0 1 2\na 1 2 [2]\na[0] 1 1 7\na[1] 2 1 8\nb 3 2 [2]\nb[0] 3 1 5\nb[1] 4 1 0\n"
                  "c 5 4 [2]\nc[0] 5 2 1\nc[1] 7 2 2\n"},
        dump_case{"if, enum, switch-on with a default, sized substream",
                  with(meta_le,
                       "seq:\n  - {id: k, type: u1, enum: kind}\n  - {id: skip, type: u1, if: k == kind::big}\n"
                       "  - id: body\n    size: 2\n    type:\n      switch-on: k\n      cases:\n"
                       "        kind::small: small\n        _: other\n  - {id: last, type: u1}\n"
                       "types:\n  small:\n    seq:\n      - {id: x, type: u1}\n  other:\n    seq:\n"
                       "      - {id: y, type: u2}\nenums:\n  kind:\n    1: small\n    2: big\n"),
                  bytes({1, 9, 8, 3}),
                  "k 0 1 1(small)\nskip - - null\nbody 1 2 {small}\nbody.x 1 1 9\nlast 3 1 3\n"},
        dump_case{"a switch no case takes, with no size: nothing read; to-string read past",
                  with(meta_le,
                       "seq:\n  - {id: k, type: u1}\n  - id: body\n    type:\n      switch-on: k\n"
                       "      cases:\n        1: u2\n  - {id: last, type: u1}\n"
                       "types:\n  shown:\n    seq:\n      - {id: x, type: u1}\n    to-string: x.to_s\n"),
                  bytes({5, 7}),
                  "k 0 1 5\nbody 1 0 null\nlast 1 1 7\n"},
        dump_case{"a type's arguments written as a block of lines",
                  with(meta_le,
                       "seq:\n  - id: a\n    type: |\n      pair(\n        2\n      )\n"
                       "types:\n  pair:\n    params:\n      - {id: n, type: u1}\n    seq:\n"
                       "      - {id: x, size: n}\n"),
                  bytes({1, 2}),
                  "a 0 2 {pair}\na.x 0 2 hex:0102\n"},
        dump_case{"instances at pos, over another io, and values, after the seq",
                  with(meta_le,
                       "seq:\n  - {id: off, type: u1}\n  - {id: blob, size: 3, type: holder}\n"
                       "instances:\n  at:\n    pos: off\n    type: u1\n  twice:\n    value: off * 2\n"
                       "types:\n  holder:\n    seq:\n      - {id: h, type: u1}\n    instances:\n"
                       "      inside:\n        io: _io\n        pos: 2\n        type: u1\n"),
                  bytes({5, 0xa, 0xb, 0xc, 0xd, 0x63}),
                  "off 0 1 5\nblob 1 3 {holder}\nblob.h 1 1 10\nblob.inside 3 1 12\nat 5 1 99\ntwice - - 10\n"},
        dump_case{"params and _parent, _root, _index",
                  with(meta_le,
                       "seq:\n  - {id: n, type: u1}\n  - {id: e, type: item(n + 1), repeat: expr, repeat-expr: 2}\n"
                       "types:\n  item:\n    params:\n      - {id: w, type: u1}\n    seq:\n"
                       "      - {id: v, size: w}\n    instances:\n      i:\n        value: _parent.n + _root.n\n"),
                  bytes({1, 0xaa, 0xbb, 0xcc, 0xdd}),
                  "n 0 1 1\ne 1 4 [2]\ne[0] 1 2 {item}\ne[0].v 1 2 hex:aabb\ne[0].i - - 2\n"
                  "e[1] 3 2 {item}\ne[1].v 3 2 hex:ccdd\ne[1].i - - 2\n"},
        dump_case{"a type of bit fields ends inside a byte: its span in bits, and bits after it go on there",
                  with(meta_be, "seq:\n  - {id: h, type: half}\n  - {id: rest, type: b4}\n  - {id: z, type: u1}\n"
                                "types:\n  half:\n    seq:\n      - {id: a, type: b4}\n      - {id: b, type: b8}\n"),
                  bytes({0xab, 0xcd, 0x07}),
                  "h 0 12b {half}\nh.a 0 4b 10\nh.b 0.4 8b 188\nrest 1.4 4b 13\nz 2 1 7\n"},
        dump_case{"an array a value makes: its elements as values",
                  with(meta_le, "seq:\n  - {id: a, type: u1}\ninstances:\n  list:\n    value: '[a * 1000, 2, 3]'\n"),
                  bytes({2}), "a 0 1 2\nlist - - [3]\nlist[0] - - 2000\nlist[1] - - 2\nlist[2] - - 3\n"},
        dump_case{"sizeof, _sizeof and endian switch-on",
                  "meta:\n  id: t\nseq:\n  - {id: m, size: 2}\n  - {id: h, type: hdr}\n"
                  "instances:\n  s:\n    value: sizeof<hdr>\n  z:\n    value: h._sizeof\n"
                  "types:\n  hdr:\n    meta:\n      endian:\n        switch-on: _root.m\n        cases:\n"
                  "          '[0x49, 0x49]': le\n          '[0x4d, 0x4d]': be\n    seq:\n      - {id: v, type: u2}\n",
                  "MM" + bytes({1, 2}), "m 0 2 hex:4d4d\nh 2 2 {hdr}\nh.v 2 2 258\ns - - 2\nz - - 2\n"}));

// Fields read before a failure keep their lines, but a struct or array that did not end gets none
// of its own: s.x appears without s. The field named is the one that really failed, so `via`
// reports `tail`. A u8 size of 2^64 - 1 must be compared as unsigned, or it would look like -1 and
// give the wrong message. A failing `if` has no offset, shown as a dash. The last two rows are not
// failures: an unknown encoding, process or type gives a note, and the given size still places the
// next field, so c is read at 3.
INSTANTIATE_TEST_SUITE_P(
    Failures, DumpTable,
    ::testing::Values(
        dump_case{"contents that do not match: the fields before kept",
                  with(meta_le, "seq:\n  - {id: a, type: u1}\n  - {id: magic, contents: GIF}\n  - {id: b, type: u1}\n"),
                  "\x01GIX!", "a 0 1 1\n! 1 - !error contents: expected hex:474946, got hex:474958 (in magic)\n",
                  false},
        dump_case{"valid eq, min and max, any-of, in-enum",
                  with(meta_le, "seq:\n  - {id: a, type: u1, valid: 1}\n  - {id: b, type: u1, valid: {min: 2, max: 4}}\n"
                                "  - {id: c, type: u1, valid: {any-of: [7, 9]}}\n"
                                "  - {id: d, type: u1, enum: e, valid: {in-enum: true}}\n"
                                "enums:\n  e:\n    1: one\n"),
                  bytes({1, 3, 9, 2}),
                  "a 0 1 1\nb 1 1 3\nc 2 1 9\n! 3 - !error valid: not a value of enum e, got 2 (in d)\n",
                  false},
        dump_case{"the end of the stream inside a nested struct",
                  with(meta_le, "seq:\n  - {id: s, type: pair}\ntypes:\n  pair:\n    seq:\n"
                                "      - {id: x, type: u2}\n      - {id: y, type: u4}\n"),
                  bytes({1, 0, 2}),
                  "s.x 0 2 1\n! 2 - !error end of stream: 4 bytes wanted at 2, 1 left (in s.y)\n",
                  false},
        dump_case{"an array cut short in its second element: no line for it or the element",
                  with(meta_le, "seq:\n  - {id: s, type: pair, repeat: eos}\ntypes:\n  pair:\n    seq:\n"
                                "      - {id: n, type: u1}\n      - {id: d, size: n}\n"),
                  bytes({1, 7, 3, 8}),
                  "s[0] 0 2 {pair}\ns[0].n 0 1 1\ns[0].d 1 1 hex:07\ns[1].n 2 1 3\n"
                  "! 3 - !error end of stream: 3 bytes wanted at 3, 1 left (in s[1].d)\n",
                  false},
        dump_case{"a value that fails where the positioned instance it reads fails: that one named",
                  with(meta_le, "seq:\n  - {id: at, type: u1}\ninstances:\n  via:\n    value: tail + 1\n"
                                "  tail:\n    pos: at\n    type: u4\n"),
                  bytes({1, 2, 3}),
                  "at 0 1 1\n! 1 - !error end of stream: 4 bytes wanted at 1, 2 left (in tail)\n", false},
        dump_case{"a size past its stream",
                  with(meta_le, "seq:\n  - {id: n, type: u1}\n  - {id: body, size: n, type: pair}\ntypes:\n"
                                "  pair:\n    seq:\n      - {id: x, type: u1}\n"),
                  bytes({9, 1}), "n 0 1 9\n! 1 - !error end of stream: 9 bytes wanted at 1, 1 left (in body)\n",
                  false},
        dump_case{"a negative size",
                  with(meta_le, "seq:\n  - {id: n, type: s1}\n  - {id: b, size: n}\n"), bytes({0xfe, 1, 2}),
                  "n 0 1 -2\n! 1 - !error negative size -2 (in b)\n", false},
        dump_case{"a u8 size past 2^63 is past the stream's end, not negative",
                  with(meta_le, "seq:\n  - {id: n, type: u8}\n  - {id: b, size: n}\n"),
                  std::string(8, '\xff') + "\x01",
                  "n 0 8 18446744073709551615\n! 8 - !error end of stream: 18446744073709551615 bytes wanted "
                  "at 8, 1 left (in b)\n", false},
        dump_case{"a size whose arithmetic overflows",
                  with(meta_le, "seq:\n  - {id: n, type: s8}\n  - {id: b, size: n * 4}\n"),
                  std::string(7, '\xff') + "\x7f\x01",
                  "n 0 8 9223372036854775807\n! 8 - !error integer overflow (in b)\n", false},
        dump_case{"an index out of range in an expression",
                  with(meta_le, "seq:\n  - {id: a, type: u1, repeat: expr, repeat-expr: 2}\n"
                                "  - {id: b, type: u1, if: 'a[5] == 1'}\n"),
                  bytes({1, 2}), "a 0 2 [2]\na[0] 0 1 1\na[1] 1 1 2\n! - - !error index 5 out of range of a (in b)\n",
                  false},
        dump_case{"a stream of 0 bytes: an empty repeat, then a positioned read past the end",
                  with(meta_le, "seq:\n  - {id: items, type: u2, repeat: eos}\ninstances:\n  first:\n"
                                "    pos: 0\n    type: u1\n"),
                  "", "items 0 0 [0]\n! 0 - !error end of stream: 1 bytes wanted at 0, 0 left (in first)\n", false},
        dump_case{"a template's control bytes in a note are written as escapes",
                  "meta:\n  id: t\nseq:\n  - {id: s, type: str, size: 2, encoding: \"X\\e\\x1fY\"}\n", "ab",
                  "s 0 2 !unsupported encoding X\\x1b\\x1fY\n"},
        dump_case{"constructs it does not know: raw bytes with a note",
                  with(meta_le, "seq:\n  - {id: a, size: 2, process: my_codec(3)}\n  - {id: b, size: 1, type: nowhere}\n"
                                "  - {id: c, type: u1}\n"),
                  bytes({1, 2, 3, 4}),
                  "a 0 2 !unsupported process my_codec(3)\nb 2 1 !unsupported type nowhere\nc 3 1 4\n"}));

// The wording of the message is left open; what is fixed is that n keeps its line, that the error
// stands at offset 1 where b would begin, and that b is named.
TEST(Interpreter, DivisionByZeroStopsAtTheField) {
  const dumped d = dump_of(with(meta_le, "seq:\n  - {id: n, type: u1}\n  - {id: b, size: 4 / n}\n"), bytes({0, 1}));
  EXPECT_FALSE(d.whole);
  EXPECT_TRUE(d.lines.starts_with("n 0 1 0\n! 1 - !error ")) << d.lines;
  EXPECT_NE(d.lines.find("(in b)"), std::string::npos) << d.lines;
}

// Covers each process in one template, with the results placed by file offset. A process yields a
// new stream, so z itself has a place in the file while the field z.s inside it shows a dash.
TEST(Interpreter, ProcessesUndoZlibXorAndRotation) {
  const std::string plain = "hello, hello, hello";
  std::string packed(compressBound(plain.size()), '\0');
  // In and out: compress takes the room available here and leaves the length it wrote, to which
  // the buffer is then cut.
  uLongf n = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  packed.resize(n);
  const std::string ksy = with(meta_le,
                               "seq:\n  - {id: n, type: u1}\n  - {id: z, size: n, process: zlib, type: inner}\n"
                               "  - {id: x, size: 2, process: xor(0x0f)}\n  - {id: k, size: 2, process: 'xor([1, 2])'}\n"
                               "  - {id: r, size: 1, process: rol(1)}\n  - {id: q, size: 1, process: ror(1)}\n"
                               "types:\n  inner:\n    seq:\n      - {id: s, type: str, size-eos: true, encoding: ASCII}\n");
  // The first byte is the packed length, so the packed text must stay under 256 bytes. The six
  // after it undo to: 0e f0 xor 0f = 01 ff; 03 03 xor the repeating key 1, 2 = 02 01; 81 rotated
  // left by one = 03; 03 rotated right by one = 81.
  const std::string data = static_cast<char>(n) + packed + bytes({0x0e, 0xf0, 0x03, 0x03, 0x81, 0x03});
  const dumped d = dump_of(ksy, data);
  EXPECT_EQ(d.lines, "n 0 1 " + std::to_string(n) + "\nz 1 " + std::to_string(n) +
                         " {inner}\nz.s - 19 \"hello, hello, hello\"\nx " + std::to_string(n + 1) +
                         " 2 hex:01ff\nk " + std::to_string(n + 3) + " 2 hex:0201\nr " + std::to_string(n + 5) +
                         " 1 hex:03\nq " + std::to_string(n + 6) + " 1 hex:81\n");
  // A length of 4 and four letters that are no zlib stream. The failure stands at z's own offset,
  // 1, and only the start of the message is compared, as the rest is the decompressor's.
  const dumped broken = dump_of(ksy, std::string("\x04xxxx", 5));
  EXPECT_FALSE(broken.whole);
  EXPECT_TRUE(broken.lines.starts_with("n 0 1 4\n! 1 - !error zlib: ")) << broken.lines;
}

// Counts what is read, so that a test can say what was not.
class counting_source : public byte_source {
 public:
  explicit counting_source(int64_t size) : size_(size) {}
  int64_t size() const override { return size_; }
  // Makes each byte from its offset, so a file of 80 MB costs no memory and a test can work out
  // what any position must hold. The count is of bytes requested, and bytes asked for twice count
  // twice.
  bool read(int64_t offset, uint8_t* out, int64_t count) override {
    bytes_read += count;
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((offset + i) * 7);
    return true;
  }
  int64_t bytes_read = 0;

 private:
  int64_t size_;
};

// Elements of rec are 2 + 6 = 8 bytes whatever they hold, so the place of any one is a
// multiplication. The test asks for one near the end of ten million and then checks how little was
// read.
TEST(Interpreter, FixedElementsAreReachedWithoutReadingThoseBefore) {
  load_result t = load_template_text("/x/t.ksy", with(meta_le, "seq:\n  - {id: head, type: u4}\n"
                                                                 "  - {id: recs, type: rec, repeat: eos}\n"
                                                                 "  - {id: tail, type: u1, repeat: expr, repeat-expr: 3}\n"
                                                                 "types:\n  rec:\n    seq:\n      - {id: a, type: u2}\n"
                                                                 "      - {id: b, size: 6}\n"));
  ASSERT_TRUE(t.loaded) << t.error;
  std::shared_ptr<const ksy_template> tpl = std::move(t.loaded);
  // 4 bytes of head and exactly ten million records: 80,000,004 bytes, with nothing over for the
  // tail.
  auto src = std::make_shared<counting_source>(4 + 8 * 10'000'000LL);
  auto root = parse(tpl, std::make_shared<stream>(src, 0, src->size(), 0));
  const field_node recs = field_at(*root, 1, "");
  ASSERT_EQ(recs.val.k, value::kind::array);
  // With repeat: eos the count follows from the room left, 80,000,000 / 8, with no element read.
  EXPECT_EQ(recs.val.items->size().integer, 10'000'000);
  EXPECT_EQ(recs.bit_offset, 32);
  // In bits: 8 bytes a record, 8 bits a byte, ten million records.
  EXPECT_EQ(recs.bit_size, 8 * 8 * 10'000'000LL);
  const field_node k = element_at(*recs.val.items, 9'999'998, "recs");
  ASSERT_EQ(k.val.k, value::kind::structure);
  const field_node a = field_at(*k.val.object, 0, k.path);
  EXPECT_EQ(a.path, "recs[9999998].a");
  EXPECT_EQ(a.bit_offset, (4 + 8 * 9'999'998LL) * 8);
  // 79,999,988. Times 7 its low byte is 0xac and that of the next offset 0xb3, so the
  // little-endian u2 is 0xb3ac, 45,996.
  const int64_t at = 4 + 8 * 9'999'998LL;
  EXPECT_EQ(a.val.integer, ((at * 7) & 0xff) | (((at + 1) * 7) & 0xff) << 8);
  // What follows the array was placed without reading it.
  EXPECT_LT(src->bytes_read, 1 << 20);
  // Nothing is left for the tail: its elements fail, at the file's end.
  const field_node tail = field_at(*root, 2, "");
  // The array itself is good, since repeat-expr gives its count of 3 without reading. The failure
  // belongs to an element and shows only when that element is asked for.
  ASSERT_EQ(tail.val.k, value::kind::array);
  EXPECT_EQ(tail.val.items->size().integer, 3);
  const field_node t0 = element_at(*tail.val.items, 0, "tail");
  EXPECT_EQ(t0.val.text, "end of stream: 1 bytes wanted at " + std::to_string(src->size()) + ", 0 left");
}

// Bytes that count what is read of them.
class counted_bytes : public byte_source {
 public:
  explicit counted_bytes(std::string b) : b_(std::move(b)) {}
  int64_t size() const override { return static_cast<int64_t>(b_.size()); }
  // Takes ranges that lie within size() only; the copy does not cut them short at the end as a
  // file read might.
  bool read(int64_t offset, uint8_t* out, int64_t count) override {
    bytes_read += count;
    std::copy_n(b_.begin() + offset, count, out);
    return true;
  }
  int64_t bytes_read = 0;

 private:
  std::string b_;
};

// 10,000 chunks of 1 to 7 bytes (a length, then that many bytes of the
// chunk's number), then a tail byte.
struct varying {
  // Shared set-up for the tests of elements whose size depends on their content, where the place
  // of one is known only by reading those before it. The default limits read the array whole as
  // soon as it is reached; a caller passes lazy limits to change that.
  std::shared_ptr<const ksy_template> tpl;
  std::shared_ptr<counted_bytes> src;
  // The byte offset of every chunk, noted before the chunk is appended. Lengths cycle through 0 to
  // 6, so seven chunks take 28 bytes: chunk 100 starts at 14 * 28 + 3 = 395 and chunk 101 at 398.
  std::vector<int64_t> starts;
  std::shared_ptr<ksy_struct> root;
  explicit varying(parse_limits limits = {}) {
    load_result t = load_template_text(
        "/x/t.ksy", with(meta_le, "seq:\n  - {id: cs, type: c, repeat: expr, repeat-expr: 10000}\n"
                                  "  - {id: tail, type: u1}\ninstances:\n  size:\n    value: cs._sizeof\n"
                                  "types:\n  c:\n    seq:\n"
                                  "      - {id: len, type: u1}\n      - {id: data, size: len}\n"));
    // A constructor cannot use the ASSERT macros, which return from the function they stand in, so
    // this is an EXPECT.
    EXPECT_TRUE(t.loaded) << t.error;
    tpl = std::move(t.loaded);
    std::string b;
    for (int i = 0; i < 10000; ++i) {
      starts.push_back(static_cast<int64_t>(b.size()));
      b += static_cast<char>(i % 7);
      // The cast keeps the low byte of the chunk's number: chunk 5000 holds two bytes of 0x88.
      b += std::string(static_cast<size_t>(i % 7), static_cast<char>(i));
    }
    // The tail follows 39,994 bytes of chunks. Its value checks that the array's end was found to
    // the byte, as one byte too early would give the last chunk's data.
    b += '\x5a';
    src = std::make_shared<counted_bytes>(b);
    root = parse(tpl, std::make_shared<stream>(src, 0, src->size(), 0), std::move(limits));
  }
  // Element i as read, checked against what was written.
  void expect_chunk(ksy_array& cs, int i) {
    const field_node c = element_at(cs, i, "cs");
    ASSERT_EQ(c.val.k, value::kind::structure) << i;
    EXPECT_EQ(c.bit_offset, starts[static_cast<size_t>(i)] * 8) << i;
    EXPECT_EQ(field_at(*c.val.object, 0, c.path).val.integer, i % 7) << i;
    EXPECT_EQ(field_at(*c.val.object, 1, c.path).val.text,
              std::string(static_cast<size_t>(i % 7), static_cast<char>(i)))
        << i;
  }
};

// The array is read whole on first contact, but its elements are not all kept. The counts show
// what asking for an old one costs, so the calls must stay in this order.
TEST(Interpreter, VaryingElementsAreReadAgainFromTheMarkBeforeThem) {
  varying v;
  const field_node cs = field_at(*v.root, 0, "");
  ASSERT_EQ(cs.val.k, value::kind::array);
  EXPECT_EQ(cs.val.items->size().integer, 10000);
  const field_node tail = field_at(*v.root, 1, "");
  EXPECT_EQ(tail.bit_offset, (v.src->size() - 1) * 8);
  EXPECT_EQ(tail.val.integer, 0x5a);
  EXPECT_EQ(cs.bit_size, (v.src->size() - 1) * 8);
  // Far from the last read: from the mark before it, 64 elements at most.
  int64_t before = v.src->bytes_read;
  // At most 64 chunks of at most 7 bytes, 448 bytes, may be read for this. The lower bound matters
  // too: chunk 5000 is only 3 bytes long, so more than 7 proves that it was reached through its
  // neighbours and not found still in memory.
  v.expect_chunk(*cs.val.items, 5000);
  EXPECT_LE(v.src->bytes_read - before, 64 * 7);
  EXPECT_GT(v.src->bytes_read - before, 7);
  // Those just read again are kept; the next goes on from the last.
  before = v.src->bytes_read;
  // Five elements back lies within the run just read again, so it must cost no byte at all.
  v.expect_chunk(*cs.val.items, 4995);
  EXPECT_EQ(v.src->bytes_read, before);
  // One past the last read: only the new chunk itself, 4 bytes long, may be read.
  v.expect_chunk(*cs.val.items, 5001);
  EXPECT_LE(v.src->bytes_read - before, 7);
  // The first and last elements and both sides of a 64-element step, then a jump back to near the
  // start. Index 10000 is one past the end and gives a failed node.
  for (const int i : {0, 63, 64, 9999, 1}) v.expect_chunk(*cs.val.items, i);
  EXPECT_TRUE(element_at(*cs.val.items, 10000, "cs").failed());
}

// With lazy arrays the end of cs is unknown until something needs it. The test moves from one
// element to a budgeted read, and then to a size and a following field that force the rest.
TEST(Interpreter, ForThePaneAVaryingArrayIsReadOnlyAsFarAsAskedAndPlacedWhenNeeded) {
  parse_limits lazy;
  lazy.lazy_arrays = true;
  varying v(lazy);
  const field_node cs = field_at(*v.root, 0, "");
  ASSERT_EQ(cs.val.k, value::kind::array);
  // No size can be given while the end is unread; -1 says so.
  EXPECT_EQ(cs.bit_size, -1);
  ksy_array& items = *cs.val.items;
  // Meeting the array has read its first element and no more.
  EXPECT_EQ(extent_of(items).known, 1);
  EXPECT_FALSE(extent_of(items).whole);
  v.expect_chunk(items, 100);
  EXPECT_EQ(extent_of(items).known, 101);
  // The reading stands where the next chunk starts, byte 398.
  EXPECT_EQ(extent_of(items).reached, v.starts[101]);
  // The budget stops it and not the target: 101 known plus 1000 more. At 7 bytes a chunk at the
  // very most, the count of bytes read stays below 7707.
  EXPECT_EQ(read_on(items, INT64_MAX, 1000).known, 1101);
  EXPECT_LT(v.src->bytes_read, 1101 * 7);
  // Its size is asked for: it is read to its end for it.
  EXPECT_EQ(field_at(*v.root, 2, "").val.integer, v.src->size() - 1);
  EXPECT_TRUE(extent_of(items).whole);
  // What follows the array is placed once it is asked for: the array read
  // to its end for it.
  const field_node tail = field_at(*v.root, 1, "");
  EXPECT_EQ(tail.bit_offset, (v.src->size() - 1) * 8);
  EXPECT_TRUE(extent_of(items).whole);
  EXPECT_EQ(extent_of(items).known, 10000);
  // Asked for again, the same field now has its size: a node is a snapshot, and the `cs` taken
  // above still holds -1.
  EXPECT_EQ(field_at(*v.root, 0, "").bit_size, (v.src->size() - 1) * 8);
  v.expect_chunk(items, 9999);
  // The elements' expressions see the stream where each element is, as
  // when the array is read whole at once.
  const std::string until = with(meta_le,
                                 "seq:\n  - {id: xs, type: u1, repeat: until, repeat-until: _io.pos >= 20}\n"
                                 "  - {id: after, type: u1}\n");
  const dumped whole = dump_of(until, std::string(30, '\x01'));
  EXPECT_NE(whole.lines.find("xs 0 20 [20]\n"), std::string::npos) << whole.lines;
  EXPECT_NE(whole.lines.find("after 20 1 1\n"), std::string::npos) << whole.lines;
  const dumped read_lazily = dump_of(until, std::string(30, '\x01'), lazy);
  // Compared from the last element on, leaving out the array's own line, where the lazy dump may
  // not have had a size to show.
  EXPECT_NE(read_lazily.lines.find("xs[19] 19 1 1\nafter 20 1 1\n"), std::string::npos) << read_lazily.lines;
}

// Each template here would run on for ever or far too deep. The inputs are made long enough that
// the limit in question is met before the end of the stream, which would otherwise give a
// different error.
TEST(Interpreter, BudgetsStopTemplatesThatNeverEndAndNameTheField) {
  parse_limits few;
  few.max_fields = 1000;
  // 5000 zeros against a limit of 1000 fields, with a condition that never holds.
  const dumped until = dump_of(with(meta_le, "seq:\n  - {id: spin, type: u1, repeat: until, repeat-until: false}\n"),
                               std::string(5000, '\0'), few);
  EXPECT_FALSE(until.whole);
  EXPECT_NE(until.lines.find("!error more than 1000 fields read (at spin)"), std::string::npos);
  // An empty type leaves the stream where it was, so repeating it could never reach an end. It is
  // stopped at element 0 under the default limits, long before any count of fields would do it.
  const dumped nothing = dump_of(with(meta_le, "seq:\n  - {id: e, type: empty, repeat: until, repeat-until: false}\n"
                                               "types:\n  empty: {}\n"),
                                 "x");
  EXPECT_NE(nothing.lines.find("element 0 of e reads nothing"), std::string::npos) << nothing.lines;
  // a needs b and b needs a. The instance being worked out is met again, and the error names it.
  const dumped loop = dump_of(with(meta_le, "instances:\n  a:\n    value: b + 1\n  b:\n    value: a + 1\n"), "");
  EXPECT_FALSE(loop.whole);
  EXPECT_NE(loop.lines.find("instance a needs itself"), std::string::npos) << loop.lines;
  // Each node takes one byte, so 500 bytes would allow far more than the 96 levels of the default
  // max_depth.
  const dumped deep = dump_of(with(meta_le, "seq:\n  - {id: r, type: node}\ntypes:\n  node:\n    seq:\n"
                                            "      - {id: v, type: u1}\n      - {id: next, type: node}\n"),
                              std::string(500, '\1'));
  EXPECT_FALSE(deep.whole);
  EXPECT_NE(deep.lines.find("structs nested more than 96 deep (at next)"), std::string::npos);
  uint64_t now = 0;
  parse_limits timed;
  // Time moves only when the clock is called, 100 ms a call, so the result does not hang on the
  // speed of the machine. It holds `now` by reference, which must outlive the limits.
  timed.clock = [&now] { return now += 100; };
  timed.max_ms = 1000;
  const dumped slow = dump_of(with(meta_le, "seq:\n  - {id: many, type: u1, repeat: until, repeat-until: false}\n"),
                              std::string(100000, '\0'), timed);
  EXPECT_NE(slow.lines.find("more than 1 s spent reading (at many)"), std::string::npos);
}

}  // namespace
}  // namespace morva::ksy
