// The service's in-memory BMPs loaded into the UI engine's image, as the facade
// does: every pixel arrives where the pixel block had it, padding left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/BitmapFile.h"
#include "engine/ImageProvider.h"
#include "engine/ZAVAlbumModule.h"
#include "foundation/CountedAllocation.h"
#include "host/dravik/Image.h"

namespace {

TEST(BitmapIntoImageTest, BothBuildersPicturesReadBackPixelForPixel) {
  for (auto build : {&CZAVAlbumModule::MakeBitmapFile, &ImageProvider::MakeBitmapFile}) {
    for (auto [width, height] : {std::pair{3u, 2u}, std::pair{256u, 4u}, std::pair{1u, 1u}, std::pair{5u, 7u}}) {
      const std::size_t rowBytes = PixelRowBytes(width);
      std::vector<BYTE> block(rowBytes * height, 0xEE);  // padding bytes stay 0xEE
      for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x) {
          const WORD pixel = static_cast<WORD>(y * 1000 + x * 7 + 1);
          std::memcpy(&block[y * rowBytes + 2 * x], &pixel, 2);
        }
      BYTE* file = nullptr;
      DWORD size = 0;
      ASSERT_TRUE(build(width, height, block.data(), &file, &size));
      dravik::Image image;
      EXPECT_TRUE(image.LoadMemory(file, size));
      CountedFree(file);  // the image keeps its own copy
      ASSERT_EQ(image.GetWidth(), static_cast<int>(width));
      ASSERT_EQ(image.GetHeight(), static_cast<int>(height));
      for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
          ASSERT_EQ(image.GetPixel(x, y), static_cast<WORD>(y * 1000 + x * 7 + 1)) << width << "x" << height << " at "
                                                                                   << x << "," << y;
    }
  }
}

TEST(BitmapIntoImageTest, AnAlbumPictureWithoutRowsLeavesTheImageEmpty) {
  BYTE* file = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(CZAVAlbumModule::MakeBitmapFile(256, 0, nullptr, &file, &size));
  dravik::Image image;
  image.LoadMemory(file, size);
  CountedFree(file);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
}

}  // namespace
