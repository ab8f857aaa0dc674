// Small patterned images for the tests and benchmarks, written with the codec
// libraries (JPEG, PNG, GIF, TIFF, and Exif blocks with libexif) or byte by byte
// (BMP, WBMP). Header-only: a program that includes it links the codec libraries
// (and zlib).
#pragma once

#include <gif_lib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace test_images {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
  // The palette searches in the encoders rely on this equality.
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  // Without the int casts the components would be streamed as characters, not numbers.
  return out << "(" << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ")";
}

// Colours that RGB565 holds exactly.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kCyan{0, 255, 255};

// Options from their defaults, changed by `change`: With<JpegOptions>([](auto& o) { o.progressive = true; }).
template <class Options, class Change>
Options With(Change change) {
  Options options;
  change(options);
  return options;
}

// Pixels are stored row by row without padding, and `pixels` must hold width × height of them. At
// checks no bounds: with width 4, At(1, 2) is index 2 * 4 + 1 = 9.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgb> pixels;  // top row first
  Rgb At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
  Rgb& At(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
};

inline Image Filled(std::uint32_t width, std::uint32_t height, std::function<Rgb(std::uint32_t, std::uint32_t)> colour) {
  Image image{width, height, std::vector<Rgb>(std::size_t{width} * height)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.At(x, y) = colour(x, y);
  return image;
}

// Four quadrants: red top left, green top right, blue bottom left, yellow bottom right.
inline Image Quadrants(std::uint32_t width, std::uint32_t height) {
  return Filled(width, height, [=](std::uint32_t x, std::uint32_t y) {
    // The halves round down, so an odd size gives its extra column or row to the right or bottom:
    // with width 5, columns 0 and 1 are left and 2 to 4 right.
    bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
  });
}

// Vertical bands of the given colours, equally wide.
inline Image Bands(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& colours) {
  // Scales x to a colour index, which stays below the number of colours because x is below width.
  // With width 8 and three colours, x 0 to 2 gives index 0, 3 to 5 gives 1, and 6 and 7 give 2, so
  // bands can differ by a pixel.
  return Filled(width, height, [&](std::uint32_t x, std::uint32_t) { return colours[x * colours.size() / width]; });
}

// --- RGB565, as the UI engine's images hold their pixels -----------------

// The colour cut to RGB565: the high bits of each channel.
inline std::uint16_t Rgb565(Rgb c) {
  return static_cast<std::uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
}

inline std::vector<std::uint16_t> Rgb565Of(const Image& image) {
  std::vector<std::uint16_t> pixels;
  for (const Rgb& c : image.pixels) pixels.push_back(Rgb565(c));
  return pixels;
}

// Scattered RGB565 words, rows top first: each pixel unlike its neighbours, so that
// a pixel out of place shows.
inline std::vector<std::uint16_t> Rgb565Pattern(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint16_t> pixels(std::size_t{width} * height);
  for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  return pixels;
}

// --- JPEG -----------------------------------------------------------------

struct JpegOptions {
  int quality = 95;
  bool progressive = false;
  bool grayscale = false;
  bool cmyk = false;            // Adobe-style inverted CMYK
  int lumaSampling = 1;         // 1: 4:4:4, 2: 4:2:0
  Bytes app1;                   // an APP1 payload written after SOI
};

// A JPEG compressor writing to memory: the picture is set up in `cinfo` and its rows
// written, then Finish gives the file.
class JpegMemoryWriter {
 public:
  JpegMemoryWriter() {
    // The error manager has to be in place first, as jpeg_create_compress already reports through
    // it.
    cinfo.err = jpeg_std_error(&error_);
    jpeg_create_compress(&cinfo);
    // The destination keeps the addresses of out_ and outSize_ and fills them in when the
    // compression finishes.
    jpeg_mem_dest(&cinfo, &out_, &outSize_);
  }
  // A copy's cinfo would still point to this object's error_ and output fields, and both
  // destructors would free one buffer.
  JpegMemoryWriter(const JpegMemoryWriter&) = delete;
  JpegMemoryWriter& operator=(const JpegMemoryWriter&) = delete;
  ~JpegMemoryWriter() {
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocates the buffer with malloc and leaves freeing it to the caller;
    // jpeg_destroy_compress does not do it.
    std::free(out_);
  }

  // To be called once, after all image_height rows are written: libjpeg treats missing rows as an
  // error. The result is a copy, so it outlives the writer.
  Bytes Finish() {
    jpeg_finish_compress(&cinfo);
    return Bytes(out_, out_ + outSize_);
  }

  jpeg_compress_struct cinfo{};

 private:
  jpeg_error_mgr error_{};
  unsigned char* out_ = nullptr;
  unsigned long outSize_ = 0;
};

// Sets the picture up in the writer's cinfo, converts one row at a time into the component layout
// chosen there and hands it to libjpeg.
inline Bytes EncodeJpeg(const Image& image, const JpegOptions& options = {}) {
  JpegMemoryWriter writer;
  jpeg_compress_struct& cinfo = writer.cinfo;
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = options.grayscale ? 1 : options.cmyk ? 4 : 3;
  cinfo.in_color_space = options.grayscale ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so it is set before this call; quality, sampling and
  // progression change the defaults and so come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (!options.grayscale && !options.cmyk) {
    // Component 0 is the luma. The defaults give it 2 × 2 against 1 × 1 for the chroma, so a
    // factor of 1 here turns the chroma subsampling off.
    cinfo.comp_info[0].h_samp_factor = options.lumaSampling;
    cinfo.comp_info[0].v_samp_factor = options.lumaSampling;
  }
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // An extra marker can be written only between jpeg_start_compress and the first scanline.
  if (!options.app1.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, options.app1.data(), static_cast<unsigned>(options.app1.size()));
  }
  std::vector<std::uint8_t> row(std::size_t{image.width} * cinfo.input_components);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      Rgb pixel = image.At(x, y);
      if (options.grayscale) {
        // The weights add up to 1000, so white stays 255, while pure red gives 255 * 299 / 1000 =
        // 76.
        row[x] = static_cast<std::uint8_t>((pixel.r * 299 + pixel.g * 587 + pixel.b * 114) / 1000);
      } else if (options.cmyk) {
        // Inverted CMYK with no black ink: stored values are 255 - ink = the RGB value.
        row[x * 4] = pixel.r;
        row[x * 4 + 1] = pixel.g;
        row[x * 4 + 2] = pixel.b;
        row[x * 4 + 3] = 255;
      } else {
        row[x * 3] = pixel.r;
        row[x * 3 + 1] = pixel.g;
        row[x * 3 + 2] = pixel.b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  return writer.Finish();
}

