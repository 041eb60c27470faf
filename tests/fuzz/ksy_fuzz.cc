// The structure template reader on arbitrary text, and what a template it
// takes reads: the input up to its first NUL is the template, the rest the
// file's bytes. Nothing crashes, nothing reads a file, and every dump ends,
// whole or at a failure, within small budgets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/os_files.h"
#include "tools/ksy_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morva::OsFiles os;
  morva::set_files(&os);
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string text = all.substr(0, cut);
  const std::string bytes = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  // A folder that does not exist: imports are never found, so nothing but
  // the text is read.
  morva::ksy::load_result t = morva::ksy::load_template_text("/nonexistent-morva-fuzz/t.ksy", text);
  if (!t.loaded) {
    if (t.error.find("/nonexistent-morva-fuzz/t.ksy") != 0) __builtin_trap();
    return 0;
  }
  std::shared_ptr<const morva::ksy::ksy_template> tpl = std::move(t.loaded);
  morva::ksy::parse_limits limits;
  limits.max_fields = 20000;
  limits.max_depth = 24;
  auto io = std::make_shared<morva::ksy::stream>(morva::ksy::memory_source(bytes), 0,
                                                 static_cast<int64_t>(bytes.size()), 0);
  auto root = morva::ksy::parse(tpl, io, limits);
  size_t written = 0;
  morva::ksy::dump_fields(*tpl, *root, [&](std::string_view s) {
    for (char c : s)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) __builtin_trap();
    written += s.size();
  });
  return 0;
}
