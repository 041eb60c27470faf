meta:
  id: png
  title: Portable Network Graphics image
  file-extension: png
  endian: be
doc: |
  A PNG image (W3C PNG, RFC 2083): the signature, then chunks, each a
  length, a four-letter type, its data and a CRC-32 of the type and data,
  up to IEND. The chunks whose layout the standard fixes are read as
  fields; the others (IDAT among them) as bytes.
seq:
  - id: magic
    contents: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.type == "IEND" or _io.eof
types:
  chunk:
    seq:
      - id: len_data
        type: u4
      - id: type
        type: str
        size: 4
        encoding: ASCII
      - id: data
        size: len_data
        type:
          switch-on: type
          cases:
            '"IHDR"': ihdr
            '"PLTE"': plte
            '"gAMA"': gama
            '"pHYs"': phys
            '"tIME"': time
            '"tEXt"': text
            '"bKGD"': bkgd
      - id: crc
        type: u4
  ihdr:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: bit_depth
        type: u1
      - id: color_type
        type: u1
        enum: color_type
      - id: compression_method
        type: u1
      - id: filter_method
        type: u1
      - id: interlace_method
        type: u1
        enum: interlace_method
  plte:
    seq:
      - id: entries
        type: rgb
        repeat: eos
  rgb:
    seq:
      - id: r
        type: u1
      - id: g
        type: u1
      - id: b
        type: u1
  gama:
    seq:
      - id: gamma_int
        type: u4
    instances:
      gamma:
        value: gamma_int / 100000.0
  phys:
    seq:
      - id: pixels_per_unit_x
        type: u4
      - id: pixels_per_unit_y
        type: u4
      - id: unit
        type: u1
        enum: phys_unit
  time:
    seq:
      - id: year
        type: u2
      - id: month
        type: u1
      - id: day
        type: u1
      - id: hour
        type: u1
      - id: minute
        type: u1
      - id: second
        type: u1
  text:
    seq:
      - id: keyword
        type: strz
        encoding: ISO-8859-1
      - id: text
        type: str
        size-eos: true
        encoding: ISO-8859-1
  bkgd:
    doc: The background colour, whose layout depends on IHDR's colour type.
    seq:
      - id: value
        size-eos: true
enums:
  color_type:
    0: greyscale
    2: truecolor
    3: indexed
    4: greyscale_alpha
    6: truecolor_alpha
  interlace_method:
    0: none
    1: adam7
  phys_unit:
    0: unknown
    1: meter