// Offset of the first SOFn marker's height field, for rewriting the size.
inline std::size_t JpegFrameSizeOffset(const Bytes& jpeg) {
  // Starts behind the two bytes of SOI and steps from segment to segment. The bound keeps the four
  // size bytes, up to i + 8, inside the file for SetJpegSize.
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    if (jpeg[i] != 0xFF) throw std::runtime_error("bad marker");
    std::uint8_t marker = jpeg[i + 1];
    // The height follows the marker (2 bytes), the segment length (2) and the sample precision
    // (1), hence i + 5.
    if (marker >= 0xC0 && marker <= 0xC2) return i + 5;
    // The length counts its own two bytes but not the marker's: a segment of length 67 moves i on
    // by 69.
    i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  throw std::runtime_error("no frame header");
}

// Changes just the declared size, high byte first and height before width; the compressed data
// stays as it was, so the two can be made to disagree.
inline void SetJpegSize(Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
  std::size_t at = JpegFrameSizeOffset(jpeg);
  jpeg[at] = height >> 8;
  jpeg[at + 1] = height & 0xFF;
  jpeg[at + 2] = width >> 8;
  jpeg[at + 3] = width & 0xFF;
}

// --- PNG ------------------------------------------------------------------

struct PngOptions {
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  // RGBA and grey-alpha: the alpha of each pixel.
  std::function<std::uint8_t(std::uint32_t, std::uint32_t)> alpha;
  std::vector<Rgb> palette;  // palette images: the image's colours must be in it
  std::vector<std::uint8_t> paletteAlpha;  // a tRNS chunk for the palette
  int transparentGrey = -1;                // grey images: a tRNS chunk naming this sample
};

