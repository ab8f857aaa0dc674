/*
 * Checks the bitmaps made by CreateDeviceIndependentBitmap: how their rows are laid out, what
 * GetObjectW reports about them and how DeleteObject ends them. Several tests compare
 * LiveBitmapCount before and after, so a bitmap that leaks or survives a refused request is
 * noticed. The error tests also fix the last error and show that failed calls leave the
 * description untouched or the bits pointer null.
 */
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include "platform/handles.h"

namespace {

// rowBytes is the expected row length: width times bytes per pixel, rounded up to a multiple of
// four. At 24 bits, 3 pixels take 9 bytes and give 12; at 16 bits they take 6 and give 8.
struct BitmapCase {
  LONG width;
  LONG height;
  WORD bitsPerPixel;
  LONG rowBytes;
};

class GdiBitmapSizes : public ::testing::TestWithParam<BitmapCase> {};

}  // namespace

TEST_P(GdiBitmapSizes, RowsArePaddedToFourBytes) {
  const BitmapCase& c = GetParam();
  // Only the difference counts, as bitmaps made elsewhere may be alive.
  const std::size_t live = platform::testing::LiveBitmapCount();
  void* bits = nullptr;
  HBITMAP bitmap = platform::CreateDeviceIndependentBitmap(c.width, c.height, c.bitsPerPixel, &bits);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(platform::testing::LiveBitmapCount(), live + 1);

  BITMAP description{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(description.bmType, 0);
  EXPECT_EQ(description.bmWidth, c.width);
  EXPECT_EQ(description.bmHeight, c.height);
  EXPECT_EQ(description.bmWidthBytes, c.rowBytes);
  EXPECT_EQ(description.bmPlanes, 1);
  EXPECT_EQ(description.bmBitsPixel, c.bitsPerPixel);
  EXPECT_EQ(description.bmBits, bits);
  // Every byte of every row, padding included, is there and black.
  const auto* bytes = static_cast<const BYTE*>(bits);
  for (LONG i = 0; i < c.rowBytes * c.height; ++i) ASSERT_EQ(bytes[i], 0) << i;

  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(platform::testing::LiveBitmapCount(), live);
}

// Covers rows that need padding and rows that fit exactly, such as 2 pixels at 16 bits (4 bytes)
// and 256 at 24 bits (768).
INSTANTIATE_TEST_SUITE_P(Depths, GdiBitmapSizes,
                         ::testing::Values(BitmapCase{3, 2, 16, 8}, BitmapCase{2, 5, 16, 4}, BitmapCase{1, 1, 16, 4},
                                           BitmapCase{256, 192, 16, 512}, BitmapCase{3, 2, 24, 12},
                                           BitmapCase{1, 1, 24, 4}, BitmapCase{5, 3, 24, 16},
                                           BitmapCase{256, 192, 24, 768}));

TEST(GdiBitmap, GetObjectWithoutABufferGivesTheRecordSize) {
  HBITMAP bitmap = platform::CreateDeviceIndependentBitmap(4, 4, 24, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  BITMAP description{};
  SetLastError(0);
  // One byte too few for the record: the call fails as a whole and does not copy a part of it.
  EXPECT_EQ(GetObjectW(bitmap, sizeof description - 1, &description), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(description.bmWidth, 0);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiBitmap, ADeletedBitmapIsNoLongerKnown) {
  HBITMAP bitmap = platform::CreateDeviceIndependentBitmap(8, 8, 16, nullptr);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_TRUE(DeleteObject(bitmap));
  BITMAP description{};
  SetLastError(0);
  EXPECT_EQ(GetObjectW(bitmap, sizeof description, &description), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Null is refused like any other unknown handle.
  EXPECT_FALSE(DeleteObject(nullptr));
}

// CloseHandle must refuse a bitmap handle and leave it usable; only DeleteObject may end it.
TEST(GdiBitmap, KernelHandleFunctionsDoNotFreeABitmap) {
  HBITMAP bitmap = platform::CreateDeviceIndependentBitmap(2, 2, 16, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(CloseHandle(bitmap));
  BITMAP description{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiBitmap, RefusesBadSizesAndDepths) {
  const std::size_t live = platform::testing::LiveBitmapCount();
  struct Bad {
    LONG width, height;
    WORD bits;
  };
  // The last two are too large: 0x7FFFFFFF pixels at 24 bits need over 6 GB for one row, and 65536
  // x 65536 at 16 bits needs 2^33 bytes. Computed in 32 bits, that second size would wrap to 0.
  for (const Bad& bad : {Bad{0, 4, 16}, Bad{4, 0, 24}, Bad{-1, 4, 16}, Bad{4, 4, 32}, Bad{4, 4, 8},
                         Bad{0x7FFFFFFF, 2, 24}, Bad{65536, 65536, 16}}) {
    // A non-null start value proves that a refused call sets the pointer to null. It is never
    // dereferenced.
    void* bits = reinterpret_cast<void*>(1);
    SetLastError(0);
    EXPECT_EQ(platform::CreateDeviceIndependentBitmap(bad.width, bad.height, bad.bits, &bits), nullptr)
        << bad.width << " x " << bad.height << " at " << bad.bits;
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(platform::testing::LiveBitmapCount(), live);
}
