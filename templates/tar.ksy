meta:
  id: tar
  title: POSIX ustar archive
  file-extension: tar
  encoding: UTF-8
doc: |
  A POSIX ustar archive: 512-byte headers, each followed by its file's
  data padded to a multiple of 512 bytes, up to two blocks of zeros. The
  numbers in a header are octal text. Tar has no magic at its start (the
  "ustar" in each header is at offset 257), so it is picked by extension.
seq:
  - id: entries
    type: entry
    repeat: until
    repeat-until: _.is_end or _io.eof
  - id: padding
    size-eos: true
types:
  entry:
    seq:
      - id: header
        size: 512
        type: header
      - id: data
        size: (header.len_data + 511) / 512 * 512
        if: not is_end
    instances:
      is_end:
        value: header.name.length == 0
  header:
    seq:
      - id: name
        type: strz
        size: 100
      - id: mode
        type: strz
        size: 8
        encoding: ASCII
      - id: uid
        type: strz
        size: 8
        encoding: ASCII
      - id: gid
        type: strz
        size: 8
        encoding: ASCII
      - id: size
        type: strz
        size: 12
        encoding: ASCII
      - id: mtime
        type: strz
        size: 12
        encoding: ASCII
      - id: checksum
        type: strz
        size: 8
        encoding: ASCII
      - id: type_flag
        type: u1
        enum: type_flag
      - id: link_name
        type: strz
        size: 100
      - id: magic
        type: strz
        size: 6
        encoding: ASCII
      - id: version
        type: str
        size: 2
        encoding: ASCII
      - id: user_name
        type: strz
        size: 32
      - id: group_name
        type: strz
        size: 32
      - id: dev_major
        type: strz
        size: 8
        encoding: ASCII
      - id: dev_minor
        type: strz
        size: 8
        encoding: ASCII
      - id: prefix
        type: strz
        size: 155
      - id: pad
        size: 12
    instances:
      len_data:
        value: 'name.length == 0 ? 0 : size.to_i(8)'
      is_ustar:
        value: magic == "ustar"
enums:
  type_flag:
    0x00: regular_old
    0x30: regular
    0x31: hard_link
    0x32: symbolic_link
    0x33: character_device
    0x34: block_device
    0x35: directory
    0x36: fifo
    0x37: contiguous
    0x67: pax_global
    0x78: pax_extended
