meta:
  id: dump_rules
  endian: le
doc: |
  Not a format: a fixture that reaches each rule of the field dump (bit
  fields of both bit orders, processed streams, floats, text escapes, long
  bytes, enums the template does not name, fields not read, value and
  positioned instances, substreams), for ksc_fields.js and Morva alike.
seq:
  - id: magic
    contents: RULE
  - id: be_bits
    type: be_bits
  - id: le_bits
    type: le_bits
  - id: small
    type: s1
  - id: big
    type: u8
  - id: negative
    type: s8
  - id: half
    type: f4
  - id: tenth
    type: f8be
  - id: text
    type: strz
    encoding: UTF-8
  - id: long_bytes
    size: 40
  - id: kind
    type: u1
    enum: kind
  - id: unnamed_kind
    type: u1
    enum: kind
  - id: kinds
    type: u1
    enum: kind
    repeat: expr
    repeat-expr: 2
  - id: absent
    type: u4
    if: kind == kind::other
  - id: len_packed
    type: u1
  - id: packed
    size: len_packed
    process: xor(0x5a)
    type: pair
  - id: len_deflated
    type: u1
  - id: deflated
    size: len_deflated
    process: zlib
    type: pair
  - id: framed
    size: 6
    type: framed
  - id: items
    type: u1
    repeat: until
    repeat-until: _ == 0
  - id: nibbles
    type: nibbles
  - id: huge
    type: f8
  - id: ofs_far
    type: u1
instances:
  byte_literal:
    value: '[1, 2, 3]'
  numbers:
    value: '[1000, 2000, 3]'
  twice_small:
    value: small * 2
  kind_value:
    value: 1
    enum: kind
  far:
    pos: ofs_far
    type: pair
  kind_again:
    pos: 93
    type: u1
    enum: kind
types:
  be_bits:
    seq:
      - id: flag
        type: b1
      - id: three
        type: b3
      - id: seven
        type: b7
      - id: rest
        type: b5
  le_bits:
    meta:
      bit-endian: le
    seq:
      - id: low
        type: b4
      - id: high
        type: b12
  nibbles:
    seq:
      - id: high
        type: b4
      - id: middle
        type: b8
  pair:
    seq:
      - id: a
        type: u2
      - id: b
        type: u2
  framed:
    seq:
      - id: skip
        type: u1
      - id: inner
        size: 4
        type: pair
    instances:
      at_root:
        io: _root._io
        pos: 0
        size: 4
        type: str
        encoding: ASCII
      in_frame:
        pos: 1
        type: u1
enums:
  kind:
    1: one
    2: two
    9: other
