meta:
  id: gzip
  title: gzip compressed file
  file-extension: [gz, tgz]
  endian: le
doc: |
  A gzip member (RFC 1952): the ten-byte header, the optional fields its
  flags name, the deflate stream, then the CRC-32 and length (modulo
  2^32) of the uncompressed data.
seq:
  - id: magic
    contents: [0x1f, 0x8b]
  - id: compression_method
    type: u1
    enum: compression_method
  - id: flags
    type: flags
  - id: mod_time
    type: u4
    doc: Seconds since 1970-01-01 UTC; 0 for none.
  - id: extra_flags
    type: u1
  - id: os
    type: u1
    enum: os
  - id: extra
    type: extra_field
    if: flags.has_extra
  - id: name
    type: strz
    encoding: ISO-8859-1
    if: flags.has_name
  - id: comment
    type: strz
    encoding: ISO-8859-1
    if: flags.has_comment
  - id: header_crc16
    type: u2
    if: flags.has_header_crc
  - id: body
    size: _io.size - _io.pos - 8
  - id: crc32
    type: u4
  - id: len_uncompressed
    type: u4
types:
  flags:
    doc: FLG, its bit 0 (FTEXT) last here as bits are read from the top.
    seq:
      - id: reserved
        type: b3
      - id: has_comment
        type: b1
      - id: has_name
        type: b1
      - id: has_extra
        type: b1
      - id: has_header_crc
        type: b1
      - id: is_text
        type: b1
  extra_field:
    seq:
      - id: len_subfields
        type: u2
      - id: subfields
        size: len_subfields
        type: subfields
  subfields:
    seq:
      - id: entries
        type: subfield
        repeat: eos
  subfield:
    seq:
      - id: id
        type: str
        size: 2
        encoding: ISO-8859-1
      - id: len_data
        type: u2
      - id: data
        size: len_data
enums:
  compression_method:
    8: deflate
  os:
    0: fat
    1: amiga
    2: vms
    3: unix
    4: vm_cms
    5: atari_tos
    6: hpfs
    7: macintosh
    8: z_system
    9: cp_m
    10: tops_20
    11: ntfs
    12: qdos
    13: acorn_riscos
    255: unknown
