// The kit's decoders over arbitrary bytes: a session from the buffer, then renders
// through the rotation and crop paths. A decoder must fail with a result name or
// render what it reads, never reading or writing outside the buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "caps/caps.h"

namespace kit_fuzz {

// Pictures larger than this are only opened: the size bounds themselves are unit
// tested, and decoding them would only slow the run down.
constexpr std::int64_t kMaxRenderedPixels = 1 << 18;

inline void Render(CapsSession* session, std::int32_t width, std::int32_t height, bool stepped) {
  const auto bytes = static_cast<std::uint32_t>(width * 2 * height);
  auto pixels = std::make_unique<std::uint8_t[]>(bytes);
  CapsBuffer buffer{bytes, pixels.get()};
  CapsRawImage target{&buffer, width, height, width * 2, CAPS_COLOUR_RGB565};
  if (!stepped) {
    CapsSessionRenderToRawImage(session, &target, 1, nullptr);
    return;
  }
  CapsTask* task = nullptr;
  if (CapsSessionRenderToRawImage(session, &target, 1, &task) != CERR_OK) return;
  while (CapsTaskStep(task) == CERR_OK) {
  }
  CapsTaskDestroy(task);
}

inline void DecodeAndRender(const std::uint8_t* data, std::size_t size, std::int32_t format) {
  // An exact copy, so that a read past the end is caught.
  auto bytes = std::make_unique<std::uint8_t[]>(size);
  if (size) std::memcpy(bytes.get(), data, size);
  CapsBuffer encoded{static_cast<std::uint32_t>(size), bytes.get()};
  CapsSession* session = nullptr;
  if (CapsSessionCreateFromBuffer(&encoded, format, &session) != CERR_OK) return;
  std::int32_t width = 0, height = 0;
  if (CapsSessionGetSourceSize(session, &width, &height) == CERR_OK &&
      std::int64_t{width} * height <= kMaxRenderedPixels) {
    Render(session, 33, 17, false);
    // Turned a quarter and cropped, as the decode task asks, through a task.
    if (CapsRotationBegin(session) == CERR_OK) {
      CapsRotationSet(session, static_cast<std::int32_t>(size % 3));
      CapsRotationEnd(session);
    }
    if (width >= 20 && height >= 20) CapsCropAdd(session, 3, 5, 10 + (height - 20) / 2, 10 + (width - 20) / 2);
    Render(session, 16, 24, true);
  }
  CapsSessionDestroy(session);
}

}  // namespace kit_fuzz
