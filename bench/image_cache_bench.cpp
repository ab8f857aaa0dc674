// The image cache with a full store of 94 entries of 256 x 256 textures: a lookup
// that hits, a store, and a hit decoded to its texture, against decoding the same
// texture from a 12-megapixel source. The logger is not set up, so no line is
// written; every figure is the cache's and the kit's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_root.h"
#include "engine/ImageCacheSave.h"
#include "engine/ShareImageCacher.h"
#include "engine/caps/Session.h"
#include "platform/files.h"
#include "platform/root.h"

namespace {

constexpr DWORD kSide = 256;
// The benchmarks take their running number modulo this, so after photo93 they return to photo0 and
// stay among the keys that main stored.
constexpr unsigned kEntries = 94;
constexpr char16_t kLargeSource[] = u"\\My Pictures\\large.jpg";

std::u16string PathFor(unsigned number) {
  const std::string digits = std::to_string(number);
  return u"\\My Pictures\\photo" + std::u16string(digits.begin(), digits.end()) + u".jpg";
}

// Saves and lookups all pass this one time, so an entry never differs from its lookup in time.
constexpr FILETIME kTime{0x10000000u, 0x01D90000u};

// Something like a photo: smooth shading with grain, so that JPEG has work to do.
void Paint(CodecBuffer& pixels, DWORD width, DWORD height, unsigned seed) {
  pixels.AllocateImage(width, height);
  // The same seed and size always give the same picture, which keeps runs comparable.
  unsigned state = seed;
  for (DWORD y = 0; y < height; ++y) {
    // Rows are found by the stride, which need not equal width * 2.
    auto* row = reinterpret_cast<WORD*>(pixels.data + y * pixels.stride);
    for (DWORD x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so the grain runs from -4 to 3; halved for red and blue it
      // runs from -2 to 1.
      const int grain = static_cast<int>(state >> 29) - 4;
      // The seed shifts the red ramp, which wraps at 32: at x = 255 of 256 the ramp is 30, and
      // seed 3 makes it 33 % 32 = 1. The clamp comes after the grain, since a value outside 0 to
      // 31 would spill into the bits of another colour.
      const int red = std::clamp(static_cast<int>((x * 31 / width + seed) % 32) + grain / 2, 0, 31);
      const int green = std::clamp(static_cast<int>(y * 63 / height) + grain, 0, 63);
      const int blue = std::clamp(static_cast<int>((x + y) * 31 / (width + height)) + grain / 2, 0, 31);
      row[x] = static_cast<WORD>(red << 11 | green << 5 | blue);
    }
  }
}

// The 4000 x 3000 source is only stated; the pixels are painted directly at 256 x 256. The caller
// must Reset the result.
ImageCacheInfo TextureInfo(unsigned seed) {
  ImageCacheInfo info = {};
  info.limitWidth = 512;
  info.limitHeight = 512;
  info.sourceWidth = 4000;
  info.sourceHeight = 3000;
  info.cachedWidth = kSide;
  info.cachedHeight = kSide;
  Paint(info.pixels, kSide, kSide, seed);
  return info;
}

// Asks with limits of 128, below the 512 that TextureInfo saves with. The benchmarks count on such
// a request being a hit and report an error otherwise.
ImageCacheInfo Lookup() {
  ImageCacheInfo info = {};
  info.limitWidth = 128;
  info.limitHeight = 128;
  return info;
}

bool RenderTexture(CodecSession& session, CodecBuffer& texture) {
  CapsRawImage target{texture.AsCapsBuffer(), static_cast<int32_t>(kSide), static_cast<int32_t>(kSide),
                      static_cast<int32_t>(texture.stride), CAPS_COLOUR_RGB565};
  return session.Render(&target, nullptr);
}

// Writes a 4000 x 3000 JPEG of the same kind of picture through the kit's encoder.
bool WriteLargeSource() {
  CodecBuffer pixels = {};
  Paint(pixels, 4000, 3000, 7);
  CapsRawImage raw{pixels.AsCapsBuffer(), 4000, 3000, static_cast<int32_t>(pixels.stride), CAPS_COLOUR_RGB565_INPUT};
  CodecSession session = {};
  CapsBuffer* jpeg = nullptr;
  // The buffer is created only once the session is open, so this early return leaves no JPEG
  // buffer behind.
  if (!session.OpenRawImage(&raw) || CapsBufferCreate(0, &jpeg) != CERR_OK) return false;
  bool written = CapsSessionEncodeToBuffer(session.session, jpeg, 0, 4000, 3000, 1, 1, nullptr) == CERR_OK;
  if (written) {
    HANDLE file = CreateFileW(kLargeSource, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    // A write that stops short counts as a failure too, so the decode benchmark never runs on a
    // truncated source.
    written = file != INVALID_HANDLE_VALUE && WriteFile(file, jpeg->data, jpeg->size, &done, nullptr) &&
              done == jpeg->size;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  CapsBufferDestroy(jpeg);
  return written;
}

struct Store {
  std::string root;
  ShareImageCacher cacher;
  // Sum over all entries stored by main, which divides it by kEntries for the printed average.
  DWORD entryBytes = 0;
};

// Set only while the benchmarks run; it points to the store on main's stack.
Store* g_store = nullptr;

void BM_LookupHit(benchmark::State& state) {
  unsigned next = 0;
  for (auto _ : state) {
    // Each pass starts from an empty request, because a hit fills it. The Reset below is inside
    // the timed loop, so its cost is part of the figure.
    ImageCacheInfo info = Lookup();
    const bool hit = g_store->cacher.GetImageCache(PathFor(next++ % kEntries).c_str(), kTime, info);
    if (!hit) state.SkipWithError("a lookup missed");
    info.Reset();
  }
}
BENCHMARK(BM_LookupHit);

void BM_Push(benchmark::State& state) {
  // Painted once, outside the loop, so that only saving is timed. The keys are all in the store
  // already, so each save meets an existing one.
  ImageCacheInfo info = TextureInfo(3);
  unsigned next = 0;
  for (auto _ : state) {
    if (!g_store->cacher.SaveImageCache(PathFor(next++ % kEntries).c_str(), kTime, info)) {
      state.SkipWithError("a store failed");
    }
  }
  info.Reset();
}
BENCHMARK(BM_Push);

// The same store a step at a time, as the decode tasks make it: the counters give the
// steps of a save and the longest one (wall time).
void BM_PushInSteps(benchmark::State& state) {
  ImageCacheInfo info = TextureInfo(3);
  unsigned next = 0;
  double longest = 0, steps = 0, saves = 0;
  for (auto _ : state) {
    ImageCacheSave save;
    auto begin = std::chrono::steady_clock::now();
    // Begin is itself the first step and is timed as such. If it and one Step return true and the
    // next Step returns false, the save counts three steps.
    bool more = save.Begin(g_store->cacher, PathFor(next++ % kEntries).c_str(), kTime, info);
    for (;;) {
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
      ++steps;
      if (!more) break;
      begin = std::chrono::steady_clock::now();
      more = save.Step();
    }
    // Asked only after a step has said there is no more to do.
    if (!save.Succeeded()) state.SkipWithError("a store failed");
    ++saves;
  }
  state.counters["steps"] = steps / saves;
  state.counters["longest_step_ms"] = longest;
  info.Reset();
}
BENCHMARK(BM_PushInSteps);

void BM_HitDecodedToTexture(benchmark::State& state) {
  CodecBuffer texture = {};
  texture.AllocateImage(kSide, kSide);
  unsigned next = 0;
  for (auto _ : state) {
    ImageCacheInfo info = Lookup();
    CodecSession session = {};
    // The order matters: the JPEG exists only after a hit, and the session must be open before it
    // can render.
    if (!g_store->cacher.GetImageCache(PathFor(next++ % kEntries).c_str(), kTime, info) ||
        !session.OpenBuffer(info.jpeg, CAPS_FORMAT_JPEG) || !RenderTexture(session, texture)) {
      state.SkipWithError("a hit did not decode");
    }
    // The session was opened on info.jpeg, so it is closed before Reset lets go of that buffer.
    session.Close();
    info.Reset();
  }
}
BENCHMARK(BM_HitDecodedToTexture);

void BM_DecodeFrom12MegapixelSource(benchmark::State& state) {
  CodecBuffer texture = {};
  texture.AllocateImage(kSide, kSide);
  for (auto _ : state) {
    // A new session each time, so opening the file and reading it are part of the figure.
    CodecSession session = {};
    if (!session.OpenFile(kLargeSource, CAPS_FORMAT_JPEG) || !RenderTexture(session, texture)) {
      state.SkipWithError("the source did not decode");
    }
  }
}
BENCHMARK(BM_DecodeFrom12MegapixelSource)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const BenchRoot root;
  if (!root.Made()) return 1;
  // Needed for large.jpg alone; the photo names serve only as cache keys and no such files are
  // made.
  CreateDirectoryW(u"\\My Pictures", nullptr);
  int result = 0;
  {
    // The inner scope ends the store before Shutdown, and `root`, declared earlier, removes the
    // folder only after that.
    Store store;
    store.root = root.Path();
    for (unsigned n = 0; n < kEntries && result == 0; ++n) {
      ImageCacheInfo info = TextureInfo(n);
      if (!store.cacher.SaveImageCache(PathFor(n).c_str(), kTime, info)) result = 1;
      // TextureInfo leaves `jpeg` null, so a buffer found here was put there by the save.
      store.entryBytes += info.jpeg ? info.jpeg->size + 40 : 0;
      info.Reset();
    }
    if (result == 0 && !WriteLargeSource()) result = 1;
    // If filling the store or writing the source failed, no benchmark runs and the program returns
    // 1.
    if (result == 0) {
      benchmark::AddCustomContext("cache entries", std::to_string(kEntries) + " of " + std::to_string(kSide) + "x" +
                                                       std::to_string(kSide) + ", " +
                                                       std::to_string(store.entryBytes / kEntries) + " bytes each");
      g_store = &store;
      benchmark::RunSpecifiedBenchmarks();
      g_store = nullptr;
    }
  }
  benchmark::Shutdown();
  return result;
}
