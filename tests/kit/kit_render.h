// Sessions, targets and renders for the kit's tests, and the checks of what a render shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "caps/caps.h"
#include "support/test_images.h"

namespace kit_test {

using namespace test_images;

struct SessionDeleter {
  void operator()(CapsSession* session) const { CapsSessionDestroy(session); }
};
using Session = std::unique_ptr<CapsSession, SessionDeleter>;

struct TaskDeleter {
  void operator()(CapsTask* task) const { CapsTaskDestroy(task); }
};
using Task = std::unique_ptr<CapsTask, TaskDeleter>;

// A session on bytes that stay with the caller (and must outlive the session);
// null when the kit refuses them, with the result in *result.
Session OpenBytes(Bytes&& temporary, int format, CapsResult* result = nullptr) = delete;
inline Session OpenBytes(const Bytes& bytes, int format, CapsResult* result = nullptr) {
  CapsBuffer buffer{static_cast<std::uint32_t>(bytes.size()), const_cast<std::uint8_t*>(bytes.data())};
  CapsSession* session = nullptr;
  CapsResult got = CapsSessionCreateFromBuffer(&buffer, format, &session);
  if (result) *result = got;
  return Session(session);
}

inline std::uint16_t To565(Rgb colour) {
  return static_cast<std::uint16_t>((colour.r * 31 + 127) / 255 << 11 | (colour.g * 63 + 127) / 255 << 5 |
                                    (colour.b * 31 + 127) / 255);
}

inline Rgb From565(std::uint16_t word) {
  return Rgb{static_cast<std::uint8_t>(((word >> 11) * 255 + 15) / 31),
             static_cast<std::uint8_t>((((word >> 5) & 0x3F) * 255 + 31) / 63),
             static_cast<std::uint8_t>(((word & 0x1F) * 255 + 15) / 31)};
}

inline bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// An RGB565 render target (colour mode 33) with its own pixel block. Bytes outside
// the pixels (the stride's padding and a guard area after the block) are set to a
// marker, so that a test sees whether a render wrote where it should not.
class Target {
 public:
  static constexpr std::uint8_t kMarker = 0xA5;
  static constexpr std::size_t kGuardBytes = 64;

  Target(std::uint32_t width, std::uint32_t height, std::uint32_t stride = 0)
      : width_(width), height_(height), stride_(stride ? stride : (2 * width + 3) / 4 * 4),
        bytes_(std::size_t{stride_} * height + kGuardBytes, kMarker) {
    buffer_ = CapsBuffer{static_cast<std::uint32_t>(std::size_t{stride_} * height), bytes_.data()};
    image_ = CapsRawImage{&buffer_, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                          static_cast<std::int32_t>(stride_), CAPS_COLOUR_RGB565};
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  CapsRawImage* Raw() { return &image_; }
  std::uint16_t Word(std::uint32_t x, std::uint32_t y) const {
    std::size_t at = std::size_t{stride_} * y + x * 2;
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  Rgb At(std::uint32_t x, std::uint32_t y) const { return From565(Word(x, y)); }
  // True when no byte outside the pixels changed.
  bool PaddingUntouched() const {
    for (std::uint32_t y = 0; y < height_; ++y)
      for (std::size_t at = std::size_t{stride_} * y + width_ * 2; at < std::size_t{stride_} * (y + 1); ++at)
        if (bytes_[at] != kMarker) return false;
    for (std::size_t at = std::size_t{stride_} * height_; at < bytes_.size(); ++at)
      if (bytes_[at] != kMarker) return false;
    return true;
  }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }

 private:
  std::uint32_t width_, height_, stride_;
  Bytes bytes_;
  CapsBuffer buffer_{};
  CapsRawImage image_{};
};

// Whether the kit reports width x height as the session's source size.
inline ::testing::AssertionResult HasSourceSize(const CapsSession* session, std::int32_t width, std::int32_t height) {
  std::int32_t reportedWidth = 0, reportedHeight = 0;
  const CapsResult result = CapsSessionGetSourceSize(session, &reportedWidth, &reportedHeight);
  if (result != CERR_OK) return ::testing::AssertionFailure() << "no source size: " << result;
  if (reportedWidth != width || reportedHeight != height) {
    return ::testing::AssertionFailure() << "a source size of " << reportedWidth << " x " << reportedHeight;
  }
  return ::testing::AssertionSuccess();
}

// Whether the target holds the image: every pixel the RGB565 word of the image's
// pixel at the same place. Names the first pixel that differs.
inline ::testing::AssertionResult Shows(const Target& target, const Image& image) {
  if (target.Width() != image.width || target.Height() != image.height) {
    return ::testing::AssertionFailure() << "a target of " << target.Width() << " x " << target.Height()
                                         << " for an image of " << image.width << " x " << image.height;
  }
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (target.Word(x, y) != To565(image.At(x, y))) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << target.At(x, y) << ", not "
                                             << image.At(x, y);
      }
  return ::testing::AssertionSuccess();
}

// Renders at once.
inline CapsResult Render(CapsSession* session, Target& target) {
  return CapsSessionRenderToRawImage(session, target.Raw(), 1, nullptr);
}

// Renders through a task; *steps receives the number of CapsTaskStep calls.
inline CapsResult RenderStepped(CapsSession* session, Target& target, int* steps = nullptr) {
  CapsTask* raw = nullptr;
  CapsResult result = CapsSessionRenderToRawImage(session, target.Raw(), 1, &raw);
  if (result != CERR_OK) return result;
  Task task(raw);
  int count = 0;
  do {
    result = CapsTaskStep(task.get());
    ++count;
  } while (result == CERR_OK);
  if (steps) *steps = count;
  return result == CRES_TASK_COMPLETE ? CERR_OK : result;
}

}  // namespace kit_test