inline Bytes EncodePng(const Image& image, const PngOptions& options = {}) {
  Bytes bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, size_t length) {
        // The pointer is the `&bytes` given to png_set_write_fn, so the file grows there as libpng
        // emits it.
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, options.bitDepth, options.colourType,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (Rgb colour : options.palette) palette.push_back(png_color{colour.r, colour.g, colour.b});
  // The palette and the transparency have to be set before png_write_info, which writes their
  // chunks ahead of the pixel data.
  if (options.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  std::vector<png_byte> paletteAlpha(options.paletteAlpha.begin(), options.paletteAlpha.end());
  if (!paletteAlpha.empty()) png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  if (options.transparentGrey >= 0) {
    png_color_16 grey{};
    grey.gray = static_cast<png_uint_16>(options.transparentGrey);
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  // With packing on, the rows below hold one sample per byte at every small depth, and libpng
  // squeezes them into 1, 2 or 4 bits.
  if (options.bitDepth < 8) png_set_packing(png);
  if (options.bitDepth == 16) png_set_swap(png);  // rows below hold host-order 16-bit samples
  int channels = options.colourType == PNG_COLOR_TYPE_RGB ? 3
                 : options.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                 : options.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  int sampleBytes = options.bitDepth == 16 ? 2 : 1;
  std::vector<std::vector<std::uint8_t>> rows(image.height,
                                              std::vector<std::uint8_t>(std::size_t{image.width} * channels * sampleBytes));
  // The largest sample of the depth: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits.
  int maxValue = (1 << options.bitDepth) - 1;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto& row = rows[y];
    for (std::uint32_t x = 0; x < image.width; ++x) {
      Rgb pixel = image.At(x, y);
      std::vector<int> samples;
      switch (options.colourType) {
        case PNG_COLOR_TYPE_PALETTE:
          // The search does not stop at a match, so of equal palette entries the last one is used.
          for (std::size_t i = 0; i < options.palette.size(); ++i)
            if (options.palette[i] == pixel) samples = {static_cast<int>(i)};
          break;
        case PNG_COLOR_TYPE_GRAY:
        // Grey takes the red component alone, so the image is expected to be grey already or to
        // carry its grey in red.
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {pixel.r * maxValue / 255}; break;
        // Maps 0 to 255 onto 0 to maxValue, rounding down: 128 becomes 128 * 65535 / 255 = 32896
        // at 16 bits.
        default: samples = {pixel.r * maxValue / 255, pixel.g * maxValue / 255, pixel.b * maxValue / 255}; break;
      }
      // Alpha is the last sample of a pixel in both alpha colour types. `options.alpha` must be
      // set for them, since calling an empty std::function throws.
      if (options.colourType & PNG_COLOR_MASK_ALPHA) samples.push_back(options.alpha(x, y) * maxValue / 255);
      for (int c = 0; c < channels; ++c) {
        std::size_t at = (std::size_t{x} * channels + c) * sampleBytes;
        if (sampleBytes == 2) {
          std::uint16_t value = static_cast<std::uint16_t>(samples[c]);
          std::memcpy(&row[at], &value, 2);
        } else {
          row[at] = static_cast<std::uint8_t>(samples[c]);
        }
      }
    }
  }
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());
  // All rows are kept until here because an interlaced image is written in several passes, each of
  // which goes over the rows again.
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// The CRC-32 of a PNG chunk's type and data, zlib's.
inline std::uint32_t PngChunkCrc(const std::uint8_t* typeAndData, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(0, typeAndData, static_cast<uInt>(length)));
}

// Rewrites the IHDR size of a PNG, with a correct chunk CRC.
inline void SetPngSize(Bytes& png, std::uint32_t width, std::uint32_t height) {
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, PngChunkCrc(&png[12], 17));
}

// --- GIF ------------------------------------------------------------------

struct GifOptions {
  std::uint16_t screenWidth = 0;  // 0: the image's size
  std::uint16_t screenHeight = 0;
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  bool interlaced = false;
  int transparentIndex = -1;
  bool secondImage = false;  // a second frame of another colour follows
};

// The image's colours become the palette (at most 256).
// A giflib writer that appends what it writes to `bytes`.
inline GifFileType* OpenGifWriter(Bytes* bytes, int* error) {
  // giflib keeps `bytes` as UserData, so the vector must live until EGifCloseFile. Returning the
  // full length tells giflib that the write succeeded.
  return EGifOpen(bytes, [](GifFileType* g, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(g->UserData);
    out->insert(out->end(), data, data + length);
    return length;
  }, error);
}

