// Decoding a picture to a 256 x 256 RGB565 texture the way the decode task asks
// (the file's bytes in memory, Exif orientation read, a quarter turn, a centred
// square crop, a kit task stepped to its end), against the floor: the same JPEG
// decoded straight with libjpeg-turbo at scale 1/8 to RGB565, without resampling.
//
//   kit_decode_bench [benchmark flags] [CORPUS_DIR]
//
// CORPUS_DIR (or $VISTOREL_CORPUS) is a folder made by tools/make-corpus.sh; without
// one the benchmark writes synthetic pictures of the same sizes. Each kit figure
// carries its processor time as a multiple of the floor's, decoded alongside in the
// same iterations (x_floor), and the peak of UsedSize above its starting value while
// it ran (peak_used).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "caps/caps.h"
#include "engine/ExifRotation.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/MemoryHooks.h"
#include "engine/caps/Session.h"
#include "foundation/CountedAllocation.h"
#include "support/test_images.h"

namespace {

using test_images::Bytes;

// Processor time of this thread, so that other work on the machine weighs little.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

constexpr DWORD kTextureSide = 256;

// The pictures, from the corpus or made here.
Bytes g_baseline, g_progressive, g_png, g_gif;

// UsedSize's highest value, sampled at every allocation of the kit.
std::uint32_t g_peakUsed = 0;

void* SampleUsedSize(std::uint32_t size) {
  void* block = CapsMemAlloc(size);
  g_peakUsed = std::max(g_peakUsed, UsedSize.load());
  return block;
}

// --- synthetic pictures ---------------------------------------------------------

// Photo-like content: smooth shading of a few waves, hard-edged shapes and grain.
test_images::Image PhotoPixels(std::uint32_t width, std::uint32_t height) {
  std::uint32_t state = 12345;
  return test_images::Filled(width, height, [&](std::uint32_t x, std::uint32_t y) {
    double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
    double shade[3] = {128 + 90 * std::sin(6.1 * u + 2.3 * v), 128 + 80 * std::sin(4.7 * v - 3.1 * u + 1.0),
                       128 + 70 * std::cos(9.3 * u * v + 0.5)};
    bool shape = std::fmod(u * 7 + v * 5, 1.0) < 0.3 && std::fmod(u * 3 - v * 11 + 4, 1.0) < 0.4;
    std::uint8_t channels[3];
    for (int c = 0; c < 3; ++c) {
      state = state * 1664525u + 1013904223u;
      double value = (shape ? 255 - shade[c] : shade[c]) + static_cast<int>(state >> 28) - 8;
      channels[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    return test_images::Rgb{channels[0], channels[1], channels[2]};
  });
}

// The corpus's JPEGs: quality 90 with 4:2:0 chroma, baseline or progressive.
Bytes CameraLikeJpeg(const test_images::Image& photo, bool progressive) {
  return test_images::EncodeJpeg(photo, test_images::With<test_images::JpegOptions>([&](auto& options) {
                                   options.quality = 90;
                                   options.lumaSampling = 2;
                                   options.progressive = progressive;
                                 }));
}

// 256 colours: a 6 x 7 x 6 cube with an ordered dither.
Bytes DitheredGif(const test_images::Image& photo) {
  const std::uint32_t width = photo.width, height = photo.height;
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        colours[(r * 7 + g) * 6 + b] = GifColorType{static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 42),
                                                    static_cast<GifByteType>(b * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  Bytes bytes;
  int error = 0;
  GifFileType* gif = test_images::OpenGifWriter(&bytes, &error);
  EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
  std::vector<GifPixelType> line(width);
  const int dither[4] = {0, 2, 3, 1};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const test_images::Rgb p = photo.At(x, y);
      int d = dither[(y % 2) * 2 + x % 2];
      int r = std::min(5, (p.r * 5 + d * 64) / 255), g = std::min(6, (p.g * 6 + d * 64) / 255),
          b = std::min(5, (p.b * 5 + d * 64) / 255);
      line[x] = static_cast<GifPixelType>((r * 7 + g) * 6 + b);
    }
    EGifPutLine(gif, line.data(), static_cast<int>(width));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadPictures(const std::string& corpus) {
  if (!corpus.empty()) {
    g_baseline = ReadFile(corpus + "/a-12mp-baseline-q90-420.jpg");
    g_progressive = ReadFile(corpus + "/b-12mp-progressive-q90-420.jpg");
    g_png = ReadFile(corpus + "/c-8mp.png");
    g_gif = ReadFile(corpus + "/d-2mp.gif");
    if (!g_baseline.empty() && !g_progressive.empty() && !g_png.empty() && !g_gif.empty()) {
      std::printf("corpus: %s\n", corpus.c_str());
      return;
    }
    std::printf("corpus %s incomplete; using synthetic pictures\n", corpus.c_str());
  }
  const test_images::Image photo = PhotoPixels(4000, 3000);
  g_baseline = CameraLikeJpeg(photo, false);
  g_progressive = CameraLikeJpeg(photo, true);
  g_png = test_images::EncodePng(PhotoPixels(3264, 2448));
  g_gif = DitheredGif(PhotoPixels(1632, 1224));
  std::printf("synthetic pictures: 4000x3000 JPEG (%zu and %zu bytes), 3264x2448 PNG, 1632x1224 GIF\n",
              g_baseline.size(), g_progressive.size());
}

// --- the floor ------------------------------------------------------------------

void DecodeFloor(const Bytes& jpeg, std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_RGB565;
  jpeg_start_decompress(&cinfo);
  row.resize(std::size_t{cinfo.output_width} * 2);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void BM_FloorLibjpegTurboOneEighth(benchmark::State& state) {
  std::vector<std::uint8_t> row;
  for (auto _ : state) {
    DecodeFloor(g_baseline, row);
    benchmark::DoNotOptimize(row.data());
  }
}

// --- the kit ----------------------------------------------------------------------

// One texture as the decode task makes it; false when the kit fails.
bool DecodeTexture(const Bytes& bytes, int format, CodecBuffer& texture) {
  CodecBuffer file = {};
  file.data = const_cast<BYTE*>(bytes.data());
  file.size = static_cast<DWORD>(bytes.size());
  file.notOwned = 1;
  // Upright photos of a phone held on its side: a quarter turn unless Exif says otherwise.
  CapsExif* exif = nullptr;
  int rotation = static_cast<int>(ExifRotation(CapsExifOpenFromBuffer(file.AsCapsBuffer(), &exif), exif));
  if (rotation == 0) rotation = 90;
  CodecSession session = {};
  if (!session.OpenBuffer(file.AsCapsBuffer(), format)) return false;
  if (session.BeginRotation()) {
    session.Rotate(rotation);
    CapsRotationEnd(session.session);
  }
  LONG width = rotation % 180 ? session.sourceHeight : session.sourceWidth;
  LONG height = rotation % 180 ? session.sourceWidth : session.sourceHeight;
  LONG side = std::min(width, height);
  CapsCropAdd(session.session, (width - side) / 2, (height - side) / 2, side, side);
  CapsRawImage target{texture.AsCapsBuffer(), kTextureSide, kTextureSide, static_cast<std::int32_t>(texture.stride),
                      CAPS_COLOUR_RGB565};
  CapsTask* task = nullptr;
  if (!session.Render(&target, &task)) return false;
  CapsResult result;
  while ((result = CapsTaskStep(task)) == CERR_OK) {
  }
  ReleaseCapsTask(&task);
  return result == CRES_TASK_COMPLETE;
}

// Each iteration decodes the floor too, outside the timed part, so that x_floor
// compares runs made under the same load.
void BM_Kit(benchmark::State& state, const Bytes* bytes, int format) {
  CodecBuffer texture = {};
  texture.AllocateImage(kTextureSide, kTextureSide);
  std::vector<std::uint8_t> row;
  double kitSeconds = 0, floorSeconds = 0;
  std::uint32_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    double begin = ThreadSeconds();
    DecodeFloor(g_baseline, row);
    floorSeconds += ThreadSeconds() - begin;
    state.ResumeTiming();
    const std::uint32_t start = UsedSize.load();
    g_peakUsed = start;
    begin = ThreadSeconds();
    if (!DecodeTexture(*bytes, format, texture)) {
      state.SkipWithError("the kit failed to decode");
      return;
    }
    kitSeconds += ThreadSeconds() - begin;
    peak = std::max(peak, g_peakUsed - start);
    benchmark::DoNotOptimize(texture.data);
  }
  state.counters["x_floor"] = kitSeconds / floorSeconds;
  state.counters["peak_used"] = benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* fromEnvironment = std::getenv("VISTOREL_CORPUS");
  std::string corpus = argc > 1 ? argv[1] : fromEnvironment ? fromEnvironment : "";
  CapsSetMemoryHooks(SampleUsedSize, CapsMemFree);
  LoadPictures(corpus);
  benchmark::RegisterBenchmark("Floor/libjpeg-turbo-1/8-rgb565/12MP", BM_FloorLibjpegTurboOneEighth)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Kit/baseline-jpeg/12MP", BM_Kit, &g_baseline, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Kit/progressive-jpeg/12MP", BM_Kit, &g_progressive, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Kit/png/8MP", BM_Kit, &g_png, 2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Kit/gif/2MP", BM_Kit, &g_gif, 3)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
