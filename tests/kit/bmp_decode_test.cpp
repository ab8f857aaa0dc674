// BMP and DIB sessions: every depth, both row orders, bit fields, the OS/2 header,
// packed DIBs, truncation and the compressions the kit does not read.
#include <gtest/gtest.h>

#include "kit_render.h"

namespace kit_test {
namespace {

// Each test makes a picture in memory, turns it into BMP bytes with EncodeBmp under a chosen
// BmpOptions, and opens those bytes as a session. Good files are rendered to a target of the
// picture's own size and compared by pixel; bad ones must fail at opening with a given result, so
// nothing is rendered. Layouts come from Cases() through one parameterised test. Damage is done by
// cutting or overwriting the encoded bytes, which ties those tests to the byte positions of the
// BMP headers.
const std::vector<Rgb> kColours = {kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kMagenta, kCyan};

struct BmpCase {
  const char* name;
  BmpOptions options;
};

// The palette is the first paletteSize entries of kColours, so paletteSize must not exceed that
// list's length. Zero leaves the palette empty, as the depths above 8 bits have it here.
BmpOptions Depth(int bits, int paletteSize = 0) {
  BmpOptions options;
  options.bitsPerPixel = bits;
  options.palette.assign(kColours.begin(), kColours.begin() + paletteSize);
  return options;
}

// Takes the options by value and hands back the altered copy, so a case can be written as one
// expression inside an initialiser list.
template <class Change>
BmpOptions Changed(BmpOptions options, Change change) {
  change(options);
  return options;
}

std::vector<BmpCase> Cases() {
  return {
      {"bits1", Depth(1, 2)},
      {"bits2", Depth(2, 4)},
      {"bits4", Depth(4, 8)},
      {"bits8", Depth(8, 8)},
      {"bits16", Depth(16)},
      {"bits24", Depth(24)},
      {"bits32", Depth(32)},
      {"bits24topdown", Changed(Depth(24), [](auto& o) { o.topDown = true; })},
      {"bits8topdown", Changed(Depth(8, 8), [](auto& o) { o.topDown = true; })},
      {"bits16rgb565", Changed(Depth(16), [](auto& o) { o.bitfields = true; })},
      {"bits32bitfields", Changed(Depth(32), [](auto& o) {
         o.bitfields = true;
         // The three masks cover bits 0-9, 10-19 and 20-29; bits 30 and 31 belong to no channel.
         o.masks[0] = 0x000003FF;  // ten bits a channel, red lowest
         o.masks[1] = 0x000FFC00;
         o.masks[2] = 0x3FF00000;
       })},
      {"core24", Changed(Depth(24), [](auto& o) { o.coreHeader = true; })},
      {"core4", Changed(Depth(4, 8), [](auto& o) { o.coreHeader = true; })},
      {"packeddib8", Changed(Depth(8, 8), [](auto& o) { o.fileHeader = false; })},
      {"packeddib32", Changed(Depth(32), [](auto& o) { o.fileHeader = false; })},
  };
}

class BmpCaseTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpCaseTest, EveryPixelArrivesAsWritten) {
  const BmpOptions& options = GetParam().options;
  // An indexed picture may use just the colours in its palette, so Depth(1, 2) is drawn in red and
  // green alone.
  std::size_t colourCount = options.bitsPerPixel <= 8 ? options.palette.size() : kColours.size();
  // The odd width makes rows need padding: 29 pixels of 24 bits are 87 bytes, stored as 88. With
  // eight colours a flipped picture is caught too: row 1 starts with colour 2, its mirror row 15
  // with colour 30 % 8 = 6.
  Image image = Filled(29, 17, [&](std::uint32_t x, std::uint32_t y) { return kColours[(x + 2 * y) % colourCount]; });
  Bytes bmp = EncodeBmp(image, options);
  Session session = OpenBytes(bmp, CAPS_FORMAT_BMP);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 29, 17));
  Target target(29, 17);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(Shows(target, image));
}

// The name becomes part of the test's name, so each must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, BmpCaseTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpTest, RowsTheFileLacksAreWhite) {
  Image image = Filled(16, 16, [](std::uint32_t, std::uint32_t) { return kBlue; });
  for (bool topDown : {false, true}) {
    BmpOptions options;
    options.topDown = topDown;
    Bytes bmp = EncodeBmp(image, options);
    // A row is 16 x 3 = 48 bytes and needs no padding. The sixth row from the end of the file
    // keeps 28 bytes, enough for its first nine pixels.
    bmp.resize(bmp.size() - 48 * 5 - 20);  // five rows and part of another missing
    Session session = OpenBytes(bmp, CAPS_FORMAT_BMP);
    ASSERT_TRUE(session);
    Target target(16, 16);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    // A bottom-up file stores the top rows last.
    std::uint32_t lostFirst = topDown ? 10 : 0, lostEnd = topDown ? 16 : 6;
    for (std::uint32_t y = 0; y < 16; ++y) {
      bool lost = y >= lostFirst && y < lostEnd;
      // The cut row is 10 when stored top-down and 5 when stored bottom-up. Its column 15 is gone
      // and counts as lost, while column 0 was still in the file.
      bool partial = y == (topDown ? 10u : 5u);
      EXPECT_EQ(target.At(15, y), lost ? kWhite : kBlue) << "row " << y << (topDown ? " top-down" : " bottom-up");
      if (partial) {
        EXPECT_EQ(target.At(0, y), kBlue) << "row " << y;
      }
    }
  }
}

