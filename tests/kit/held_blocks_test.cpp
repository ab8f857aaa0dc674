// The kit keeps freed coefficient and row blocks for reuse: pictures decoded into
// reused blocks come out the same, the blocks go back to the hooks that gave them
// when the hooks change, and no more than the cap is held.
#include <gtest/gtest.h>

#include "counting_hooks.h"
#include "kit_render.h"
#include "support/crafted_images.h"

namespace kit_test {
namespace {

constexpr std::int64_t kHeldCap = 64 << 20;

Image Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  return Filled(width, height, [seed](std::uint32_t x, std::uint32_t y) {
    std::uint32_t v = (x * 7919u + y * 104729u + seed) * 2654435761u;
    return Rgb{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(x * 3 + seed), static_cast<std::uint8_t>(y ^ seed)};
  });
}

Bytes Progressive(const Image& image) {
  return EncodeJpeg(image, With<JpegOptions>([](auto& o) { o.progressive = true; }));
}

std::vector<std::uint16_t> Words(const Target& target) {
  std::vector<std::uint16_t> words;
  for (std::uint32_t y = 0; y < target.Height(); ++y)
    for (std::uint32_t x = 0; x < target.Width(); ++x) words.push_back(target.Word(x, y));
  return words;
}

constexpr std::uint32_t kWidth = 600, kHeight = 2000;  // several 2 MiB blocks of coefficients

std::vector<std::uint16_t> RenderWords(const Bytes& jpeg, bool stepped) {
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  EXPECT_TRUE(session);
  if (!session) return {};
  Target target(kWidth, kHeight);
  EXPECT_EQ(stepped ? RenderStepped(session.get(), target) : Render(session.get(), target), CERR_OK);
  return Words(target);
}

// Blocks that held another picture's coefficients and rows decode a picture the same
// as fresh ones do.
TEST(HeldBlocksTest, APictureDecodedIntoReusedBlocksIsTheSame) {
  const Bytes first = Progressive(Pattern(kWidth, kHeight, 1));
  const Bytes other = Progressive(Pattern(kWidth, kHeight, 977));
  const CountingHooksInstalled hooks;
  ASSERT_EQ(CountingHooks::LiveBytes(), 0);
  const std::vector<std::uint16_t> fresh = RenderWords(first, false);
  const std::int64_t held = CountingHooks::LiveBytes();
  EXPECT_GT(held, 0) << "freed blocks are kept";
  for (bool stepped : {false, true}) {
    RenderWords(other, stepped);
    EXPECT_EQ(CountingHooks::LiveBytes(), held) << "the held blocks were reused";
    EXPECT_EQ(RenderWords(first, stepped), fresh);
    EXPECT_EQ(CountingHooks::LiveBytes(), held) << "the held blocks were reused";
  }
  EXPECT_EQ(CountingHooks::Overruns(), 0);
}

// Changing the hooks gives every held block back to the hooks that gave it, and
// the blocks held never pass the cap.
TEST(HeldBlocksTest, HeldBlocksStayUnderTheCapAndGoBackWhenTheHooksChange) {
  // 6000 x 6000 grey: 72 MB of coefficients in 2 MiB blocks, more than the cap.
  const Bytes jpeg = crafted_images::FlatJpeg(6000, 2);
  {
    const CountingHooksInstalled hooks;
    ASSERT_EQ(CountingHooks::LiveBytes(), 0);
    Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
    ASSERT_TRUE(session);
    Target target(300, 300);
    CountingHooks::ResetPeak();
    ASSERT_EQ(RenderStepped(session.get(), target), CERR_OK);
    EXPECT_GT(CountingHooks::PeakBytes(), kHeldCap);
    session.reset();
    EXPECT_GT(CountingHooks::LiveBytes(), kHeldCap / 2);
    EXPECT_LE(CountingHooks::LiveBytes(), kHeldCap);
  }
  EXPECT_EQ(CountingHooks::LiveBytes(), 0);
  EXPECT_EQ(CountingHooks::LiveBlocks(), 0);
  EXPECT_EQ(CountingHooks::Overruns(), 0);
}

}  // namespace
}  // namespace kit_test
