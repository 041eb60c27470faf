meta:
  id: imported_kind
doc: A fixture that tests/ksy/dump_imports.ksy imports beside itself.
enums:
  kind:
    1: one
    2: two
