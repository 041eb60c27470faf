meta:
  id: dump_value_stop
  endian: le
doc: |
  A fixture of a value instance that reads a positioned one past the end:
  the dump names the positioned one, where its read stopped.
seq:
  - id: len
    type: u1
instances:
  via_value:
    value: tail + 1
  tail:
    pos: len
    type: u4
