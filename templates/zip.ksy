meta:
  id: zip
  title: ZIP archive
  file-extension: [zip, jar, docx, xlsx, odt, apk]
  endian: le
  encoding: UTF-8
doc: |
  A ZIP archive (PKWARE APPNOTE.TXT) read from its start: each record is
  "PK", two bytes of kind and the record: local file headers with their
  data, then the central directory's entries, then the end of central
  directory record. Each central entry leads to its local header. A
  first record that is not a local file (an empty archive) does not
  match, and an entry written with a data descriptor whose local header
  gives no sizes (flag bit 3, as streaming writers do) stops the reading
  there: its data's length is known only from the central directory.
seq:
  - id: magic
    contents: [0x50, 0x4b, 0x03, 0x04]
  - id: first_file
    type: local_file
  - id: records
    type: record
    repeat: eos
types:
  record:
    seq:
      - id: magic
        contents: PK
      - id: kind
        type: u2
        enum: record_kind
      - id: body
        type:
          switch-on: kind
          cases:
            record_kind::local_file: local_file
            record_kind::central_dir_entry: central_dir_entry
            record_kind::end_of_central_dir: end_of_central_dir
            record_kind::data_descriptor: data_descriptor
  local_file:
    seq:
      - id: version_needed
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: mod_time
        type: dos_time
      - id: mod_date
        type: dos_date
      - id: crc32
        type: u4
      - id: len_compressed
        type: u4
      - id: len_uncompressed
        type: u4
      - id: len_name
        type: u2
      - id: len_extra
        type: u2
      - id: name
        type: str
        size: len_name
      - id: extra
        size: len_extra
      - id: data
        size: len_compressed
  central_dir_entry:
    seq:
      - id: version_made_by
        type: u2
      - id: version_needed
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: mod_time
        type: dos_time
      - id: mod_date
        type: dos_date
      - id: crc32
        type: u4
      - id: len_compressed
        type: u4
      - id: len_uncompressed
        type: u4
      - id: len_name
        type: u2
      - id: len_extra
        type: u2
      - id: len_comment
        type: u2
      - id: disk_number_start
        type: u2
      - id: internal_attributes
        type: u2
      - id: external_attributes
        type: u4
      - id: ofs_local_header
        type: u4
      - id: name
        type: str
        size: len_name
      - id: extra
        size: len_extra
      - id: comment
        type: str
        size: len_comment
    instances:
      local_header:
        pos: ofs_local_header
        type: record
  end_of_central_dir:
    seq:
      - id: disk_number
        type: u2
      - id: disk_of_central_dir
        type: u2
      - id: num_entries_on_disk
        type: u2
      - id: num_entries
        type: u2
      - id: len_central_dir
        type: u4
      - id: ofs_central_dir
        type: u4
      - id: len_comment
        type: u2
      - id: comment
        type: str
        size: len_comment
  data_descriptor:
    seq:
      - id: crc32
        type: u4
      - id: len_compressed
        type: u4
      - id: len_uncompressed
        type: u4
  dos_time:
    doc: MS-DOS time, a little-endian u2 of hour:5 minute:6 second/2:5.
    seq:
      - id: raw
        type: u2
    instances:
      hour:
        value: raw >> 11
      minute:
        value: (raw >> 5) & 0x3f
      second:
        value: (raw & 0x1f) * 2
  dos_date:
    doc: MS-DOS date, a little-endian u2 of (year-1980):7 month:4 day:5.
    seq:
      - id: raw
        type: u2
    instances:
      year:
        value: 1980 + (raw >> 9)
      month:
        value: (raw >> 5) & 0xf
      day:
        value: raw & 0x1f
enums:
  record_kind:
    0x0201: central_dir_entry
    0x0403: local_file
    0x0605: end_of_central_dir
    0x0807: data_descriptor
  compression:
    0: stored
    8: deflated
    9: deflate64
    12: bzip2
    14: lzma
    93: zstandard
    95: xz
    98: ppmd
