#include "shell/tools/ImageResize.h"

#include <cstdint>
#include <vector>

#include <algorithm>

#include "BilinearEnlarge.h"
#include "caps/caps.h"
#include "host/dravik/Image.h"

namespace shell {
namespace {

// A session on the image's pixels, which it reads in place; null when the kit
// refuses them (an empty image, a side past its limit).
CapsSession* SessionOn(const dravik::Image& source, CapsBuffer* bytes) {
  const int width = source.GetWidth(), height = source.GetHeight();
  if (!source.Pixels()) return nullptr;
  // The kit only reads a raw image's buffer.
  *bytes = CapsBuffer{static_cast<std::uint32_t>(static_cast<std::size_t>(width) * height * 2),
                      reinterpret_cast<std::uint8_t*>(const_cast<WORD*>(source.Pixels()))};
  const CapsRawImage raw{bytes, width, height, width * 2, CAPS_COLOUR_RGB565_INPUT};
  CapsSession* session = nullptr;
  return CapsSessionCreateFromRawImage(&raw, &session) == CERR_OK ? session : nullptr;
}

// The source's pixels reduced to width x height, neither larger than the source's, by
// the kit's area resampler; at the source's own size a copy.
std::vector<std::uint16_t> ReducePixels(const dravik::Image& source, int width, int height) {
  CapsBuffer sourceBytes{};
  CapsSession* session = SessionOn(source, &sourceBytes);
  if (!session) return {};
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
  CapsBuffer targetBytes{static_cast<std::uint32_t>(pixels.size() * 2), reinterpret_cast<std::uint8_t*>(pixels.data())};
  const CapsRawImage target{&targetBytes, width, height, width * 2, CAPS_COLOUR_RGB565};
  const CapsResult rendered = CapsSessionRenderToRawImage(session, &target, 1, nullptr);
  CapsSessionDestroy(session);
  if (rendered != CERR_OK) return {};
  return pixels;
}

}  // namespace

std::vector<std::uint16_t> ResamplePixels(const dravik::Image& source, int width, int height) {
  if (width < CAPS_MIN_TARGET_SIDE || height < CAPS_MIN_TARGET_SIDE || width > CAPS_MAX_TARGET_SIDE ||
      height > CAPS_MAX_TARGET_SIDE) {
    return {};
  }
  // The sides that shrink first, by area; then the sides that grow, bilinearly.
  const int reducedWidth = std::min(width, source.GetWidth()), reducedHeight = std::min(height, source.GetHeight());
  std::vector<std::uint16_t> pixels = ReducePixels(source, reducedWidth, reducedHeight);
  if (pixels.empty() || (reducedWidth == width && reducedHeight == height)) return pixels;
  return EnlargeBilinear(pixels.data(), reducedWidth, reducedHeight, width, height);
}

bool ResizeImage(const dravik::Image& source, int width, int height, dravik::Image* out) {
  const std::vector<std::uint16_t> pixels = ResamplePixels(source, width, height);
  return !pixels.empty() && out->LoadPixels(width, height, pixels.data());
}

}  // namespace shell
