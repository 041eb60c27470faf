meta:
  id: bmp
  title: Windows bitmap image
  file-extension: [bmp, dib]
  endian: le
doc: |
  A Windows bitmap: BITMAPFILEHEADER, then a DIB header whose first
  field gives its size (12 for BITMAPCOREHEADER, 40 for BITMAPINFOHEADER,
  108 for BITMAPV4HEADER, 124 for BITMAPV5HEADER: the later ones extend
  the info header), the colour table of an info header, and the pixel
  array where the file header says. A header of another size (OS/2's 64)
  is read as bytes.
seq:
  - id: magic
    contents: BM
  - id: len_file
    type: u4
  - id: reserved1
    type: u2
  - id: reserved2
    type: u2
  - id: ofs_bitmap
    type: u4
  - id: len_dib_header
    type: u4
  - id: dib_header
    size: len_dib_header - 4
    type:
      switch-on: len_dib_header
      cases:
        12: bitmap_core_header
        40: bitmap_info_header
        52: bitmap_info_header
        56: bitmap_info_header
        108: bitmap_info_header
        124: bitmap_info_header
  - id: color_table
    type: rgb_quad
    repeat: expr
    repeat-expr: num_colors
    if: has_info_header and num_colors > 0
instances:
  has_info_header:
    value: |
      len_dib_header == 40 or len_dib_header == 52 or len_dib_header == 56 or
      len_dib_header == 108 or len_dib_header == 124
  info:
    value: dib_header.as<bitmap_info_header>
    if: has_info_header
  num_colors:
    value: |
      not has_info_header ? 0 :
      info.num_colors_used != 0 ? info.num_colors_used :
      info.bits_per_pixel <= 8 ? 1 << info.bits_per_pixel : 0
  bitmap:
    pos: ofs_bitmap
    size-eos: true
types:
  bitmap_core_header:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: num_planes
        type: u2
      - id: bits_per_pixel
        type: u2
  bitmap_info_header:
    seq:
      - id: width
        type: s4
      - id: height
        type: s4
        doc: Negative for rows stored top-down.
      - id: num_planes
        type: u2
      - id: bits_per_pixel
        type: u2
      - id: compression
        type: u4
        enum: compression
      - id: len_image
        type: u4
      - id: x_pixels_per_meter
        type: s4
      - id: y_pixels_per_meter
        type: s4
      - id: num_colors_used
        type: u4
      - id: num_colors_important
        type: u4
      - id: masks
        type: color_masks
        if: not _io.eof
      - id: v4
        type: v4_fields
        if: not _io.eof
      - id: v5
        type: v5_fields
        if: not _io.eof
  color_masks:
    seq:
      - id: red
        type: u4
      - id: green
        type: u4
      - id: blue
        type: u4
      - id: alpha
        type: u4
        if: not _io.eof
  v4_fields:
    seq:
      - id: color_space_type
        type: u4
      - id: endpoints
        size: 36
      - id: gamma_red
        type: u4
      - id: gamma_green
        type: u4
      - id: gamma_blue
        type: u4
  v5_fields:
    seq:
      - id: intent
        type: u4
      - id: ofs_profile
        type: u4
      - id: len_profile
        type: u4
      - id: reserved
        type: u4
  rgb_quad:
    seq:
      - id: blue
        type: u1
      - id: green
        type: u1
      - id: red
        type: u1
      - id: reserved
        type: u1
enums:
  compression:
    0: rgb
    1: rle8
    2: rle4
    3: bitfields
    4: jpeg
    5: png
    6: alpha_bitfields
