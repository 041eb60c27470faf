// The expression language: a parse, and evaluations of the kinds of
// expression templates hold (sizes and offsets from fields, a condition on
// the stream, a switch's comparison with an enum, a string built), with the
// heap allocations each evaluation makes counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_value.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace morva::ksy;

class bench_stream : public ksy_stream {
 public:
  int64_t pos() const override { return 120; }
  int64_t size() const override { return 4096; }
  bool eof() const override { return false; }
};

// The names of one struct, looked up as an interpreter's few fields are.
class bench_scope : public ksy_scope {
 public:
  bench_scope() {
    io_.k = value::kind::stream;
    io_.io = std::make_shared<bench_stream>();
  }
  value name(std::string_view id) override {
    if (id == "_io") return io_;
    if (id == "len") return value::of_int(3);
    if (id == "count") return value::of_int(1000);
    if (id == "entry_size") return value::of_int(32);
    if (id == "kind") return value::of_enum(2, "chunk_type");
    if (id == "name") return value::of_text("IHDR");
    return value::failure("no member");
  }
  value enum_label(const std::vector<std::string>&, std::string_view label) override {
    return value::of_enum(label == "idat" ? 2 : 1, "chunk_type");
  }
  value cast(const value& v, std::string_view) override { return v; }
  value size_of_type(std::string_view) override { return value::of_int(8); }

 private:
  value io_;
};

void run_evaluation(benchmark::State& state, const char* text) {
  const parsed_expr p = parse_expression(text);
  if (!p.tree) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  bench_scope scope;
  const long before = allocations.load();
  for (auto _ : state) {
    value v = evaluate(*p.tree, scope);
    benchmark::DoNotOptimize(v);
  }
  state.counters["allocations_per_evaluation"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_parse(benchmark::State& state) {
  for (auto _ : state) {
    parsed_expr p = parse_expression("_io.size - _io.pos > count * entry_size + 4 ? len : 0");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_parse);

void BM_arithmetic(benchmark::State& state) {
  run_evaluation(state, "count * entry_size + len * 2 - 1");
}
BENCHMARK(BM_arithmetic);

void BM_stream_condition(benchmark::State& state) {
  run_evaluation(state, "not _io.eof and _io.size - _io.pos >= entry_size");
}
BENCHMARK(BM_stream_condition);

void BM_enum_comparison(benchmark::State& state) {
  run_evaluation(state, "kind == chunk_type::idat");
}
BENCHMARK(BM_enum_comparison);

void BM_string_built(benchmark::State& state) { run_evaluation(state, "name + '.' + len.to_s"); }
BENCHMARK(BM_string_built);

}  // namespace

BENCHMARK_MAIN();
