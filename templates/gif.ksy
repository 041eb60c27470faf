meta:
  id: gif
  title: Graphics Interchange Format image
  file-extension: gif
  endian: le
doc: |
  A GIF image (GIF87a, GIF89a): the header and logical screen descriptor,
  the global colour table, then blocks (extensions and images, whose data
  is LZW in sub-blocks) up to the trailer.
seq:
  - id: magic
    contents: GIF
  - id: version
    type: str
    size: 3
    encoding: ASCII
    valid:
      any-of: ['"87a"', '"89a"']
  - id: screen
    type: logical_screen
  - id: global_color_table
    type: color_table
    size: 3 * (2 << screen.color_table_size)
    if: screen.has_color_table
  - id: blocks
    type: block
    repeat: until
    repeat-until: _.block_type == block_type::trailer or _io.eof
types:
  logical_screen:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: has_color_table
        type: b1
      - id: color_resolution
        type: b3
      - id: sorted
        type: b1
      - id: color_table_size
        type: b3
      - id: bg_color_index
        type: u1
      - id: pixel_aspect_ratio
        type: u1
  color_table:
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
  block:
    seq:
      - id: block_type
        type: u1
        enum: block_type
      - id: body
        type:
          switch-on: block_type
          cases:
            block_type::extension: extension
            block_type::image: image
  image:
    seq:
      - id: left
        type: u2
      - id: top
        type: u2
      - id: width
        type: u2
      - id: height
        type: u2
      - id: has_color_table
        type: b1
      - id: interlaced
        type: b1
      - id: sorted
        type: b1
      - id: reserved
        type: b2
      - id: color_table_size
        type: b3
      - id: local_color_table
        type: color_table
        size: 3 * (2 << color_table_size)
        if: has_color_table
      - id: lzw_min_code_size
        type: u1
      - id: data
        type: sub_blocks
  extension:
    seq:
      - id: label
        type: u1
        enum: extension_label
      - id: body
        type:
          switch-on: label
          cases:
            extension_label::graphic_control: graphic_control
            _: sub_blocks
  graphic_control:
    seq:
      - id: len_block
        type: u1
        valid: 4
      - id: reserved
        type: b3
      - id: disposal_method
        type: b3
      - id: user_input
        type: b1
      - id: has_transparent_color
        type: b1
      - id: delay_time
        type: u2
      - id: transparent_index
        type: u1
      - id: terminator
        contents: [0]
  sub_blocks:
    seq:
      - id: entries
        type: sub_block
        repeat: until
        repeat-until: _.len_bytes == 0
  sub_block:
    seq:
      - id: len_bytes
        type: u1
      - id: bytes
        size: len_bytes
enums:
  block_type:
    0x21: extension
    0x2c: image
    0x3b: trailer
  extension_label:
    0x01: plain_text
    0xf9: graphic_control
    0xfe: comment
    0xff: application
