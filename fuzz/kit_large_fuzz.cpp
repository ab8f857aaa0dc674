// The kit's decoders over crafted pictures of any declared size: the first byte
// names the format, the rest is the file. Each is rendered whole into a texture
// through a stepped task, as the decode thread renders it, with the kit's memory
// counted. A unit fails when it takes longer than its time budget or when the kit
// holds more memory than its limit allows: both mean work or memory that the
// file's own bytes do not bound.
//
//   VISTOREL_FUZZ_UNIT_MS      the time budget of one unit (default 2000)
//   VISTOREL_FUZZ_MEMORY_MB    the most the kit may hold at once (default: the kit's
//                              render limit and 64 MB for the session's own data)
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "caps/caps.h"

namespace {

constexpr std::int32_t kFormats[] = {CAPS_FORMAT_JPEG, CAPS_FORMAT_PNG,  CAPS_FORMAT_GIF,
                                   CAPS_FORMAT_BMP,  CAPS_FORMAT_WBMP, CAPS_FORMAT_TIFF};
constexpr const char* kFormatNames[] = {"JPEG", "PNG", "GIF", "BMP", "WBMP", "TIFF"};

std::size_t Setting(const char* name, std::size_t otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

const std::size_t kUnitMs = Setting("VISTOREL_FUZZ_UNIT_MS", 2000);
const std::size_t kMemoryLimit =
    Setting("VISTOREL_FUZZ_MEMORY_MB", CAPS_MAX_DECODE_MEMORY / (1024 * 1024) + 64) * 1024 * 1024;

// The kit's memory, with a size header so that frees are counted too.
std::size_t g_held = 0, g_peak = 0;

void* Allocate(uint32_t size) {
  if (g_held + size > kMemoryLimit) {
    std::fprintf(stderr, "kit_large_fuzz: the kit holds %zu bytes and asks %u more, over %zu\n", g_held, size,
                 kMemoryLimit);
    std::abort();
  }
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) return nullptr;
  *block = size;
  g_held += size;
  if (g_held > g_peak) g_peak = g_held;
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Free(void* pointer) {
  if (!pointer) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
  g_held -= *block;
  std::free(block);
}

void RenderWhole(CapsSession* session, std::int32_t width, std::int32_t height) {
  const auto bytes = static_cast<std::uint32_t>(width * 2 * height);
  auto pixels = std::make_unique<std::uint8_t[]>(bytes);
  CapsBuffer buffer{bytes, pixels.get()};
  CapsRawImage target{&buffer, width, height, width * 2, CAPS_COLOUR_RGB565};
  CapsTask* task = nullptr;
  if (CapsSessionRenderToRawImage(session, &target, 1, &task) != CERR_OK) return;
  while (CapsTaskStep(task) == CERR_OK) {
  }
  CapsTaskDestroy(task);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CapsSetMemoryHooks(&Allocate, &Free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t format = data[0] % (sizeof kFormats / sizeof kFormats[0]);
  const auto begun = std::chrono::steady_clock::now();
  // An exact copy, so that a read past the end is caught.
  auto bytes = std::make_unique<std::uint8_t[]>(size - 1);
  std::memcpy(bytes.get(), data + 1, size - 1);
  CapsBuffer encoded{static_cast<std::uint32_t>(size - 1), bytes.get()};
  CapsSession* session = nullptr;
  std::int32_t width = 0, height = 0;
  if (CapsSessionCreateFromBuffer(&encoded, kFormats[format], &session) == CERR_OK) {
    if (CapsSessionGetSourceSize(session, &width, &height) == CERR_OK) {
      RenderWhole(session, 256, 256);  // the largest texture's side
      RenderWhole(session, 512, 256);
    }
    CapsSessionDestroy(session);
  }
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
  if (static_cast<std::size_t>(took) > kUnitMs) {
    std::fprintf(stderr, "kit_large_fuzz: a %s of %zu bytes declaring %d x %d took %lld ms, over %zu (peak %zu bytes)\n",
                 kFormatNames[format], size - 1, width, height, static_cast<long long>(took), kUnitMs, g_peak);
    std::abort();
  }
  g_peak = 0;
  return 0;
}
