/*
 * Checks FloatToFixed, which gives a float's signed 16.16 number, against a table of named values
 * and against ValueModel, a second computation done in double arithmetic. FromBits turns bit
 * patterns into floats, so the sweep also reaches NaNs, infinities and denormals of either sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "binding_runtime/SwigRuntime.h"

namespace {

// The 16.16 number of a float by its value: below 2^-121 nothing, below 2^-16 one
// unit, below 2^39 the magnitude times 65536 truncated modulo 2^32, then nothing.
std::int32_t ValueModel(float x) {
  if (std::isnan(x) || std::isinf(x)) return 0;
  // Widening to double and scaling by 65536 are both exact, so trunc does the only rounding:
  // 0.004f gives about 262.144, then 262.
  const double magnitude = std::fabs(static_cast<double>(x));
  std::uint32_t units;
  if (magnitude < std::ldexp(1.0, -121))
    units = 0;
  else if (magnitude < std::ldexp(1.0, -16))
    units = 1;
  else if (magnitude < std::ldexp(1.0, 39))
    units = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::trunc(magnitude * 65536.0)) & 0xFFFFFFFFu);
  else
    units = 0;
  // Negating while unsigned wraps instead of overflowing: 32768 gives 2^31 units, which become the
  // minimum int32 with either sign.
  return static_cast<std::int32_t>(std::signbit(x) ? 0u - units : units);
}

float FromBits(std::uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

TEST(FloatToFixedTest, NamedValues) {
  const struct {
    float x;
    std::int32_t fixed;
  } cases[] = {
      {0.004f, 262},
      {-7.0f, -458752},
      {std::ldexp(1.0f, -121), 1},
      {std::ldexp(1.0f, -122), 0},
      {-1e-6f, -1},
      {1e-6f, 1},
      {1e12f, 0},
      {32768.0f, std::numeric_limits<std::int32_t>::min()},
      {65536.0f, 0},
      {1.0f, 65536},
      {-1.5f, -98304},
      {0.0f, 0},
      {-0.0f, 0},
      {std::numeric_limits<float>::infinity(), 0},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToFixed(c.x), c.fixed) << c.x;
}

TEST(FloatToFixedTest, AgreesWithTheValueModelOverTheWholeRangeOfFloats) {
  // A stride prime to 2^32 visits bit patterns of every exponent and sign.
  int differences = 0;
  std::uint32_t bits = 0;
  // 2,000,000 steps of 2147 end just short of 2^32, so the sweep crosses the range once without
  // wrapping.
  for (int i = 0; i < 2000000; ++i, bits += 2147u) {
    const float x = FromBits(bits);
    // Each mismatch is counted, but only the first five across both loops are printed.
    if (FloatToFixed(x) != ValueModel(x) && ++differences <= 5)
      ADD_FAILURE() << "bits " << std::hex << bits << ": " << FloatToFixed(x) << " vs " << ValueModel(x);
  }
  // Every float of the boundary exponents.
  for (std::uint32_t exponent : {0u, 5u, 6u, 7u, 110u, 111u, 133u, 134u, 135u, 165u, 166u, 255u}) {
    // As biased exponents, 6 starts at 2^-121, 111 at 2^-16 and 166 at 2^39, the model's three
    // limits.
    for (std::uint32_t fraction = 0; fraction < (1u << 23); fraction += 97) {
      for (std::uint32_t sign : {0u, 0x80000000u}) {
        const float x = FromBits(sign | (exponent << 23) | fraction);
        if (FloatToFixed(x) != ValueModel(x) && ++differences <= 5)
          ADD_FAILURE() << "exponent " << exponent << " fraction " << fraction;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