// Palette indices are given in order of first appearance, row by row, and `transparentIndex`
// refers to them: in a Quadrants image red is 0, green 1, blue 2 and yellow 3.
inline Bytes EncodeGif(const Image& image, const GifOptions& options = {}) {
  std::vector<Rgb> palette;
  std::vector<GifByteType> indices(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    std::size_t index = 0;
    while (index < palette.size() && !(palette[index] == image.pixels[i])) ++index;
    if (index == palette.size()) palette.push_back(image.pixels[i]);
    indices[i] = static_cast<GifByteType>(index);
  }
  // A GIF colour map has a power of two entries, and here at least 4: three colours give 4, five
  // give 8. Entries beyond the palette stay black.
  int colours = 2;
  while (colours < static_cast<int>(palette.size()) || colours < 4) colours *= 2;
  std::vector<GifColorType> entries(colours, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) entries[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
  ColorMapObject* map = GifMakeMapObject(colours, entries.data());
  Bytes bytes;
  int error = 0;
  GifFileType* gif = OpenGifWriter(&bytes, &error);
  // Selects GIF89a, the version that defines the graphics control extension used for transparency.
  EGifSetGifVersion(gif, true);
  std::uint16_t screenWidth = options.screenWidth ? options.screenWidth : static_cast<std::uint16_t>(image.width);
  std::uint16_t screenHeight = options.screenHeight ? options.screenHeight : static_cast<std::uint16_t>(image.height);
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
  // The control block applies to the image that follows it, so it is written before the image
  // descriptor.
  if (options.transparentIndex >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = options.transparentIndex;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
  }
  EGifPutImageDesc(gif, options.left, options.top, static_cast<int>(image.width), static_cast<int>(image.height),
                   options.interlaced, nullptr);
  if (options.interlaced) {
    // giflib writes lines in the order it is given them, so the interlaced order is made here.
    // With height 10 the passes write rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    const std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (std::uint32_t y = start[pass]; y < image.height; y += step[pass])
        EGifPutLine(gif, &indices[std::size_t{y} * image.width], static_cast<int>(image.width));
  } else {
    for (std::uint32_t y = 0; y < image.height; ++y)
      EGifPutLine(gif, &indices[std::size_t{y} * image.width], static_cast<int>(image.width));
  }
  if (options.secondImage) {
    // The second frame is flat in the map's last entry, which is black padding when the palette
    // does not fill the map.
    std::vector<GifByteType> other(image.pixels.size(), static_cast<GifByteType>(colours - 1));
    EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false, nullptr);
    for (std::uint32_t y = 0; y < image.height; ++y)
      EGifPutLine(gif, &other[std::size_t{y} * image.width], static_cast<int>(image.width));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// --- BMP and WBMP -----------------------------------------------------------

inline void PutLe(Bytes& bytes, std::uint32_t value, int size) {
  // Lowest byte first, dropping what does not fit: 0x0102 gives 02 01 00 00 with size 4 and just
  // 02 with size 1.
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct BmpOptions {
  int bitsPerPixel = 24;
  bool topDown = false;
  bool bitfields = false;        // BI_BITFIELDS with the masks below
  std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  bool coreHeader = false;       // a 12-byte OS/2 header
  bool fileHeader = true;        // false: a packed DIB
  std::uint32_t compression = 0; // written as is when not bitfields
  std::vector<Rgb> palette;      // 1 to 8 bits: the image's colours must be in it
};

// Computes the sizes of all parts first, because the headers state the pixel offset and total size
// before any pixel is written; then come headers, masks, palette and rows in that order.
inline Bytes EncodeBmp(const Image& image, const BmpOptions& options = {}) {
  const int bpp = options.bitsPerPixel;
  // Rows are padded to whole 32-bit words: three pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const std::uint32_t rowBytes = (image.width * bpp + 31) / 32 * 4;
  const std::uint32_t headerBytes = options.coreHeader ? 12 : 40;
  const std::uint32_t maskBytes = options.bitfields ? 12 : 0;
  // The 12-byte header goes with palette entries of three bytes, the 40-byte one with four, the
  // last of them unused.
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(options.palette.size()) * (options.coreHeader ? 3 : 4);
  // With a file header, the 40-byte header and neither masks nor palette this is 14 + 40 = 54.
  const std::uint32_t pixelOffset = (options.fileHeader ? 14 : 0) + headerBytes + maskBytes + paletteBytes;
  Bytes bytes;
  if (options.fileHeader) {
    bytes.push_back('B');
    bytes.push_back('M');
    PutLe(bytes, pixelOffset + rowBytes * image.height, 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, pixelOffset, 4);
  }
  PutLe(bytes, headerBytes, 4);
  if (options.coreHeader) {
    PutLe(bytes, image.width, 2);
    PutLe(bytes, image.height, 2);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bpp, 2);
  } else {
    PutLe(bytes, image.width, 4);
    // A negative height marks rows stored from the top: height 2 is written as 0xFFFFFFFE.
    PutLe(bytes, options.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(image.height)) : image.height, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bpp, 2);
    PutLe(bytes, options.bitfields ? 3 : options.compression, 4);
    PutLe(bytes, rowBytes * image.height, 4);
    PutLe(bytes, 2835, 4);
    PutLe(bytes, 2835, 4);
    PutLe(bytes, static_cast<std::uint32_t>(options.palette.size()), 4);
    PutLe(bytes, 0, 4);
  }
  if (options.bitfields)
    for (std::uint32_t mask : options.masks) PutLe(bytes, mask, 4);
  for (Rgb colour : options.palette) {
    bytes.push_back(colour.b);
    bytes.push_back(colour.g);
    bytes.push_back(colour.r);
    if (!options.coreHeader) bytes.push_back(0);
  }
  // Fits an 8-bit value to a mask's width with rounding and moves it into place. For mask 0x07E0
  // the shift is 5 and the maximum 63, so 128 gives (128 * 63 + 127) / 255 = 32, stored as 0x0400.
  // An empty mask returns early because __builtin_ctz is undefined for 0.
  auto scale = [](std::uint8_t value, std::uint32_t mask) -> std::uint32_t {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    std::uint32_t maximum = mask >> shift;
    return ((value * maximum + 127) / 255) << shift;
  };
  for (std::uint32_t row = 0; row < image.height; ++row) {
    // Unless topDown is set, the image's bottom row is stored first.
    std::uint32_t y = options.topDown ? row : image.height - 1 - row;
    Bytes line(rowBytes, 0);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      Rgb pixel = image.At(x, y);
      if (bpp <= 8) {
        std::uint32_t index = 0;
        while (index < options.palette.size() && !(options.palette[index] == pixel)) ++index;
        std::uint32_t bit = x * bpp;
        // The leftmost pixel takes the highest bits of its byte: at 4 bits per pixel, x = 0 is
        // shifted by 4 and x = 1 by 0.
        line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bpp - bit % 8));
      } else if (bpp == 24) {
        line[x * 3] = pixel.b;
        line[x * 3 + 1] = pixel.g;
        line[x * 3 + 2] = pixel.r;
      } else {
        // The layouts that apply without BI_BITFIELDS: five bits per channel at 16 bits, a byte
        // per channel at 32.
        std::uint32_t defaultMasks16[3] = {0x7C00, 0x03E0, 0x001F}, defaultMasks32[3] = {0xFF0000, 0xFF00, 0xFF};
        const std::uint32_t* masks = options.bitfields ? options.masks : bpp == 16 ? defaultMasks16 : defaultMasks32;
        std::uint32_t value = scale(pixel.r, masks[0]) | scale(pixel.g, masks[1]) | scale(pixel.b, masks[2]);
        for (int i = 0; i < bpp / 8; ++i) line[x * (bpp / 8) + i] = static_cast<std::uint8_t>(value >> (8 * i));
      }
    }
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

