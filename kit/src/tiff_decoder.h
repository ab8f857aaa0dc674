// TIFF through libtiff (loaded on the first file), first directory only. Errors and
// warnings go to handlers of the open handle, never to libtiff's global ones. Alpha is
// composited over the fixed background.
//
// Two ways of reading:
//   - the common layouts (strips of 8-bit samples, one plane, top-left origin:
//     RGB with or without alpha, grey with or without alpha, min-is-white grey,
//     palette) go row by row through TIFFReadScanline, a few rows a step;
//   - everything else goes through libtiff's RGBA interface, one strip or one row
//     of tiles a step (libtiff's unit of decoding); files that store the bottom row
//     first are read from their last strip, mirrored ones are mirrored back by
//     libtiff. The transposed orientations (5 to 8) are read as stored.
#pragma once

#include <tiffio.h>

#include "decoder.h"
#include "tiff_library.h"

namespace caps {

class TiffDecoder final : public Decoder {
 public:
  TiffDecoder(ByteSource source, MemoryBudget& budget);
  ~TiffDecoder() override;

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;

 private:
  enum class Layout { kRgb, kGrey, kMinIsWhite, kPalette };

  static tmsize_t Read(thandle_t handle, void* into, tmsize_t length);
  static tmsize_t Write(thandle_t, void*, tmsize_t);
  static toff_t Seek(thandle_t handle, toff_t offset, int whence);
  static int Close(thandle_t);
  static toff_t Size(thandle_t handle);
  static int Map(thandle_t, void**, toff_t*);
  static void Unmap(thandle_t, void*, toff_t);
  static int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list);

  // Whether the image can be read by scanlines, and how its samples read.
  bool ChooseScanlineLayout();
  CapsResult StartScanlines();
  CapsResult StartRgbaBands();
  CapsResult StepScanlines(RowReceiver& receiver, bool* finished);
  CapsResult StepRgbaBands(RowReceiver& receiver, bool* finished);
  void ConvertScanline();

  ByteSource source_;
  MemoryBudget& budget_;
  std::uint64_t position_ = 0;
  const TiffLibrary* library_ = nullptr;  // set by ReadHeader, before tiff_
  TIFF* tiff_ = nullptr;
  bool started_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t nextRow_ = 0;
  BudgetArray<std::uint8_t> rgb_;
  // Scanline reading.
  bool scanlines_ = false;
  Layout layout_ = Layout::kRgb;
  std::uint16_t samples_ = 0;
  bool hasAlpha_ = false;
  bool premultiplied_ = false;
  std::uint8_t palette_[256 * 3] = {};
  BudgetArray<std::uint8_t> scanline_;
  // RGBA bands.
  TIFFRGBAImage image_{};
  bool imageBegun_ = false;
  std::uint32_t bandRows_ = 0;
  bool bottomFirst_ = false;  // the file's first row is the picture's bottom row
  BudgetArray<std::uint32_t> band_;
};

}  // namespace caps
