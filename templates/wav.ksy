meta:
  id: wav
  title: WAVE audio (RIFF)
  file-extension: wav
  endian: le
doc: |
  A RIFF file of form WAVE: a chunk of chunks, each a four-letter id, a
  length and its data padded to an even length; "fmt " describes the
  samples, "data" holds them, "LIST" holds more chunks.
seq:
  - id: magic
    contents: RIFF
  - id: len_riff
    type: u4
  - id: form_type
    contents: WAVE
  - id: chunks
    size: len_riff - 4
    type: chunk_list
types:
  chunk_list:
    seq:
      - id: entries
        type: chunk
        repeat: eos
  chunk:
    seq:
      - id: id
        type: str
        size: 4
        encoding: ASCII
      - id: len_data
        type: u4
      - id: data
        size: len_data
        type:
          switch-on: id
          cases:
            '"fmt "': format
            '"LIST"': list
            '"fact"': fact
      - id: pad
        size: len_data % 2
  format:
    seq:
      - id: audio_format
        type: u2
        enum: audio_format
      - id: num_channels
        type: u2
      - id: sample_rate
        type: u4
      - id: byte_rate
        type: u4
      - id: block_align
        type: u2
      - id: bits_per_sample
        type: u2
      - id: len_extension
        type: u2
        if: not _io.eof
      - id: extension
        size: len_extension
        if: not _io.eof
  fact:
    seq:
      - id: num_samples
        type: u4
  list:
    seq:
      - id: list_type
        type: str
        size: 4
        encoding: ASCII
      - id: entries
        type: chunk
        repeat: eos
enums:
  audio_format:
    0x0001: pcm
    0x0003: ieee_float
    0x0006: alaw
    0x0007: mulaw
    0xfffe: extensible
