// The image cache store alone, full with 94 entries of the size a 256 x 256 texture's
// JPEG entry has: storing an entry over an existing key, and reading one back (key,
// table search, slot read, version checks). The logger is not set up.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.h"
#include "engine/FileCache.h"
#include "foundation/CountedAllocation.h"
#include "platform/files.h"
#include "platform/root.h"

namespace {

constexpr unsigned kEntries = 94;
constexpr DWORD kEntryBytes = 24644;  // a 256 x 256 texture's entry in the cacher's benchmark
constexpr FILETIME kTime{0x10000000u, 0x01D90000u};

std::u16string PathFor(unsigned number) {
  const std::string digits = std::to_string(number);
  return u"\\My Pictures\\photo" + std::u16string(digits.begin(), digits.end()) + u".jpg";
}

FileCache* g_cache = nullptr;

void BM_StoreEntry(benchmark::State& state) {
  const std::vector<BYTE> entry(kEntryBytes, 0x5A);
  unsigned next = 0;
  for (auto _ : state) {
    if (!g_cache->Push(PathFor(next++ % kEntries).c_str(), kTime, entry.data(), kEntryBytes)) {
      state.SkipWithError("a store failed");
    }
  }
}
BENCHMARK(BM_StoreEntry);

void BM_ReadEntry(benchmark::State& state) {
  unsigned next = 0;
  for (auto _ : state) {
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!g_cache->GetCacheDirect(PathFor(next++ % kEntries).c_str(), kTime, &block, &size)) {
      state.SkipWithError("a read missed");
    }
    CountedFree(block);
  }
}
BENCHMARK(BM_ReadEntry);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const BenchRoot root;
  if (!root.Made()) return 1;
  std::u16string folder;
  for (const char16_t* part : {u"\\Application Data", u"\\ZAV", u"\\ZAV Album", u"\\Cache"}) {
    folder += part;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  int result = 0;
  {
    FileCache cache;
    const std::vector<BYTE> entry(kEntryBytes, 0x33);
    result = cache.Init() ? 0 : 1;
    for (unsigned n = 0; n < kEntries && result == 0; ++n) {
      if (!cache.Push(PathFor(n).c_str(), kTime, entry.data(), kEntryBytes)) result = 1;
    }
    if (result == 0) {
      g_cache = &cache;
      benchmark::RunSpecifiedBenchmarks();
      g_cache = nullptr;
    }
  }
  benchmark::Shutdown();
  return result;
}
