meta:
  id: pe
  title: Microsoft Portable Executable
  file-extension: [exe, dll, sys, efi, ocx]
  endian: le
doc: |
  A PE image (the Microsoft PE/COFF format): the MS-DOS header, whose
  last field gives the offset of the PE signature; the COFF file header,
  the optional header (PE32 or PE32+) with its data directories, and the
  section table, each section's raw data where it says.
seq:
  - id: magic
    contents: MZ
  - id: len_last_page
    type: u2
  - id: num_pages
    type: u2
  - id: num_relocations
    type: u2
  - id: len_header_paragraphs
    type: u2
  - id: min_alloc
    type: u2
  - id: max_alloc
    type: u2
  - id: initial_ss
    type: u2
  - id: initial_sp
    type: u2
  - id: checksum
    type: u2
  - id: initial_ip
    type: u2
  - id: initial_cs
    type: u2
  - id: ofs_relocations
    type: u2
  - id: overlay_number
    type: u2
  - id: reserved1
    size: 8
  - id: oem_id
    type: u2
  - id: oem_info
    type: u2
  - id: reserved2
    size: 20
  - id: ofs_pe
    type: u4
instances:
  pe:
    pos: ofs_pe
    type: pe_header
types:
  pe_header:
    seq:
      - id: signature
        contents: [PE, 0, 0]
      - id: coff
        type: coff_header
      - id: optional_header
        size: coff.len_optional_header
        type: optional_header
        if: coff.len_optional_header != 0
      - id: sections
        type: section
        repeat: expr
        repeat-expr: coff.num_sections
  coff_header:
    seq:
      - id: machine
        type: u2
        enum: machine
      - id: num_sections
        type: u2
      - id: time_date_stamp
        type: u4
      - id: ofs_symbol_table
        type: u4
      - id: num_symbols
        type: u4
      - id: len_optional_header
        type: u2
      - id: characteristics
        type: u2
  optional_header:
    seq:
      - id: format
        type: u2
        enum: pe_format
      - id: major_linker_version
        type: u1
      - id: minor_linker_version
        type: u1
      - id: len_code
        type: u4
      - id: len_initialized_data
        type: u4
      - id: len_uninitialized_data
        type: u4
      - id: entry_point
        type: u4
      - id: base_of_code
        type: u4
      - id: base_of_data
        type: u4
        if: format == pe_format::pe32
      - id: image_base
        type:
          switch-on: format
          cases:
            pe_format::pe32_plus: u8
            _: u4
      - id: section_alignment
        type: u4
      - id: file_alignment
        type: u4
      - id: major_os_version
        type: u2
      - id: minor_os_version
        type: u2
      - id: major_image_version
        type: u2
      - id: minor_image_version
        type: u2
      - id: major_subsystem_version
        type: u2
      - id: minor_subsystem_version
        type: u2
      - id: win32_version
        type: u4
      - id: len_image
        type: u4
      - id: len_headers
        type: u4
      - id: checksum
        type: u4
      - id: subsystem
        type: u2
        enum: subsystem
      - id: dll_characteristics
        type: u2
      - id: len_stack_reserve
        type:
          switch-on: format
          cases:
            pe_format::pe32_plus: u8
            _: u4
      - id: len_stack_commit
        type:
          switch-on: format
          cases:
            pe_format::pe32_plus: u8
            _: u4
      - id: len_heap_reserve
        type:
          switch-on: format
          cases:
            pe_format::pe32_plus: u8
            _: u4
      - id: len_heap_commit
        type:
          switch-on: format
          cases:
            pe_format::pe32_plus: u8
            _: u4
      - id: loader_flags
        type: u4
      - id: num_data_directories
        type: u4
      - id: data_directories
        type: data_directory
        repeat: expr
        repeat-expr: num_data_directories
  data_directory:
    seq:
      - id: virtual_address
        type: u4
      - id: len_data
        type: u4
  section:
    seq:
      - id: name
        type: strz
        size: 8
        encoding: UTF-8
      - id: virtual_size
        type: u4
      - id: virtual_address
        type: u4
      - id: len_raw_data
        type: u4
      - id: ofs_raw_data
        type: u4
      - id: ofs_relocations
        type: u4
      - id: ofs_line_numbers
        type: u4
      - id: num_relocations
        type: u2
      - id: num_line_numbers
        type: u2
      - id: characteristics
        type: u4
    instances:
      body:
        pos: ofs_raw_data
        size: len_raw_data
enums:
  machine:
    0x0: unknown
    0x14c: i386
    0x1c0: arm
    0x1c4: armnt
    0x200: ia64
    0x5064: riscv64
    0x8664: amd64
    0xaa64: arm64
  pe_format:
    0x107: rom
    0x10b: pe32
    0x20b: pe32_plus
  subsystem:
    0: unknown
    1: native
    2: windows_gui
    3: windows_cui
    7: posix_cui
    9: windows_ce_gui
    10: efi_application
    11: efi_boot_service_driver
    12: efi_runtime_driver
    13: efi_rom
    14: xbox
    16: windows_boot_application
