meta:
  id: dump_imports
  endian: be
  imports:
    - /tests/ksy/imported_pair
    - imported_kind
doc: |
  A fixture of the dump's imports: one looked for under each folder above
  this one (as a gallery's `/common/...`), one beside it; a type and an
  enum of each.
seq:
  - id: pair
    type: imported_pair
  - id: kind
    type: u1
    enum: imported_kind::kind
