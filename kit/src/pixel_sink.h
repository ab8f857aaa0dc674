// Where resampled rows go: a target written through a quarter-turn rotation.
// Rows arrive in the source's orientation, `width` × `height` of them; the target
// is that turned clockwise by `quarterTurns`.
#pragma once

#include <cstdint>

namespace caps {

class PixelSink {
 public:
  virtual ~PixelSink() = default;

  // Points the sink at a target of `stride` bytes a row.
  void Place(std::uint8_t* data, std::int64_t stride, std::uint32_t width, std::uint32_t height, int quarterTurns);

  // Row v: `width` pixels of red, green and blue bytes.
  virtual void PutRow(std::uint32_t v, const std::uint8_t* rgb) = 0;

 protected:
  // Byte offset of pixel (0, v) and the step from pixel (u, v) to (u + 1, v).
  std::int64_t RowOrigin(std::uint32_t v) const { return origin_ + v * stepV_; }
  std::int64_t StepU() const { return stepU_; }
  std::uint32_t Width() const { return width_; }
  std::uint8_t* Data() const { return data_; }
  virtual std::uint32_t BytesPerPixel() const = 0;

 private:
  std::uint8_t* data_ = nullptr;
  std::uint32_t width_ = 0;
  std::int64_t origin_ = 0;
  std::int64_t stepU_ = 0;
  std::int64_t stepV_ = 0;
};

// RGB565 little-endian words (colour mode 33), each channel rounded to its nearest
// level.
class Rgb565Sink final : public PixelSink {
 public:
  void PutRow(std::uint32_t v, const std::uint8_t* rgb) override;

 private:
  std::uint32_t BytesPerPixel() const override { return 2; }
};

// Red, green and blue bytes (the encoder's input).
class Rgb888Sink final : public PixelSink {
 public:
  void PutRow(std::uint32_t v, const std::uint8_t* rgb) override;

 private:
  std::uint32_t BytesPerPixel() const override { return 3; }
};

}  // namespace caps
