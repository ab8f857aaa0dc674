// The decode scheduler on a list of 30 twelve-megapixel JPEGs.
//
//   scheduler_bench [benchmark flags] [CORPUS_DIR]
//
// CORPUS_DIR (or $VISTOREL_CORPUS) is a folder made by tools/make-corpus.sh, whose
// a-12mp-baseline-q90-420.jpg becomes every item; without one the benchmark writes a
// synthetic photo-like 4000 x 3000 JPEG of its own. $VISTOREL_BENCH_PICTURE names
// another picture to make every item of (any format the kit reads, by its extension),
// so that the Pause figures can be had while each decoder decodes.
//
//   BM_WindowAnnounced/empty_cache  decode thread started on a fresh list (current item
//                                   0) until the 13 window items are announced, with
//                                   the image cache emptied before each run
//   BM_WindowAnnounced/warm_cache   the same with every item already in the cache
//   BM_KitAloneThirteenTextures     the same 13 textures decoded one after another on
//                                   one thread with the kit alone (file read, session,
//                                   one render to 256 x 256)
//   BM_PauseWithWait/load:N         one waiting Pause while the thread decodes, with N
//                                   threads of this program spinning meanwhile (a machine
//                                   load of N); the counters give the distribution (p50,
//                                   p90, p99, max)
//   BM_PauseFloor/load:N            the same with a thread of the decode thread's priority
//                                   and 5 ms slices that does no work besides reading the
//                                   clock: the kernel's part of the figures above
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_root.h"
#include "engine/DecodeFinishedListener.h"
#include "engine/IAlbumItemSource.h"
#include "engine/ImageProvider.h"
#include "engine/ShareImageCacher.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/Session.h"
#include "foundation/AcThread.h"
#include "foundation/CountedAllocation.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "support/test_images.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kItems = 30;
constexpr DWORD kWindowItems = 13;
constexpr DWORD kTextureSide = 256;

std::string g_root;
std::string g_jpeg;                  // the picture of every item
std::string g_extension = ".jpg";

// --- the list -----------------------------------------------------------------------

std::u16string ItemPath(DWORD item) {
  const std::string name = "\\photos\\item" + std::to_string(item) + g_extension;
  return std::u16string(name.begin(), name.end());
}

class ListSource : public IAlbumItemSource {
 public:
  DWORD GetCount() override { return kItems; }
  bool GetItemPath(LONG index, WCHAR path[MAX_PATH], MediaType* type) override {
    if (index < 0 || index >= static_cast<LONG>(kItems)) return false;
    const std::u16string item = ItemPath(static_cast<DWORD>(index));
    item.copy(path, item.size());
    path[item.size()] = 0;
    *type = kMediaImage;
    return true;
  }
  bool GetItemCacheInfo(LONG, WCHAR*, DWORD*, DWORD*) override { return false; }
};

// Wakes the benchmark when the window is announced.
class AnnouncementCounter : public DecodeFinishedListener {
 public:
  void OnDecodeFinished(DWORD, int) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
    changed_.notify_all();
  }
  void WaitFor(DWORD count) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    count_ = 0;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  DWORD count_ = 0;
};

// --- the pictures -------------------------------------------------------------------

