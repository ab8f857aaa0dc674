// The image decode task on a 12-megapixel JPEG: run to its end, run in the decode
// thread's 5 ms slices, and served from the image cache.
//
// The source is $VISTOREL_CORPUS/a-12mp-baseline-q90-420.jpg (tools/make-corpus.sh)
// when that file exists, else a synthetic 4000 x 3000 JPEG written here.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "caps/caps.h"
#include "engine/DecodeBuffer.h"
#include "engine/QTask_ImageDecode.h"
#include "engine/ShareImageCacher.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/root.h"

namespace {

// A device path; BenchRoot resolves it to a disk path below the temporary root, and the task opens
// it under this name.
constexpr char16_t kSourcePath[] = u"\\My Documents\\photo.jpg";

// A photo-like picture (gradients, blocks and grain) encoded by the kit at quality 90.
std::string SyntheticJpeg(int width, int height) {
  // Rows are packed without padding: 4000 pixels take 12000 bytes, and 3000 rows take 36 million.
  const int stride = width * 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
  // A fixed seed gives the same picture, and so comparable times, in every run.
  unsigned noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Four bits of the generator's state, so the grain lies between 0 and 15.
      const int grain = static_cast<int>((noise >> 16) & 15);
      uint8_t* p = &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
      // Blocks of 97 x 89 pixels alternate between a dark level of 50 to 65 and a bright one of
      // 190 to 205. At x = 100, y = 0 the block numbers are 1 and 0, which gives the bright one.
      p[0] = static_cast<uint8_t>((((x / 97) ^ (y / 89)) & 1) ? 190 + grain : 50 + grain);
      // The gradient plus grain can pass 255 and then wraps: near the bottom 254 + 15 = 269
      // becomes 13.
      p[1] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
      p[2] = static_cast<uint8_t>((x * 255 / width + grain) & 0xFF);
    }
  }
  // Borrows the vector's memory, so `pixels` must outlive the encoding, and `raw` is not passed to
  // CapsBufferDestroy.
  CapsBuffer raw{static_cast<uint32_t>(pixels.size()), pixels.data()};
  const CapsRawImage image{&raw, width, height, stride, CAPS_COLOUR_BGR888};
  CapsSession* session = nullptr;
  CapsBuffer* jpeg = nullptr;
  // The chain stops at the first failure, so the encoder runs only with both a session and a
  // target buffer.
  if (CapsSessionCreateFromRawImage(&image, &session) != CERR_OK || CapsBufferCreate(0, &jpeg) != CERR_OK ||
      CapsSessionEncodeToBuffer(session, jpeg, 0, width, height, 1, 1, nullptr) != CERR_OK) {
    std::fprintf(stderr, "cannot make the synthetic JPEG\n");
    std::abort();
  }
  // Copied out before the buffer that owns the data is destroyed.
  std::string bytes(reinterpret_cast<const char*>(jpeg->data), jpeg->size);
  CapsBufferDestroy(jpeg);
  CapsSessionDestroy(session);
  return bytes;
}

