// Decoding pictures to a 256 x 256 RGB565 texture the way the decode task asks (the
// file's bytes in memory, Exif orientation read, a quarter turn unless Exif says
// otherwise, a centred square crop, a kit task stepped to its end), each against its
// own floor: the same file decoded straight by its codec library at the scale the kit
// chooses (libjpeg-turbo at M/8 to RGB565, libpng, giflib, libtiff to rows), without
// resampling.
//
//   kit_decode_bench [CORPUS_DIR] [REPEATS]
//
// CORPUS_DIR (or $VISTOREL_CORPUS) is a folder made by tools/make-corpus.sh (with its
// real/ photographs, and p-48mp-progressive.jpg when present); without one the
// benchmark writes synthetic pictures of the same sizes (a 48-megapixel progressive
// JPEG among them). Kit and floor run alternately
// in one loop on a thread of their own, each figure the median of the repeats in
// processor time of that thread.
// Printed per picture: kit and floor milliseconds and their ratio, the kit's cost per
// output pixel, its longest step in wall time and in processor time, and the peak of
// UsedSize above its starting value.
// The cache hit is a 256 x 256 entry JPEG (quality 90, 4:2:0) rendered to its own
// size, against libjpeg-turbo decoding it at 1/1; its cost is also given as a share of
// the cold 12-megapixel decode.
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

struct Picture {
  std::string name;
  int format;
  Bytes bytes;
  bool cacheHit = false;  // rendered at its own size, without rotation or crop
};

std::vector<Picture> LoadPictures(const std::string& corpus) {
  std::vector<Picture> pictures;
  if (!corpus.empty()) {
    const std::pair<const char*, int> files[] = {
        {"a-12mp-baseline-q90-420.jpg", 1}, {"b-12mp-progressive-q90-420.jpg", 1},
        {"e-12mp-orient6-exifthumb.jpg", 1}, {"p-48mp-progressive.jpg", 1},
        {"real/Elephants_5640x3172.jpg", 1}, {"real/Elephants_3840x2160.jpg", 1},
        {"real/Wood.jpg", 1}, {"real/Storm.jpg", 1}, {"real/Blinds.jpg", 1},
        {"c-8mp.png", 2}, {"d-2mp.gif", 3}, {"f-2mp.tif", 6}};
    for (auto [name, format] : files) {
      Bytes bytes = ReadFile(corpus + "/" + name);
      if (!bytes.empty()) pictures.push_back({name, format, std::move(bytes)});
    }
  }
  if (pictures.empty()) {
    const test_images::Image photo = PhotoPixels(4000, 3000);
    pictures.push_back({"synthetic-12mp-baseline.jpg", 1, CameraLikeJpeg(photo, false)});
    pictures.push_back({"synthetic-12mp-progressive.jpg", 1, CameraLikeJpeg(photo, true)});
    pictures.push_back({"synthetic-8mp.png", 2, test_images::EncodePng(PhotoPixels(3264, 2448))});
    pictures.push_back({"synthetic-2mp.gif", 3, DitheredGif(PhotoPixels(1632, 1224))});
    // A phone's 48-megapixel progressive photo: its coefficients take some 140 MiB
    // of 2 MiB chunks, which the last steps give back.
    pictures.push_back({"synthetic-48mp-progressive.jpg", 1, CameraLikeJpeg(PhotoPixels(8000, 6000), true)});
  }
  // Small photographs: 1 megapixel and 2560 wide, made from the first picture's content.
  const test_images::Image small = PhotoPixels(1152, 864), wide = PhotoPixels(2560, 1600);
  pictures.push_back({"small-1mp-1152x864.jpg", 1, CameraLikeJpeg(small, false)});
  pictures.push_back({"small-2560x1600.jpg", 1, CameraLikeJpeg(wide, false)});
  // A cache entry's JPEG: the texture of a photo at quality 90, 4:2:0.
  pictures.push_back({"cache-hit-256x256.jpg", 1, CameraLikeJpeg(PhotoPixels(256, 256), false), true});
  return pictures;
}