// Shading of a few waves under hard-edged bands and grain: photo-like content, about
// 1.5 MB for 4000 x 3000 at quality 90 with 4:2:0 sampling.
std::string SyntheticJpeg(std::uint32_t width, std::uint32_t height) {
  std::minstd_rand grain(7);
  const test_images::Image image = test_images::Filled(width, height, [&](std::uint32_t x, std::uint32_t y) {
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    const bool band = std::fmod(3 * u + 5 * v, 0.5) < 0.1;
    const double base[3] = {120 + 80 * std::sin(7 * u + 3 * v), 120 + 70 * std::cos(5 * v - 2 * u),
                            110 + 60 * std::sin(11 * u * v)};
    std::uint8_t channel[3];
    for (int c = 0; c < 3; ++c) {
      const double value = (band ? 240 - base[c] : base[c]) + static_cast<int>(grain() % 9) - 4;
      channel[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    return test_images::Rgb{channel[0], channel[1], channel[2]};
  });
  const test_images::Bytes jpeg = test_images::EncodeJpeg(image, test_images::With<test_images::JpegOptions>([](auto& o) {
    o.quality = 90;
    o.lumaSampling = 2;
  }));
  return std::string(jpeg.begin(), jpeg.end());
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteList() {
  std::filesystem::create_directories(g_root + "/photos");
  for (DWORD item = 0; item < kItems; ++item) {
    std::ofstream(g_root + "/photos/item" + std::to_string(item) + g_extension, std::ios::binary) << g_jpeg;
  }
}

void EmptyImageCache(ShareImageCacher& cacher) {
  cacher.Release();
  std::error_code error;
  std::filesystem::remove_all(g_root + "/Application Data", error);
}

// --- the scheduler --------------------------------------------------------------------

// One list load: a new scheduler started on the list until the window is announced.
double SecondsUntilWindowAnnounced(ListSource& source, AnnouncementCounter& listener, ShareImageCacher& cacher) {
  auto provider = std::make_unique<ImageProvider>();
  provider->Init(&source, &listener, nullptr, &cacher);
  provider->ResetItems();
  listener.Reset();
  const auto start = Clock::now();
  provider->Start();
  listener.WaitFor(kWindowItems);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  provider->Deinit();
  return seconds;
}

void BM_WindowAnnounced(benchmark::State& state, bool warmCache) {
  ListSource source;
  AnnouncementCounter listener;
  ShareImageCacher cacher;
  EmptyImageCache(cacher);
  if (warmCache) {
    // One run through every item fills the cache.
    auto provider = std::make_unique<ImageProvider>();
    provider->Init(&source, &listener, nullptr, &cacher);
    provider->ResetItems();
    provider->PreDecode();
    for (DWORD item = 0; item < kItems; ++item) {
      BYTE* bmp = nullptr;
      DWORD size = 0, width = 0, height = 0;
      if (provider->ForceGetImageBitmap(item, &bmp, &size, &width, &height)) CountedFree(bmp);
    }
  }
  for (auto _ : state) {
    if (!warmCache) EmptyImageCache(cacher);
    state.SetIterationTime(SecondsUntilWindowAnnounced(source, listener, cacher));
  }
  EmptyImageCache(cacher);
}
BENCHMARK_CAPTURE(BM_WindowAnnounced, empty_cache, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowAnnounced, warm_cache, true)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the kit alone --------------------------------------------------------------------

bool DecodeTextureWithTheKit(DWORD item, CodecBuffer& texture) {
  CodecBuffer file = {};
  if (!file.LoadFile(ItemPath(item).c_str())) return false;
  CodecSession session = {};
  if (!session.OpenBuffer(file.AsCapsBuffer(), 1)) return false;
  CapsRawImage target{texture.AsCapsBuffer(), kTextureSide, kTextureSide, static_cast<std::int32_t>(texture.stride),
                      CAPS_COLOUR_RGB565};
  return session.Render(&target, nullptr);
}

void BM_KitAloneThirteenTextures(benchmark::State& state) {
  CodecBuffer texture = {};
  texture.AllocateImage(kTextureSide, kTextureSide);
  for (auto _ : state) {
    const auto start = Clock::now();
    for (DWORD item = 0; item < kWindowItems; ++item) {
      if (!DecodeTextureWithTheKit(item, texture)) state.SkipWithError("the kit failed");
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_KitAloneThirteenTextures)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- pausing ----------------------------------------------------------------------------

// Threads that spin until the object goes.
class BusyThreads {
 public:
  explicit BusyThreads(int count) {
    for (int i = 0; i < count; ++i) {
      m_threads.emplace_back([this] {
        while (!m_stop.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyThreads() {
    m_stop = true;
    for (std::thread& thread : m_threads) thread.join();
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

// Times waiting Pauses of a running `worker`, landing anywhere in its slices, and gives
// their distribution in the counters. `whilePaused` runs after each pause.
template <typename WhilePaused>
void TimePauses(benchmark::State& state, AcThread& worker, WhilePaused whilePaused) {
  std::minstd_rand jitter(11);
  std::vector<double> samples;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(500 + jitter() % 9500));
    const auto start = Clock::now();
    worker.Pause(TRUE);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
    whilePaused(samples.size());
    worker.Resume();
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))]; };
  state.counters["p50_ms"] = at(0.50) * 1e3;
  state.counters["p90_ms"] = at(0.90) * 1e3;
  state.counters["p99_ms"] = at(0.99) * 1e3;
  state.counters["max_ms"] = samples.back() * 1e3;
}

void BM_PauseWithWait(benchmark::State& state) {
  BusyThreads load(static_cast<int>(state.range(0)));
  ListSource source;
  AnnouncementCounter listener;
  ImageProvider provider;
  provider.Init(&source, &listener, nullptr, nullptr);  // no cache: every item decodes from its file
  provider.ResetItems();
  provider.Start();
  // Keep it decoding: start the list over every few pauses, before it runs dry.
  TimePauses(state, provider, [&](std::size_t pauses) {
    if (pauses % 8 == 0) provider.ResetItems();
  });
  provider.Deinit();
}

// The decode thread's protocol without its work: the same priority, and slices of
// 5 ms of the tick count made of steps that only read the clock, as the decode
// thread's slices are made of decode steps. What a waiting Pause costs here is what
// the kernel's scheduling of a 5 ms slice costs at the caller's priority.
class SliceSpinner : public AcThread {
 public:
  SliceSpinner() : AcThread(u"SliceSpinner", 4) {}
  ~SliceSpinner() override { Stop(TRUE); }

 protected:
  BOOL Step() override {
    const DWORD deadline = GetTickCount() + 5;
    while (GetTickCount() < deadline) {
    }
    return TRUE;
  }
};

void BM_PauseFloor(benchmark::State& state) {
  BusyThreads load(static_cast<int>(state.range(0)));
  SliceSpinner spinner;
  spinner.Start();
  TimePauses(state, spinner, [](std::size_t) {});
}

void PauseLoads(benchmark::internal::Benchmark* pauses) {
  pauses->ArgName("load")->Arg(0)->Arg(7)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
}
BENCHMARK(BM_PauseWithWait)->Apply(PauseLoads);
BENCHMARK(BM_PauseFloor)->Apply(PauseLoads);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* corpus = argc > 1 ? argv[1] : std::getenv("VISTOREL_CORPUS");
  const char* picture = std::getenv("VISTOREL_BENCH_PICTURE");
  std::string pictureName;
  if (picture && *picture) {
    g_jpeg = ReadWhole(picture);
    g_extension = std::filesystem::path(picture).extension().string();
    pictureName = picture;
  } else if (corpus && *corpus) {
    g_jpeg = ReadWhole(std::filesystem::path(corpus) / "a-12mp-baseline-q90-420.jpg");
    pictureName = "corpus a-12mp-baseline-q90-420.jpg";
  }
  if (g_jpeg.empty()) {
    g_jpeg = SyntheticJpeg(4000, 3000);
    g_extension = ".jpg";
    pictureName = "synthetic 4000x3000 q90";
  }
  benchmark::AddCustomContext("picture", pictureName);
  benchmark::AddCustomContext("picture_bytes", std::to_string(g_jpeg.size()));

  const BenchRoot root;
  if (!root.Made()) return 1;
  g_root = root.Path();
  WriteList();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
