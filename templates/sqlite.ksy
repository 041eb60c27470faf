meta:
  id: sqlite
  title: SQLite 3 database header
  file-extension: [sqlite, sqlite3, db]
  endian: be
doc: |
  The 100-byte header of an SQLite 3 database file (SQLite's file format
  document), and the b-tree page header that follows it on page 1.
seq:
  - id: magic
    contents: ["SQLite format 3", 0]
  - id: page_size_raw
    type: u2
    doc: The page size in bytes; 1 stands for 65536.
  - id: write_version
    type: u1
    enum: format_version
  - id: read_version
    type: u1
    enum: format_version
  - id: len_reserved_space
    type: u1
  - id: max_payload_fraction
    type: u1
    valid: 64
  - id: min_payload_fraction
    type: u1
    valid: 32
  - id: leaf_payload_fraction
    type: u1
    valid: 32
  - id: file_change_counter
    type: u4
  - id: num_pages
    type: u4
  - id: first_freelist_trunk
    type: u4
  - id: num_freelist_pages
    type: u4
  - id: schema_cookie
    type: u4
  - id: schema_format
    type: u4
  - id: default_cache_size
    type: u4
  - id: largest_root_page
    type: u4
  - id: text_encoding
    type: u4
    enum: text_encoding
  - id: user_version
    type: u4
  - id: incremental_vacuum
    type: u4
  - id: application_id
    type: u4
  - id: reserved
    size: 20
  - id: version_valid_for
    type: u4
  - id: sqlite_version
    type: u4
  - id: first_page
    type: btree_page_header
instances:
  page_size:
    value: 'page_size_raw == 1 ? 65536 : page_size_raw'
types:
  btree_page_header:
    seq:
      - id: page_type
        type: u1
        enum: page_type
      - id: first_freeblock
        type: u2
      - id: num_cells
        type: u2
      - id: ofs_cell_content
        type: u2
      - id: num_fragmented_bytes
        type: u1
      - id: right_most_pointer
        type: u4
        if: page_type == page_type::interior_index or page_type == page_type::interior_table
enums:
  format_version:
    1: legacy
    2: wal
  text_encoding:
    1: utf8
    2: utf16le
    3: utf16be
  page_type:
    0x02: interior_index
    0x05: interior_table
    0x0a: leaf_index
    0x0d: leaf_table