// Black and white: a pixel is white when its red is above half.
inline Bytes EncodeWbmp(const Image& image) {
  // Two zero bytes open the file: image type 0 and the fixed header field.
  Bytes bytes{0, 0};
  auto putMultiByte = [&](std::uint32_t value) {
    Bytes groups;
    do {
      // Splits the number into 7-bit groups, highest first; the do loop gives even 0 one byte. 200
      // is 1 * 128 + 72, so the groups are 01 and 48 hex.
      groups.insert(groups.begin(), static_cast<std::uint8_t>(value & 0x7F));
      value >>= 7;
    } while (value);
    // The top bit says that another byte follows, so the last group goes without it: 200 is stored
    // as 81 48.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
    bytes.insert(bytes.end(), groups.begin(), groups.end());
  };
  putMultiByte(image.width);
  putMultiByte(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Rows fill whole bytes, the first pixel in the top bit and unused bits 0: ten pixels take two
    // bytes.
    Bytes line((image.width + 7) / 8, 0);
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (image.At(x, y).r > 127) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

// --- TIFF -----------------------------------------------------------------

struct TiffOptions {
  bool tiled = false;
  bool alpha = false;  // unassociated alpha from `alphaOf`
  std::function<std::uint8_t(std::uint32_t, std::uint32_t)> alphaOf;
  std::uint16_t compression = COMPRESSION_LZW;
  std::uint32_t rowsPerStrip = 8;
  std::uint16_t photometric = PHOTOMETRIC_RGB;  // or MINISBLACK, MINISWHITE (the red value) or PALETTE
  std::uint16_t bitsPerSample = 8;              // 8 or 16
  std::uint16_t orientation = ORIENTATION_TOPLEFT;  // BOTLEFT stores the bottom row first
};

// Writes through a temporary file that libtiff opens by name, reads it back into memory and
// removes it.
inline Bytes EncodeTiff(const Image& image, const TiffOptions& options = {}) {
  char path[] = "/tmp/test-image-tiff-XXXXXX";
  int descriptor = mkstemp(path);
  // mkstemp is needed for the unique name alone; TIFFOpen opens the file again by its path.
  close(descriptor);
  TIFF* tiff = TIFFOpen(path, "w");
  const bool colour = options.photometric == PHOTOMETRIC_RGB;
  const int channels = (colour ? 3 : 1) + (options.alpha ? 1 : 0);
  const int sampleBytes = options.bitsPerSample / 8;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, options.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, options.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, options.compression);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, options.orientation);
  if (options.alpha) {
    // Declares the last channel as alpha that is not multiplied into the colours; `alphaOf` must
    // then be set.
    std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // Palette indices follow the first appearance of each colour, and the 256-entry colour map
  // leaves room for at most that many.
  std::vector<Rgb> palette;
  if (options.photometric == PHOTOMETRIC_PALETTE) {
    for (Rgb pixel : image.pixels)
      if (std::find(palette.begin(), palette.end(), pixel) == palette.end()) palette.push_back(pixel);
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // Colour map entries are 16 bits wide, and the factor 257 takes 255 to exactly 65535.
      red[i] = static_cast<std::uint16_t>(palette[i].r * 257);
      green[i] = static_cast<std::uint16_t>(palette[i].g * 257);
      blue[i] = static_cast<std::uint16_t>(palette[i].b * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // Gives one channel of a pixel as an 8-bit value, whatever the file's sample size; `put` does
  // the widening.
  auto sample = [&](std::uint32_t x, std::uint32_t y, int c) -> std::uint32_t {
    if (options.alpha && c == channels - 1) return options.alphaOf(x, y);
    Rgb pixel = image.At(x, y);
    switch (options.photometric) {
      case PHOTOMETRIC_PALETTE:
        return static_cast<std::uint32_t>(std::find(palette.begin(), palette.end(), pixel) - palette.begin());
      case PHOTOMETRIC_MINISBLACK: return pixel.r;
      // Zero means white in this photometric, so the value is turned round.
      case PHOTOMETRIC_MINISWHITE: return 255u - pixel.r;
      default: return c == 0 ? pixel.r : c == 1 ? pixel.g : pixel.b;
    }
  };
  // 16-bit samples scale 8-bit values by 257, in the host's order as libtiff wants them.
  auto put = [&](std::uint8_t* at, std::uint32_t value) {
    if (sampleBytes == 1) {
      *at = static_cast<std::uint8_t>(value);
    } else {
      std::uint16_t wide = static_cast<std::uint16_t>(value * 257);
      std::memcpy(at, &wide, 2);
    }
  };
  const std::size_t pixelBytes = std::size_t{static_cast<std::size_t>(channels)} * sampleBytes;
  if (options.tiled) {
    // TIFF requires tile sides to be multiples of 16.
    const std::uint32_t tile = 16;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    std::vector<std::uint8_t> buffer(tile * tile * pixelBytes);
    for (std::uint32_t ty = 0; ty < image.height; ty += tile)
      for (std::uint32_t tx = 0; tx < image.width; tx += tile) {
        // Edge tiles are written at full size too, so the part outside the image has to be zero
        // and not left from the tile before: in an image 20 wide, the tile at tx = 16 has 4 real
        // columns and 12 empty ones.
        std::fill(buffer.begin(), buffer.end(), 0);
        for (std::uint32_t y = 0; y < tile && ty + y < image.height; ++y)
          for (std::uint32_t x = 0; x < tile && tx + x < image.width; ++x)
            for (int c = 0; c < channels; ++c)
              put(&buffer[(y * tile + x) * pixelBytes + c * sampleBytes], sample(tx + x, ty + y, c));
        TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0);
      }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip);
    const bool bottomFirst = options.orientation == ORIENTATION_BOTLEFT;
    std::vector<std::uint8_t> row(std::size_t{image.width} * pixelBytes);
    for (std::uint32_t fileRow = 0; fileRow < image.height; ++fileRow) {
      // For BOTLEFT the rows are reversed: with height 3, file row 0 takes image row 2.
      std::uint32_t y = bottomFirst ? image.height - 1 - fileRow : fileRow;
      for (std::uint32_t x = 0; x < image.width; ++x)
        for (int c = 0; c < channels; ++c) put(&row[x * pixelBytes + c * sampleBytes], sample(x, y, c));
      TIFFWriteScanline(tiff, row.data(), fileRow, 0);
    }
  }
  // Closing flushes the remaining data and the directory, so it has to come before the file is
  // read.
  TIFFClose(tiff);
  FILE* file = std::fopen(path, "rb");
  Bytes bytes;
  // An int, so that EOF stays distinct from a byte of 0xFF.
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  std::remove(path);
  return bytes;
}

// --- Exif -----------------------------------------------------------------

// The APP1 payload ("Exif\0\0" and the TIFF structure) with an orientation in IFD 0
// (none when not given) and a JPEG thumbnail in IFD 1 (none when empty).
inline Bytes MakeExif(std::optional<std::uint16_t> orientation, const Bytes& thumbnail = {},
                      ExifByteOrder order = EXIF_BYTE_ORDER_INTEL) {
  ExifData* data = exif_data_new();
  // Set before any entry is initialised, because libexif writes the default values in the data's
  // byte order.
  exif_data_set_byte_order(data, order);
  ExifEntry* resolution = exif_entry_new();  // IFD 0 holds one tag even without an orientation
  // The entry joins its IFD before it is initialised: exif_entry_initialize finds the byte order
  // through the parent.
  exif_content_add_entry(data->ifd[EXIF_IFD_0], resolution);
  exif_entry_initialize(resolution, EXIF_TAG_X_RESOLUTION);
  // The IFD holds a reference of its own, so this gives up only the one from exif_entry_new.
  exif_entry_unref(resolution);
  if (orientation) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    // The value must be stored in the same byte order as the block, or a reader would see 6 as
    // 0x0600.
    exif_set_short(entry->data, order, *orientation);
    exif_entry_unref(entry);
  }
  if (!thumbnail.empty()) {
    // exif_data_unref frees the thumbnail together with the data, so it needs a heap copy and not
    // the caller's buffer.
    data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
    std::memcpy(data->data, thumbnail.data(), thumbnail.size());
    data->size = static_cast<unsigned int>(thumbnail.size());
  }
  unsigned char* saved = nullptr;
  unsigned int size = 0;
  // Allocates `saved` for the caller, who copies it and then frees it.
  exif_data_save_data(data, &saved, &size);
  Bytes bytes(saved, saved + size);
  std::free(saved);
  exif_data_unref(data);
  return bytes;
}

// Uses the default JPEG options otherwise; an empty `exif` leaves the APP1 segment out.
inline Bytes JpegWithExif(const Image& image, const Bytes& exif) {
  JpegOptions options;
  options.app1 = exif;
  return EncodeJpeg(image, options);
}

}  // namespace test_images
