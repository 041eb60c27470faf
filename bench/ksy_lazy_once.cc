// How soon a structure template's first fields and a far element come, on
// files too large to read: a sparse file of 10 GiB of 16-byte records, and
// one of ten million 8-byte records. Each file is opened and parsed afresh
// for each measure; the times are of the opening, the parse and the reads
// through the file layer, with the operating system's own files.
//   ksy_lazy_once [FOLDER]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "host/file_layer.h"
#include "host/os_files.h"
#include "tools/ksy_dump.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

const char* const templ =
    "meta:\n  id: big\n  endian: le\nseq:\n  - {id: magic, contents: BIG1}\n  - {id: count, type: u4}\n"
    "  - {id: recs, type: rec, repeat: eos}\ntypes:\n  rec:\n    seq:\n      - {id: a, type: u4}\n"
    "      - {id: b, size: rec_rest}\n";

void measure(const std::string& path, int64_t size, int64_t record, int64_t k) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0 || ::ftruncate(fd, size) != 0 || ::pwrite(fd, "BIG1\0\0\0\0", 8, 0) != 8) {
    std::perror(path.c_str());
    return;
  }
  ::close(fd);
  std::string text = templ;
  text.replace(text.find("rec_rest"), 8, std::to_string(record - 4));
  auto t = morva::ksy::load_template_text("/bench/big.ksy", text);
  std::shared_ptr<const morva::ksy::ksy_template> tpl = std::move(t.loaded);
  const auto start = clock_type::now();
  const int h = morva::file_open(path.c_str(), morva::file_mode::read_only);
  auto src = morva::ksy::file_source(h);
  auto root = morva::ksy::parse(tpl, std::make_shared<morva::ksy::stream>(src, 0, src->size(), 0));
  const auto magic = morva::ksy::field_at(*root, 0, "");
  const auto count = morva::ksy::field_at(*root, 1, "");
  const auto recs = morva::ksy::field_at(*root, 2, "");
  const double first = ms_since(start);
  const auto far = clock_type::now();
  const auto element = morva::ksy::element_at(*recs.val.items, k, "recs");
  const auto a = morva::ksy::field_at(*element.val.object, 0, element.path);
  const double reach = ms_since(far);
  std::printf("%s: %lld bytes, %lld records; first fields in %.3f ms (magic %s), element %lld (%s at %lld) in %.3f ms\n",
              path.c_str(), static_cast<long long>(size), static_cast<long long>(recs.val.items->size().integer), first,
              magic.failed() ? "failed" : "ok", static_cast<long long>(k), a.path.c_str(),
              static_cast<long long>(a.bit_offset / 8), reach);
  morva::file_close(h);
  ::unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  morva::OsFiles os;
  morva::set_files(&os);
  measure(folder + "/ksy_lazy_10g.bin", 10LL << 30, 16, ((10LL << 30) - 8) / 16 - 1);
  measure(folder + "/ksy_lazy_10m.bin", 8 + 8 * 10'000'000LL, 8, 7'654'321);
  return 0;
}