// --- the floors -----------------------------------------------------------------

// The smallest M of M/8 that the kit chooses for a square crop of `side` to the texture.
int KitJpegScale(std::uint32_t side) {
  for (int m = 1; m < 8; ++m) {
    if (std::uint64_t{side} * m >= std::uint64_t{kTextureSide} * 8) return m;
  }
  return 8;
}

void JpegFloor(const Bytes& jpeg, bool ownSize, std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = ownSize ? 8 : KitJpegScale(std::min(cinfo.image_width, cinfo.image_height));
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_RGB565;
  jpeg_start_decompress(&cinfo);
  row.resize(std::size_t{cinfo.output_width} * 2);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

struct MemoryReader {
  const Bytes* bytes;
  std::size_t position;
};

void PngFloor(const Bytes& bytes, std::vector<std::uint8_t>& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&bytes, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, size_t length) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
    std::size_t n = std::min(length, r->bytes->size() - r->position);
    std::memcpy(data, r->bytes->data() + r->position, n);
    r->position += n;
  });
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

void GifFloor(const Bytes& bytes, std::vector<std::uint8_t>& row) {
  MemoryReader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, [](GifFileType* g, GifByteType* data, int length) {
    auto* r = static_cast<MemoryReader*>(g->UserData);
    std::size_t n = std::min(static_cast<std::size_t>(length), r->bytes->size() - r->position);
    std::memcpy(data, r->bytes->data() + r->position, n);
    r->position += n;
    return static_cast<int>(n);
  }, &error);
  GifRecordType record;
  while (DGifGetRecordType(gif, &record) == GIF_OK && record != IMAGE_DESC_RECORD_TYPE) {
    int code;
    GifByteType* block;
    DGifGetExtension(gif, &code, &block);
    while (block) DGifGetExtensionNext(gif, &block);
  }
  DGifGetImageDesc(gif);
  row.resize(static_cast<std::size_t>(gif->Image.Width));
  for (int y = 0; y < gif->Image.Height; ++y) DGifGetLine(gif, row.data(), gif->Image.Width);
  DGifCloseFile(gif, &error);
}

void TiffFloor(const std::string& path, std::vector<std::uint8_t>& row) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return;
  row.resize(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  std::uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  for (std::uint32_t y = 0; y < height; ++y) TIFFReadScanline(tiff, row.data(), y);
  TIFFClose(tiff);
}

// --- the kit ----------------------------------------------------------------------

struct KitRun {
  bool ok;
  double longestStepMs;     // wall time
  double longestStepCpuMs;  // processor time of this thread, which other work on the machine does not stretch
};

double WallMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// One texture as the decode task makes it.
KitRun DecodeTexture(const Picture& picture, CodecBuffer& texture) {
  KitRun run{false, 0, 0};
  CodecBuffer file = {};
  file.data = const_cast<BYTE*>(picture.bytes.data());
  file.size = static_cast<DWORD>(picture.bytes.size());
  file.notOwned = 1;
  CodecSession session = {};
  if (!session.OpenBuffer(file.AsCapsBuffer(), picture.format)) return run;
  if (!picture.cacheHit) {
    // Upright photos of a phone held on its side: a quarter turn unless Exif says otherwise.
    CapsExif* exif = nullptr;
    int rotation = static_cast<int>(ExifRotation(CapsExifOpenFromBuffer(file.AsCapsBuffer(), &exif), exif));
    if (rotation == 0) rotation = 90;
    if (session.BeginRotation()) {
      session.Rotate(rotation);
      CapsRotationEnd(session.session);
    }
    LONG width = rotation % 180 ? session.sourceHeight : session.sourceWidth;
    LONG height = rotation % 180 ? session.sourceWidth : session.sourceHeight;
    LONG side = std::min(width, height);
    CapsCropAdd(session.session, (width - side) / 2, (height - side) / 2, side, side);
  }
  CapsRawImage target{texture.AsCapsBuffer(), kTextureSide, kTextureSide, static_cast<std::int32_t>(texture.stride),
                      CAPS_COLOUR_RGB565};
  CapsTask* task = nullptr;
  if (!session.Render(&target, &task)) return run;
  CapsResult result;
  auto timed = [&run](auto&& step) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = ThreadSeconds();
    step();
    run.longestStepCpuMs = std::max(run.longestStepCpuMs, (ThreadSeconds() - cpuBegin) * 1e3);
    run.longestStepMs = std::max(run.longestStepMs, WallMs(begin));
  };
  do {
    timed([&] { result = CapsTaskStep(task); });
  } while (result == CERR_OK);
  timed([&] { ReleaseCapsTask(&task); });
  run.ok = result == CRES_TASK_COMPLETE;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void MeasurePictures(const std::string& corpus, int repeats) {
  CapsSetMemoryHooks(SampleUsedSize, CapsMemFree);
  std::vector<Picture> pictures = LoadPictures(corpus);
  CodecBuffer texture = {};
  texture.AllocateImage(kTextureSide, kTextureSide);
  std::vector<std::uint8_t> row;
  std::printf("%-32s %9s %9s %8s %11s %11s %10s %9s %9s\n", "picture", "kit ms", "floor ms", "x_floor", "kit ns/px",
              "floor ns/px", "step ms", "step cpu", "peak MiB");
  double coldBaseline = 0, cacheHit = 0;
  for (const Picture& picture : pictures) {
    std::vector<double> kit, floor;
    double longestStep = 0, longestStepCpu = 0;
    std::uint32_t peak = 0;
    bool ok = true;
    const std::string path = corpus + "/" + picture.name;
    for (int i = 0; i < repeats && ok; ++i) {
      double begin = ThreadSeconds();
      switch (picture.format) {
        case 1: JpegFloor(picture.bytes, picture.cacheHit, row); break;
        case 2: PngFloor(picture.bytes, row); break;
        case 3: GifFloor(picture.bytes, row); break;
        case 6: TiffFloor(path, row); break;
      }
      floor.push_back(ThreadSeconds() - begin);
      const std::uint32_t start = UsedSize.load();
      g_peakUsed = start;
      begin = ThreadSeconds();
      KitRun run = DecodeTexture(picture, texture);
      kit.push_back(ThreadSeconds() - begin);
      ok = run.ok;
      longestStep = std::max(longestStep, run.longestStepMs);
      longestStepCpu = std::max(longestStepCpu, run.longestStepCpuMs);
      peak = std::max(peak, g_peakUsed - start);
    }
    if (!ok) {
      std::printf("%-32s the kit refused it\n", picture.name.c_str());
      continue;
    }
    const double kitMs = Median(kit) * 1e3, floorMs = Median(floor) * 1e3;
    const double pixels = double{kTextureSide} * kTextureSide;
    std::printf("%-32s %9.3f %9.3f %8.2f %11.1f %11.1f %10.2f %9.2f %9.1f\n", picture.name.c_str(), kitMs, floorMs,
                kitMs / floorMs, kitMs * 1e6 / pixels, floorMs * 1e6 / pixels, longestStep, longestStepCpu,
                peak / 1048576.0);
    if (picture.name.rfind("a-12mp", 0) == 0 || picture.name.rfind("synthetic-12mp-baseline", 0) == 0) coldBaseline = kitMs;
    if (picture.cacheHit) cacheHit = kitMs;
  }
  if (coldBaseline > 0 && cacheHit > 0) {
    std::printf("cache hit / cold 12 MP baseline decode: 1/%.1f\n", coldBaseline / cacheHit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* fromEnvironment = std::getenv("VISTOREL_CORPUS");
  std::string corpus = argc > 1 ? argv[1] : fromEnvironment ? fromEnvironment : "";
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  // On a thread of its own, as the service decodes on its decode thread: the C heap
  // gives such a thread an arena of its own, which hands memory back to the system
  // otherwise than the main heap does.
  std::thread decoder(MeasurePictures, corpus, repeats);
  decoder.join();
  return 0;
}
