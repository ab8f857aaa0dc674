#include "BilinearEnlarge.h"

#include <algorithm>
#include <cstddef>

namespace shell {
namespace {

// Sub-pixel steps of 1/256, as a GPU samples a texture.
constexpr int kWeightBits = 8;
constexpr int kWeightOne = 1 << kWeightBits;

// Where output pixel `at` of `to` samples a side of `from` pixels: the two source
// pixels around its centre and the weight of the second, in 1/kWeightOne.
struct Tap {
  int low, high, weight;
};

std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  for (int at = 0; at < to; ++at) {
    // The centre of output pixel `at` in source pixels, less half a pixel: the
    // distance past the centre of the source pixel before it, in 1/kWeightOne steps,
    // rounded.
    const long long position =
        ((2LL * at + 1) * from * kWeightOne - static_cast<long long>(to) * kWeightOne + to) / (2LL * to);
    const long long clamped = std::clamp<long long>(position, 0, static_cast<long long>(from - 1) * kWeightOne);
    const int low = static_cast<int>(clamped >> kWeightBits);
    taps[static_cast<std::size_t>(at)] = {low, std::min(low + 1, from - 1), static_cast<int>(clamped & (kWeightOne - 1))};
  }
  return taps;
}

struct Channels {
  int red, green, blue;
};

Channels Unpack(std::uint16_t pixel) { return {pixel >> 11 & 0x1F, pixel >> 5 & 0x3F, pixel & 0x1F}; }

// a + (b - a) * weight, both weights in 1/kWeightOne, kept at that scale.
int Mix(int a, int b, int weight) { return a * (kWeightOne - weight) + b * weight; }

}  // namespace

std::vector<std::uint16_t> EnlargeBilinear(const std::uint16_t* pixels, int width, int height, int outWidth,
                                           int outHeight) {
  const std::vector<Tap> columns = Taps(width, outWidth), rows = Taps(height, outHeight);
  std::vector<std::uint16_t> out(static_cast<std::size_t>(outWidth) * outHeight);
  constexpr int kScale = kWeightOne * kWeightOne;
  const auto at = [&](int x, int y) { return Unpack(pixels[static_cast<std::size_t>(y) * width + x]); };
  std::uint16_t* next = out.data();
  for (const Tap& row : rows) {
    for (const Tap& column : columns) {
      const Channels a = at(column.low, row.low), b = at(column.high, row.low);
      const Channels c = at(column.low, row.high), d = at(column.high, row.high);
      const auto mix = [&](int Channels::*channel) {
        const int top = Mix(a.*channel, b.*channel, column.weight);
        const int bottom = Mix(c.*channel, d.*channel, column.weight);
        return (top * (kWeightOne - row.weight) + bottom * row.weight + kScale / 2) / kScale;
      };
      *next++ = static_cast<std::uint16_t>(mix(&Channels::red) << 11 | mix(&Channels::green) << 5 | mix(&Channels::blue));
    }
  }
  return out;
}

}  // namespace shell