std::string SourceBytes() {
  if (const char* corpus = std::getenv("VISTOREL_CORPUS")) {
    std::ifstream in(std::string(corpus) + "/a-12mp-baseline-q90-420.jpg", std::ios::binary);
    // A file that cannot be opened is no error; the synthetic picture takes its place.
    if (in) return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return SyntheticJpeg(4000, 3000);
}

// A fresh root holding the source file; the debug output stays quiet.
struct BenchRoot {
  BenchRoot() {
    platform::SetDebugOutputToStderr(false);
    std::string pattern = "/tmp/vistorel-bench-XXXXXX";
    // mkdtemp replaces the X's in `pattern` itself, so the string holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    platform::SetRootDirectory(root);
    std::string diskPath;
    if (!platform::ResolveDevicePath(kSourcePath, &diskPath)) std::abort();
    std::filesystem::create_directories(std::filesystem::path(diskPath).parent_path());
    const std::string bytes = SourceBytes();
    sourceBytes = bytes.size();
    std::ofstream(diskPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~BenchRoot() {
    // With an error code remove_all reports a file system failure instead of throwing, which would
    // end the program from a destructor.
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  std::string root;
  size_t sourceBytes = 0;
};

BenchRoot& Root() {
  // Built by the first benchmark that asks for it, shared by the others and removed at exit.
  static BenchRoot root;
  return root;
}

// Makes the task ready for one decode of the source. `block` must hold kDecodeBufferBytes and
// outlive the run; a null `cacher` makes it a decode without the cache.
void SetUpTask(QTask_ImageDecode& task, BYTE* block, ShareImageCacher* cacher) {
  task.Reset();
  // std::size counts the terminator, so the copied path is terminated too.
  std::char_traits<char16_t>::copy(task.m_Path, kSourcePath, std::size(kSourcePath));
  task.m_Cacher = cacher;
  task.UseExternalOutput(block, kDecodeBufferBytes);
}

void RequireDone(benchmark::State& state, const QTask_ImageDecode& task) {
  // Without this check, a decode that fails early would be reported as a fast one.
  if (task.m_Result != QTask::kResultDone) state.SkipWithError("decode failed");
}

void BM_DecodeRunToEnd(benchmark::State& state) {
  // Called before the loop, so making the root and the source file is not timed.
  Root();
  // One block serves all iterations, which keeps its allocation out of the measurement.
  std::vector<BYTE> block(kDecodeBufferBytes);
  QTask_ImageDecode task;
  for (auto _ : state) {
    SetUpTask(task, block.data(), nullptr);
    task.RunToEnd();
    RequireDone(state, task);
  }
  state.counters["source_MB"] = static_cast<double>(Root().sourceBytes) / 1e6;
}

void BM_DecodeInSlices(benchmark::State& state) {
  Root();
  std::vector<BYTE> block(kDecodeBufferBytes);
  QTask_ImageDecode task;
  double slices = 0;
  double longestStepMs = 0;
  double steps = 0;
  for (auto _ : state) {
    SetUpTask(task, block.data(), nullptr);
    while (task.m_RunState != QTask::kRunFinished) {
      // The deadline is an absolute tick count, taken anew for each slice. The last slice counts
      // as a whole one even if it ends early.
      task.RunFor(GetTickCount() + 5);
      ++slices;
    }
    RequireDone(state, task);
    // One further decode step by step, untimed, for the longest single step.
    state.PauseTiming();
    // Timing every step would disturb the main measurement, so the steps are measured on a
    // separate decode.
    SetUpTask(task, block.data(), nullptr);
    while (task.m_RunState != QTask::kRunFinished) {
      const auto begin = std::chrono::steady_clock::now();
      task.RunFor(0);  // a past deadline: exactly one step
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
      longestStepMs = std::max(longestStepMs, took.count());
      ++steps;
    }
    state.ResumeTiming();
  }
  // Each iteration adds one timed decode to `slices` and one untimed decode to `steps`, so both
  // are divided by the same count: 250 slices over 10 iterations are 25 per decode. The longest
  // step is a maximum over all iterations and is not averaged.
  const double runs = static_cast<double>(state.iterations());
  state.counters["slices"] = slices / runs;
  state.counters["steps"] = steps / runs;
  state.counters["longest_step_ms"] = longestStepMs;
}

void BM_DecodeFromCache(benchmark::State& state) {
  Root();
  std::vector<BYTE> block(kDecodeBufferBytes);
  // Local to the call, so each run of this benchmark begins with its own cache and fills it before
  // the timed loop.
  ShareImageCacher cacher;
  QTask_ImageDecode task;
  SetUpTask(task, block.data(), &cacher);  // the first decode fills the cache
  task.RunToEnd();
  for (auto _ : state) {
    SetUpTask(task, block.data(), &cacher);
    task.RunToEnd();
    RequireDone(state, task);
    // A silent miss would measure a full decode under the cache's name.
    if (!task.m_UsedCache) state.SkipWithError("not served from the cache");
  }
}

BENCHMARK(BM_DecodeRunToEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInSlices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFromCache)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
