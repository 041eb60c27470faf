meta:
  id: gpt
  title: GUID partition table disk image
  file-extension: [img, gpt]
  endian: le
doc: |
  A disk partitioned with a GUID partition table (as the UEFI standard defines it,
  sectors of 512 bytes): the protective MBR at LBA 0, the GPT header at
  LBA 1, and the partition entry array where the header says. The magic
  ("EFI PART") is at offset 512, so it is picked by extension.
seq:
  - id: protective_mbr
    size: 512
    type: protective_mbr
  - id: header
    size: 512
    type: header
instances:
  sector_size:
    value: 512
  partitions:
    pos: header.entries_lba * sector_size
    size: header.len_entry
    type: partition
    repeat: expr
    repeat-expr: header.num_entries
  backup_header:
    pos: header.backup_lba * sector_size
    size: 512
    type: header
    if: (header.backup_lba + 1) * sector_size <= _io.size
types:
  protective_mbr:
    seq:
      - id: boot_code
        size: 446
      - id: partitions
        size: 16
        repeat: expr
        repeat-expr: 4
      - id: signature
        contents: [0x55, 0xaa]
  header:
    seq:
      - id: signature
        contents: EFI PART
      - id: revision
        type: u4
      - id: len_header
        type: u4
      - id: header_crc32
        type: u4
      - id: reserved
        type: u4
      - id: current_lba
        type: u8
      - id: backup_lba
        type: u8
      - id: first_usable_lba
        type: u8
      - id: last_usable_lba
        type: u8
      - id: disk_guid
        type: guid
      - id: entries_lba
        type: u8
      - id: num_entries
        type: u4
      - id: len_entry
        type: u4
      - id: entries_crc32
        type: u4
  partition:
    seq:
      - id: type_guid
        type: guid
      - id: unique_guid
        type: guid
      - id: first_lba
        type: u8
      - id: last_lba
        type: u8
      - id: attributes
        type: u8
      - id: name
        type: str
        size: 72
        encoding: UTF-16LE
    instances:
      is_used:
        value: first_lba != 0 or last_lba != 0
  guid:
    doc: A GUID as UEFI stores it, its first three groups little-endian.
    seq:
      - id: data1
        type: u4
      - id: data2
        type: u2
      - id: data3
        type: u2
      - id: data4
        size: 8
