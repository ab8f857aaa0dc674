// The in-memory BMP builders and the white frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/BitmapFile.h"
#include "engine/ImageProvider.h"
#include "engine/ZAVAlbumModule.h"
#include "engine/WhiteFrame.h"
#include "foundation/CountedAllocation.h"
#include "support/logged_test.h"
#include "host/fast_heap.h"

namespace {

// Reads little-endian bytes. The top byte is widened to unsigned before the shift, because a BYTE
// promotes to int and a value of 0x80 or more would reach the sign bit.
std::uint32_t Dword(const BYTE* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24; }
std::uint16_t Word(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// A pixel block whose every byte, padding included, tells its row and column.
std::vector<BYTE> Pixels(DWORD width, DWORD height) {
  std::vector<BYTE> pixels(PixelRowBytes(width) * height);
  // Neighbouring bytes differ by 7 and each new row adds one more, so a shifted or swapped row
  // shows up in the comparison.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7 + i / PixelRowBytes(width));
  return pixels;
}

using Builder = bool (*)(DWORD, DWORD, const BYTE*, BYTE**, DWORD*);

// The same cases run against both builders, since they share one signature and must produce the
// same layout.
class BitmapFileTest : public LoggedTest, public ::testing::WithParamInterface<Builder> {};

TEST_P(BitmapFileTest, HeaderFieldsAndBottomUpRows) {
  struct Case {
    DWORD width, height, fileSize, imageSize;
  };
  // A row is two bytes per pixel, padded to a multiple of four. For 3 x 2 that is 6 padded to 8,
  // times 2 rows = 16 bytes of image, plus 66 of headers = 82.
  for (const Case& c : {Case{256, 256, 131138, 131072}, Case{256, 512, 262210, 262144}, Case{3, 2, 82, 16}}) {
    std::vector<BYTE> pixels = Pixels(c.width, c.height);
    BYTE* file = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(GetParam()(c.width, c.height, pixels.data(), &file, &size));
    ASSERT_EQ(size, c.fileSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The pixels begin at 66: a 14-byte file header, a 40-byte info header and three 4-byte masks.
    // Compression 3 means that the masks at 54, 58 and 62 define the colours, here 5 red, 6 green
    // and 5 blue bits.
    const std::pair<int, std::uint32_t> dwords[] = {
        {2, c.fileSize}, {6, 0}, {10, 66}, {14, 40},          {18, c.width},  {22, c.height},  {30, 3},
        {34, c.imageSize}, {38, 0}, {42, 0}, {46, 3}, {50, 0}, {54, 0xF800}, {58, 0x07E0}, {62, 0x001F},
    };
    for (auto [offset, value] : dwords) EXPECT_EQ(Dword(file + offset), value) << "offset " << offset;
    EXPECT_EQ(Word(file + 26), 1);
    EXPECT_EQ(Word(file + 28), 16);
    const std::size_t rowBytes = PixelRowBytes(c.width);
    // BMP rows are stored bottom-up, so stored row 0 must equal the last row of the source. Whole
    // rows are compared, padding included.
    for (DWORD row = 0; row < c.height; ++row)
      ASSERT_EQ(std::memcmp(file + 66 + row * rowBytes, pixels.data() + (c.height - 1 - row) * rowBytes, rowBytes), 0)
          << "stored row " << row;
    CountedFree(file);
  }
}

TEST_P(BitmapFileTest, TheBlockIsCountedUntilTheCallerFreesIt) {
  DebLoggerInstance::Stop();  // its lines are counted allocations too
  std::vector<BYTE> pixels = Pixels(16, 8);
  const std::uint32_t before = UsedSize.load();
  BYTE* file = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(GetParam()(16, 8, pixels.data(), &file, &size));
  // Only a lower bound, as the counter may grow by more than the requested size. The free must
  // still bring it back exactly.
  EXPECT_GE(UsedSize.load(), before + size);
  CountedFree(file);
  EXPECT_EQ(UsedSize.load(), before);
}

INSTANTIATE_TEST_SUITE_P(Builders, BitmapFileTest, ::testing::Values(&CZAVAlbumModule::MakeBitmapFile, &ImageProvider::MakeBitmapFile),
                         [](const auto& info) { return info.index == 0 ? "Album" : "Provider"; });

class BitmapEdgeTest : public LoggedTest {};

// With no pixels the source pointer is not needed and may be null. The result is the 66 header
// bytes, which the caller must free like a full picture.
TEST_F(BitmapEdgeTest, TheAlbumBuilderTakesAnEmptyPictureAsAHeaderAlone) {
  for (auto [width, height] : {std::pair<DWORD, DWORD>{16, 0}, {0, 16}}) {
    BYTE* file = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(CZAVAlbumModule::MakeBitmapFile(width, height, nullptr, &file, &size));
    EXPECT_EQ(size, 66u);
    EXPECT_EQ(Dword(file + 2), 66u);
    EXPECT_EQ(Dword(file + 34), 0u);
    CountedFree(file);
  }
}

TEST_F(BitmapEdgeTest, TheProviderBuilderRefusesAnEmptyPictureBeforeAllocating) {
  // A marker address that is only compared, to show that a refusal leaves the caller's pointer as
  // it was.
  BYTE* file = reinterpret_cast<BYTE*>(1);
  DWORD size = 7;
  host::testing::FailNthAllocation(1);  // an allocation would fail and log
  EXPECT_FALSE(ImageProvider::MakeBitmapFile(16, 0, nullptr, &file, &size));
  EXPECT_FALSE(ImageProvider::MakeBitmapFile(0, 16, nullptr, &file, &size));
  host::testing::FailNthAllocation(0);
  EXPECT_EQ(file, reinterpret_cast<BYTE*>(1));
  EXPECT_EQ(size, 7u);
  // The armed failure would have logged this line had the builder tried to allocate, so a count of
  // 0 shows that the refusal came first.
  EXPECT_EQ(Count(u"No Memory !!!"), 0u);
}

TEST_F(BitmapEdgeTest, NoBlockIsFalseWithTheOutValuesUntouched) {
  std::vector<BYTE> pixels = Pixels(8, 8);
  for (Builder builder : {&CZAVAlbumModule::MakeBitmapFile, &ImageProvider::MakeBitmapFile}) {
    BYTE* file = reinterpret_cast<BYTE*>(1);
    DWORD size = 7;
    host::testing::FailNthAllocation(1);
    EXPECT_FALSE(builder(8, 8, pixels.data(), &file, &size));
    // Disarmed before the oversized call, so that its refusal comes from the size alone. 65536 * 2
    // * 65536 is 2^33 bytes, whose low 32 bits are 0; a wrapped size would look like a small,
    // valid one.
    host::testing::FailNthAllocation(0);
    // A BMP beyond 32 bits of size counts as a block not available.
    EXPECT_FALSE(builder(65536, 65536, pixels.data(), &file, &size));
    EXPECT_EQ(file, reinterpret_cast<BYTE*>(1));
    EXPECT_EQ(size, 7u);
  }
  // Only the provider's builder says so.
  EXPECT_EQ(Count(u"No Memory !!!"), 2u);
}

// Collects the pixels row by row and skips the padding, so that a check on them does not depend on
// the padding bytes.
std::vector<std::uint16_t> Words(const std::vector<BYTE>& pixels, DWORD width, DWORD height) {
  std::vector<std::uint16_t> words;
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x) words.push_back(Word(pixels.data() + y * PixelRowBytes(width) + x * 2));
  return words;
}

TEST(WhiteFrameTest, SmallPicturesTurnWhiteWhole) {
  // With a side of 1 or 2 each pixel lies on an edge, so nothing inside is left to keep its
  // colour.
  for (DWORD side : {1u, 2u}) {
    std::vector<BYTE> pixels(PixelRowBytes(side) * side, 0);
    DrawWhiteFrame(pixels.data(), side, side);
    for (std::uint16_t word : Words(pixels, side, side)) EXPECT_EQ(word, 0xFFFF);
  }
}

TEST(WhiteFrameTest, OnlyTheOutermostPixelsAndTheEdgeRowsPaddingChange) {
  const DWORD width = 5, height = 4;  // rows of 12 bytes: 10 of pixels, 2 of padding
  std::vector<BYTE> pixels(PixelRowBytes(width) * height, 0x11);
  DrawWhiteFrame(pixels.data(), width, height);
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* row = pixels.data() + y * 12;
    for (DWORD x = 0; x < width; ++x) {
      bool edge = y == 0 || y == height - 1 || x == 0 || x == width - 1;
      EXPECT_EQ(Word(row + x * 2), edge ? 0xFFFF : 0x1111) << x << "," << y;
    }
    // The top and bottom rows are whitened over their full 12 bytes, while the rows between change
    // only in their first and last pixel and keep their padding.
    bool edgeRow = y == 0 || y == height - 1;
    EXPECT_EQ(row[10], edgeRow ? 0xFF : 0x11) << "row " << y;
    EXPECT_EQ(row[11], edgeRow ? 0xFF : 0x11) << "row " << y;
  }
}

TEST(WhiteFrameTest, AnEmptyPictureIsLeftAlone) {
  // The buffer is larger than needed and filled with a marker, so a stray write within it would be
  // noticed when either side is 0.
  std::vector<BYTE> pixels(64, 0x22);
  DrawWhiteFrame(pixels.data(), 0, 8);
  DrawWhiteFrame(pixels.data(), 8, 0);
  for (BYTE byte : pixels) EXPECT_EQ(byte, 0x22);
}

}  // namespace
