// What the structure template tests share: a template's text and some
// bytes in, the dump's lines out.
#pragma once

#include <string>

#include "tools/ksy_dump.h"

namespace morva::ksy {

struct dumped {
  std::string lines;  // the dump, or the template's error
  bool whole = false;
};

inline dumped dump_of(const std::string& ksy, const std::string& bytes, parse_limits limits = {},
                      const std::string& path = "/nowhere/t.ksy") {
  dumped d;
  load_result t = load_template_text(path, ksy);
  if (!t.loaded) {
    d.lines = t.error;
    return d;
  }
  std::shared_ptr<const ksy_template> tpl = std::move(t.loaded);
  auto io = std::make_shared<stream>(memory_source(bytes), 0, static_cast<int64_t>(bytes.size()), 0);
  auto root = parse(tpl, io, std::move(limits));
  d.whole = dump_fields(*tpl, *root, [&](std::string_view s) { d.lines += s; });
  return d;
}

}  // namespace morva::ksy
