meta:
  id: elf
  title: Executable and Linkable Format
  file-extension: [elf, o, so, axf]
doc: |
  An ELF object (System V ABI): the identification bytes, which give the
  class (32 or 64 bits) and the byte order of all that follows, the file
  header, and the program and section header tables where it says, with
  each section's name from the section name string table.
seq:
  - id: magic
    contents: [0x7f, ELF]
  - id: bits
    type: u1
    enum: bits
  - id: endian
    type: u1
    enum: endian
  - id: ident_version
    type: u1
  - id: os_abi
    type: u1
    enum: os_abi
  - id: abi_version
    type: u1
  - id: pad
    size: 7
  - id: header
    type: header
types:
  header:
    meta:
      endian:
        switch-on: _root.endian
        cases:
          endian::le: le
          endian::be: be
    seq:
      - id: object_type
        type: u2
        enum: object_type
      - id: machine
        type: u2
        enum: machine
      - id: version
        type: u4
      - id: entry_point
        type:
          switch-on: _root.bits
          cases:
            bits::b32: u4
            bits::b64: u8
      - id: ofs_program_headers
        type:
          switch-on: _root.bits
          cases:
            bits::b32: u4
            bits::b64: u8
      - id: ofs_section_headers
        type:
          switch-on: _root.bits
          cases:
            bits::b32: u4
            bits::b64: u8
      - id: flags
        type: u4
      - id: len_header
        type: u2
      - id: len_program_header
        type: u2
      - id: num_program_headers
        type: u2
      - id: len_section_header
        type: u2
      - id: num_section_headers
        type: u2
      - id: section_names_index
        type: u2
    instances:
      program_headers:
        pos: ofs_program_headers
        size: len_program_header
        type: program_header
        repeat: expr
        repeat-expr: num_program_headers
      section_headers:
        pos: ofs_section_headers
        size: len_section_header
        type: section_header
        repeat: expr
        repeat-expr: num_section_headers
      section_names:
        pos: section_headers[section_names_index].ofs_body
        size: section_headers[section_names_index].len_body
        type: string_table
        if: has_section_names
      has_section_names:
        value: section_names_index != 0 and section_names_index < num_section_headers
    types:
      program_header:
        seq:
          - id: type
            type: u4
            enum: segment_type
          - id: flags64
            type: u4
            if: _root.bits == bits::b64
          - id: ofs_body
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: virtual_address
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: physical_address
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: len_in_file
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: len_in_memory
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: flags32
            type: u4
            if: _root.bits == bits::b32
          - id: align
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
      section_header:
        seq:
          - id: ofs_name
            type: u4
          - id: type
            type: u4
            enum: section_type
          - id: flags
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: address
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: ofs_body
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: len_body
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: link
            type: u4
          - id: info
            type: u4
          - id: align
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
          - id: len_entry
            type:
              switch-on: _root.bits
              cases:
                bits::b32: u4
                bits::b64: u8
        instances:
          name:
            io: _root.header.section_names._io
            pos: ofs_name
            type: strz
            encoding: ASCII
            if: _root.header.has_section_names and type != section_type::null_type
      string_table:
        seq:
          - id: entries
            type: strz
            encoding: ASCII
            repeat: eos
enums:
  bits:
    1: b32
    2: b64
  endian:
    1: le
    2: be
  os_abi:
    0: system_v
    1: hp_ux
    2: netbsd
    3: linux
    6: solaris
    7: aix
    8: irix
    9: freebsd
    12: openbsd
    97: arm
    255: standalone
  object_type:
    0: no_file_type
    1: relocatable
    2: executable
    3: shared
    4: core
  machine:
    0: no_machine
    2: sparc
    3: x86
    8: mips
    20: powerpc
    21: powerpc64
    22: s390
    40: arm
    42: superh
    50: ia_64
    62: x86_64
    183: aarch64
    243: riscv
  segment_type:
    0: null_type
    1: load
    2: dynamic
    3: interp
    4: note
    5: shlib
    6: program_header
    7: tls
    0x6474e550: gnu_eh_frame
    0x6474e551: gnu_stack
    0x6474e552: gnu_relro
    0x6474e553: gnu_property
  section_type:
    0: null_type
    1: progbits
    2: symtab
    3: strtab
    4: rela
    5: hash
    6: dynamic
    7: note
    8: nobits
    9: rel
    10: shlib
    11: dynsym
    14: init_array
    15: fini_array
    16: preinit_array
    17: group
    18: symtab_shndx
