// The album facade through its script interface, from Lua as the album scripts call it.
//
//   facade_bench [benchmark flags]
//
//   BM_ScriptGetImageBuffered    f:GetImage(0) of a buffered item from a Lua loop (the
//                                per-frame path); the counter frame_share_pct is one
//                                call's time as a share of a 60 Hz frame (16.7 ms)
//   BM_ScriptThumbnailUnbuffered f:GetThumbnailImage(i) of an item that is neither
//                                buffered nor in the image cache: the forced decode
//                                with its pause, its cache save and the BMP
//   BM_KitAloneTexture           the same picture's texture decoded with the kit alone
//                                (file read, session, one render to 256 x 256)
//
// The pictures are synthetic photo-like 1600 x 1200 JPEGs; the debug logger is not
// running, as in a shell without log settings.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <lua.hpp>

#include "bench_root.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/Session.h"
#include "platform/debug_output.h"
#include "platform/root.h"
#include "platform/wide.h"
#include "service/binding/VistorelModule.h"
#include "support/test_images.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 99;
constexpr DWORD kTextureSide = 256;
constexpr double kFrameSeconds = 1.0 / 60.0;

std::string g_root;

std::string PhotoJpeg(std::uint32_t width, std::uint32_t height) {
  std::minstd_rand grain(7);
  const test_images::Image image = test_images::Filled(width, height, [&](std::uint32_t x, std::uint32_t y) {
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    const std::uint8_t shade = static_cast<std::uint8_t>(120 + 80 * std::sin(7 * u + 3 * v) + grain() % 9);
    return test_images::Rgb{shade, static_cast<std::uint8_t>(255 - shade), static_cast<std::uint8_t>(grain() % 256)};
  });
  const test_images::Bytes jpeg = test_images::EncodeJpeg(image, test_images::With<test_images::JpegOptions>([](auto& o) {
    o.quality = 90;
    o.lumaSampling = 2;
  }));
  return std::string(jpeg.begin(), jpeg.end());
}

std::string PhotoName(int item) { return "photo" + std::to_string(item) + ".jpg"; }

void WriteList() {
  const std::string jpeg = PhotoJpeg(1600, 1200);
  std::filesystem::create_directories(g_root + "/photos");
  std::filesystem::create_directories(g_root + "/Application Data/ZAV/ZAV ALBUM");
  std::u16string list = u"\uFEFF";
  for (int item = 0; item < kItems; ++item) {
    std::ofstream(g_root + "/photos/" + PhotoName(item), std::ios::binary) << jpeg;
    list += platform::Utf8ToUtf16("\\photos\\" + PhotoName(item) + ":0:0\r\n");
  }
  std::ofstream(g_root + "/Application Data/ZAV/ZAV ALBUM/TX_MediaList.db", std::ios::binary)
      .write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size() * 2));
}

// A Lua state with the service's module and one initialised facade `f`.
lua_State* NewAlbumState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushcfunction(L, OpenScriptModule);
  lua_call(L, 0, 0);
  if (luaL_dostring(L, "f = ZAVVistorel() f:Init(0)") != 0) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

void BM_ScriptGetImageBuffered(benchmark::State& state) {
  lua_State* L = NewAlbumState();
  if (!L) return state.SkipWithError("no facade");
  luaL_dostring(L, "function frames(n) local f = f for i = 1, n do f:GetImage(0) end return f:IsImageBlank() end");
  constexpr int kCallsPerIteration = 100;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    lua_getglobal(L, "frames");
    lua_pushnumber(L, kCallsPerIteration);
    lua_call(L, 1, 1);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (lua_tonumber(L, -1) != 0) state.SkipWithError("item 0 is not buffered");
    lua_pop(L, 1);
  }
  const double perCall = seconds / (static_cast<double>(state.iterations()) * kCallsPerIteration);
  state.counters["us_per_call"] = perCall * 1e6;
  state.counters["frame_share_pct"] = 100.0 * perCall / kFrameSeconds;
  lua_close(L);
}
BENCHMARK(BM_ScriptGetImageBuffered)->Unit(benchmark::kMicrosecond);

void BM_ScriptThumbnailUnbuffered(benchmark::State& state) {
  // A fresh image cache, and items past the four decoded at Init: each call decodes.
  std::error_code error;
  std::filesystem::remove_all(g_root + "/Application Data/ZAV/ZAV ALBUM/Cache", error);
  lua_State* L = NewAlbumState();
  if (!L) return state.SkipWithError("no facade");
  // An item that does not decode would be removed: the count tells success.
  luaL_dostring(L, "function thumb(i) f:GetThumbnailImage(i) return f:GetImageCount() end");
  int item = 4;
  for (auto _ : state) {
    const auto start = Clock::now();
    lua_getglobal(L, "thumb");
    lua_pushnumber(L, item++);
    lua_call(L, 1, 1);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (lua_tonumber(L, -1) != kItems) state.SkipWithError("an item did not decode");
    lua_pop(L, 1);
  }
  lua_close(L);
}
BENCHMARK(BM_ScriptThumbnailUnbuffered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kItems - 4);

void BM_KitAloneTexture(benchmark::State& state) {
  CodecBuffer texture = {};
  texture.AllocateImage(kTextureSide, kTextureSide);
  int item = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    CodecBuffer file = {};
    const std::u16string path = platform::Utf8ToUtf16("\\photos\\" + PhotoName(item++ % kItems));
    bool ok = file.LoadFile(path.c_str());
    CodecSession session = {};
    ok = ok && session.OpenBuffer(file.AsCapsBuffer(), 1);
    CapsRawImage target{texture.AsCapsBuffer(), kTextureSide, kTextureSide, static_cast<std::int32_t>(texture.stride),
                        CAPS_COLOUR_RGB565};
    ok = ok && session.Render(&target, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok) state.SkipWithError("the kit failed");
  }
}
BENCHMARK(BM_KitAloneTexture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kItems - 4);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const BenchRoot root;
  if (!root.Made()) return 1;
  g_root = root.Path();
  platform::SetDebugOutputToStderr(false);
  WriteList();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
