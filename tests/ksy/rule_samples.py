"""The samples of tests/ksy/dump_rules.ksy, the fixture that reaches each
rule of the field dump, for make_samples.py: bit fields of both bit orders,
integers past 32 bits, floats, text that JSON escapes, long bytes, enums
and numbers they do not name, a field not read, processed streams, a
substream, a repeat-until, value and positioned instances, an instance
that runs past the end; of tests/ksy/dump_imports.ksy, imports; of
tests/ksy/dump_value_stop.ksy, a value that reads past the end.
"""

import struct
import zlib


def make(samples, expect, hex_value):
    """Adds the samples to `samples` and their facts through `expect`."""
    t = "tests/ksy/dump_rules"
    be = bytes([0b11010110, 0b01110011])  # 1, 101, 0110011, 10011 from the top bit
    le = struct.pack("<H", (0xabc << 4) | 0x7)  # 0x7 in the low four bits
    head = b"RULE" + be + le + struct.pack("<bQq", -5, 2**53 + 2, -1234567890123)
    head += struct.pack("<f", 1.5) + struct.pack(">d", 0.1)
    text = 'say "hi"\\\t\u00e9\u2603'.encode()
    data = head + text + b"\0" + bytes(range(40)) + bytes([2, 7, 9, 1])
    packed_at = len(data) + 1
    packed = bytes(b ^ 0x5a for b in struct.pack("<HH", 0x1234, 0x5678))
    data += bytes([len(packed)]) + packed
    deflated = zlib.compress(struct.pack("<HH", 7, 8))
    deflated_at = len(data) + 1
    data += bytes([len(deflated)]) + deflated
    framed_at = len(data)
    data += b"\x99" + struct.pack("<HH", 300, 400) + b"\x00"
    items_at = len(data)
    data += bytes([3, 4, 0])
    nibbles_at = len(data)
    data += bytes([0xa5, 0xc3]) + struct.pack("<d", 1e21)
    far_at = len(data) + 1
    data += bytes([far_at]) + struct.pack("<HH", 0xbeef, 0xcafe)
    samples["rules.bin"] = data
    kind_at = 53 + 40
    expect("rules.bin", t,
           "be_bits 4 2 {be_bits}",
           "be_bits.flag 4 1b true",
           "be_bits.three 4.1 3b 5",
           "be_bits.seven 4.4 7b 51",
           "be_bits.rest 5.3 5b 19",
           "le_bits.low 6 4b 7",
           "le_bits.high 6.4 12b 2748",
           "small 8 1 -5",
           "big 9 8 9007199254740994",
           "negative 17 8 -1234567890123",
           "half 25 4 1.5",
           "tenth 29 8 0.1",
           'text 37 16 "say \\"hi\\"\\\\\\t\u00e9\u2603"',
           "long_bytes 53 40 " + hex_value(bytes(range(40))),
           "kind %d 1 2(two)" % kind_at,
           "unnamed_kind %d 1 7" % (kind_at + 1),
           "kinds %d 2 [2]" % (kind_at + 2),
           "kinds[0] %d 1 9(other)" % (kind_at + 2),
           "kinds[1] %d 1 1(one)" % (kind_at + 3),
           "absent - - null",
           "packed %d 4 {pair}" % packed_at,
           "packed.a - 2 4660",
           "packed.b - 2 22136",
           "deflated %d %d {pair}" % (deflated_at, len(deflated)),
           "deflated.b - 2 8",
           "framed %d 6 {framed}" % framed_at,
           "framed.inner %d 4 {pair}" % (framed_at + 1),
           "framed.inner.a %d 2 300" % (framed_at + 1),
           'framed.at_root 0 4 "RULE"',
           "framed.in_frame %d 1 44" % (framed_at + 1),
           "items %d 3 [3]" % items_at,
           "items[2] %d 1 0" % (items_at + 2),
           "nibbles %d 12b {nibbles}" % nibbles_at,
           "nibbles.high %d 4b 10" % nibbles_at,
           "nibbles.middle %d.4 8b 92" % nibbles_at,
           "huge %d 8 1e+21" % (nibbles_at + 2),
           "ofs_far %d 1 %d" % (nibbles_at + 10, far_at),
           "byte_literal - - hex:010203",
           "numbers - - [3]",
           "numbers[1] - - 2000",
           "twice_small - - -10",
           "kind_value - - 1(one)",
           "far %d 4 {pair}" % far_at,
           "far.b %d 2 51966" % (far_at + 2),
           "kind_again %d 1 2(two)" % kind_at)
    # An instance that runs past the end: all before it, the part of it
    # read, then where it stopped.
    bad = data[:-5] + bytes([far_at + 1]) + data[-4:]
    samples["rules_far.bin"] = bad
    expect("rules_far.bin", t,
           "twice_small - - -10",
           "far.a %d 2 %d" % (far_at + 1, 0xfebe),
           "! %d - !error end of stream (in far.b)" % (far_at + 3), status=4)

    # Imports (tests/ksy/dump_imports.ksy): a type by an absolute path, an
    # enum from a template beside it.
    samples["imports.bin"] = struct.pack(">HHB", 258, 772, 2)
    expect("imports.bin", "tests/ksy/dump_imports",
           "pair 0 4 {imported_pair}",
           "pair.first 0 2 258",
           "pair.second 2 2 772",
           "kind 4 1 2(two)")

    # A value instance whose read stops in a positioned instance
    # (tests/ksy/dump_value_stop.ksy): the positioned one is named.
    samples["value_stop.bin"] = bytes([1, 0xaa, 0xbb])
    expect("value_stop.bin", "tests/ksy/dump_value_stop",
           "len 0 1 1",
           "! 1 - !error end of stream (in tail)", status=4)
