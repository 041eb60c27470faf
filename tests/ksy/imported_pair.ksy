meta:
  id: imported_pair
  endian: be
doc: A fixture that tests/ksy/dump_imports.ksy imports by an absolute path.
seq:
  - id: first
    type: u2
  - id: second
    type: u2
