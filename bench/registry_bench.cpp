// The registry's cost against a key path's depth, through the shell library's DWORD
// write (which creates the key and its missing parents, then writes the value):
// - writing a value of a key that exists, at every depth up to the deepest a key may
//   have (512 levels);
// - creating the whole path anew, then writing;
// - a path deeper than that, which is refused before the store is touched.
// Each level is one short component. Beyond the fixed cost of a call the time grows
// in step with the depth: per_level (the time over the levels) falls with the depth
// as the fixed cost spreads, and never rises. The logger is not set up.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_root.h"
#include "platform/registry.h"

namespace {

// "\L\L\...\L", `levels` components below `top`.
std::u16string DeepPath(const std::u16string& top, std::int64_t levels) {
  std::u16string path = u"\\" + top;
  for (std::int64_t level = 1; level < levels; ++level) path += u"\\L";
  return path;
}

void ReportPerLevel(benchmark::State& state) {
  state.counters["per_level"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WriteValueOfExistingKey(benchmark::State& state) {
  const std::u16string path = DeepPath(u"Existing" + std::u16string(1, u'A' + (state.range(0) % 26)), state.range(0));
  if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, path.c_str(), u"value", 0) != S_OK) {
    state.SkipWithError("the key could not be made");
    return;
  }
  DWORD data = 0;
  for (auto _ : state) {
    if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, path.c_str(), u"value", ++data) != S_OK) {
      state.SkipWithError("a write failed");
    }
  }
  ReportPerLevel(state);
}
BENCHMARK(BM_WriteValueOfExistingKey)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_CreatePathAndWriteValue(benchmark::State& state) {
  unsigned next = 0;
  for (auto _ : state) {
    std::string number = std::to_string(next++);
    const std::u16string path =
        DeepPath(u"Fresh" + std::u16string(number.begin(), number.end()) + u"_" +
                     std::u16string(1, u'A' + (state.range(0) % 26)),
                 state.range(0));
    if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, path.c_str(), u"value", 1) != S_OK) {
      state.SkipWithError("a write failed");
    }
  }
  ReportPerLevel(state);
}
BENCHMARK(BM_CreatePathAndWriteValue)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_RefuseTooDeepPath(benchmark::State& state) {
  const std::u16string path = DeepPath(u"TooDeep", state.range(0));
  for (auto _ : state) {
    if (RegistrySetDWORD(HKEY_LOCAL_MACHINE, path.c_str(), u"value", 1) == S_OK) {
      state.SkipWithError("a path deeper than 512 levels was taken");
    }
  }
  ReportPerLevel(state);
}
BENCHMARK(BM_RefuseTooDeepPath)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const BenchRoot root;
  if (!root.Made()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
