// TIFF through libtiff's RGBA interface (every photometric interpretation and
// layout it supports), first directory only. Errors and warnings go to handlers
// of the open handle, never to libtiff's global ones. A step decodes one strip or
// one row of tiles, libtiff's unit of decoding; alpha, which libtiff delivers
// premultiplied, is composited over the fixed background.
#pragma once

#include <tiffio.h>

#include "decoder.h"

namespace caps {

class TiffDecoder final : public Decoder {
 public:
  TiffDecoder(ByteSource source, MemoryBudget& budget);
  ~TiffDecoder() override;

  CapsResult ReadHeader(ImageSize* size) override;
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) override;
  CapsResult Step(RowReceiver& receiver, bool* finished) override;

 private:
  static tmsize_t Read(thandle_t handle, void* into, tmsize_t length);
  static tmsize_t Write(thandle_t, void*, tmsize_t);
  static toff_t Seek(thandle_t handle, toff_t offset, int whence);
  static int Close(thandle_t);
  static toff_t Size(thandle_t handle);
  static int Map(thandle_t, void**, toff_t*);
  static void Unmap(thandle_t, void*, toff_t);
  static int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list);

  ByteSource source_;
  MemoryBudget& budget_;
  std::uint64_t position_ = 0;
  TIFF* tiff_ = nullptr;
  TIFFRGBAImage image_{};
  bool imageBegun_ = false;
  bool started_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t bandRows_ = 0;
  std::uint32_t nextRow_ = 0;
  BudgetArray<std::uint32_t> band_;
  BudgetArray<std::uint8_t> rgb_;
};

}  // namespace caps