TEST(BmpTest, CompressedAndUnknownVariantsAreRefused) {
  Image image = Filled(8, 8, [](std::uint32_t, std::uint32_t) { return kRed; });
  struct Case {
    const char* name;
    BmpOptions options;
  };
  // The first three differ from a readable file in the compression field; the last two ask for bit
  // fields at 24 bits and for a depth BMP does not define.
  const Case cases[] = {
      {"rle8", Changed(Depth(8, 2), [](auto& o) { o.compression = 1; })},
      {"rle4", Changed(Depth(4, 2), [](auto& o) { o.compression = 2; })},
      {"jpeg", Changed(Depth(24), [](auto& o) { o.compression = 4; })},
      {"bits24bitfields", Changed(Depth(24), [](auto& o) { o.bitfields = true; })},
      {"bits12", Depth(12)},
  };
  for (const Case& c : cases) {
    Bytes bmp = EncodeBmp(image, c.options);
    // Starts as null, which equals no named result, so the comparison below fails if opening
    // leaves it unset.
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(bmp, CAPS_FORMAT_BMP, &result)) << c.name;
    EXPECT_EQ(result, CERR_UNSUPPORTED_IMAGE) << c.name;
  }
}

TEST(BmpTest, DamagedHeadersAreRefused) {
  Image image = Filled(8, 8, [](std::uint32_t, std::uint32_t) { return kRed; });
  Bytes good = EncodeBmp(image, Depth(32));
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    CapsResult expected;
  };
  // Offsets count from the start of the file: 10 holds the pixel offset, 14 the header size, 18
  // the width and 22 the height, all little-endian. F8 FF FF FF is therefore -8, and the eight
  // bytes of "huge" set both width and height to 65535. The pixel offset becomes 65536, though the
  // picture has just 256 bytes of pixels.
  const Case cases[] = {
      {"zero width", 18, {0, 0, 0, 0}, CERR_CORRUPT_DATA},
      {"negative width", 18, {0xF8, 0xFF, 0xFF, 0xFF}, CERR_CORRUPT_DATA},
      {"zero height", 22, {0, 0, 0, 0}, CERR_CORRUPT_DATA},
      {"huge", 18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}, CERR_IMAGE_TOO_LARGE},
      {"unknown header size", 14, {41, 0, 0, 0}, CERR_UNSUPPORTED_IMAGE},
      {"pixels past the end", 10, {0, 0, 1, 0}, CERR_CORRUPT_DATA},
  };
  for (const Case& c : cases) {
    Bytes bmp = good;
    // Overwrites in place, so the file keeps its length and the patched field is the one
    // difference.
    std::copy(c.bytes.begin(), c.bytes.end(), bmp.begin() + static_cast<std::ptrdiff_t>(c.offset));
    CapsResult result = nullptr;
    EXPECT_FALSE(OpenBytes(bmp, CAPS_FORMAT_BMP, &result)) << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
  Bytes masks = EncodeBmp(image, Changed(Depth(32), [](auto& o) {
    o.bitfields = true;
    // Two runs of eight bits with a gap between them. This counts as corrupt data, not as an
    // unsupported layout.
    o.masks[0] = 0x00FF00FF;  // not one run of bits
  }));
  CapsResult result = nullptr;
  EXPECT_FALSE(OpenBytes(masks, CAPS_FORMAT_BMP, &result));
  EXPECT_EQ(result, CERR_CORRUPT_DATA);
  // Thirty bytes end just after the bit depth, inside the info header.
  Bytes cut(good.begin(), good.begin() + 30);
  EXPECT_FALSE(OpenBytes(cut, CAPS_FORMAT_BMP, &result));
  EXPECT_EQ(result, CERR_CORRUPT_DATA);
}

// Palette indices beyond the colours the file lists show black.
TEST(BmpTest, IndicesPastThePaletteAreBlack) {
  Image image = Filled(8, 1, [](std::uint32_t, std::uint32_t) { return kRed; });
  // Eight one-byte indices fill the row to a multiple of four, so no padding follows and the
  // file's last byte is a pixel. Another width could make back() a padding byte.
  Bytes bmp = EncodeBmp(image, Depth(8, 2));
  bmp.back() = 200;  // the last pixel's index
  Session session = OpenBytes(bmp, CAPS_FORMAT_BMP);
  ASSERT_TRUE(session);
  Target target(8, 1);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_EQ(target.At(0, 0), kRed);
  EXPECT_EQ(target.At(7, 0), kBlack);
}

}  // namespace
}  // namespace kit_test
