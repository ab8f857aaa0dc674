// Exif orientation and thumbnail, from files and buffers; the random-access index
// that this kit never finds.
#include <gtest/gtest.h>

#include "kit_render.h"
#include "support/temp_root.h"

namespace kit_test {
namespace {

// JPEG bytes are built with a chosen Exif block, or none, and read back through the Exif calls,
// either from memory with OrientationOf or from files written under the fixture's device root. The
// tests separate three outcomes: a value read from the block, the default orientation 1 when a
// block exists but gives none, and CERR_ITEM_NOT_FOUND when there is no block or no thumbnail. The
// last test does the same for the random-access index, where not found is the expected answer
// throughout.
std::string_view View(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Returns the first failure: if opening fails, orientation is left alone and there is nothing to
// close. The handle is closed before the local buffer it was opened from goes out of scope. The
// cast is needed because CapsBuffer holds a non-const pointer.
CapsResult OrientationOf(const Bytes& file, std::int32_t* orientation) {
  CapsBuffer buffer{static_cast<std::uint32_t>(file.size()), const_cast<std::uint8_t*>(file.data())};
  CapsExif* exif = nullptr;
  CapsResult result = CapsExifOpenFromBuffer(&buffer, &exif);
  if (result != CERR_OK) return result;
  result = CapsExifGetOrientation(exif, orientation);
  CapsExifClose(exif);
  return result;
}

TEST(ExifTest, OrientationIsReadInEitherByteOrder) {
  Image image = Quadrants(32, 24);
  for (std::uint16_t value : {1, 3, 6, 8, 2, 5}) {
    // Reading in the wrong order would show at once: 6 is stored as 06 00 or 00 06, and swapped it
    // reads 1536.
    for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
      Bytes jpeg = JpegWithExif(image, MakeExif(value, {}, order));
      std::int32_t orientation = 0;
      ASSERT_EQ(OrientationOf(jpeg, &orientation), CERR_OK);
      EXPECT_EQ(orientation, value);
    }
  }
}

TEST(ExifTest, AMissingOrientationTagReadsOne) {
  Bytes jpeg = JpegWithExif(Quadrants(32, 24), MakeExif(std::nullopt));
  // Starts at 0, so the 1 expected below must have been written by the call.
  std::int32_t orientation = 0;
  ASSERT_EQ(OrientationOf(jpeg, &orientation), CERR_OK);
  EXPECT_EQ(orientation, 1);
}

TEST(ExifTest, DataWithoutAnExifBlockHasNone) {
  Bytes plain = EncodeJpeg(Quadrants(32, 24));
  Bytes png = EncodePng(Quadrants(32, 24));
  // No bytes at all count as an image without Exif, not as an illegal argument.
  Bytes empty;
  std::int32_t orientation = 0;
  for (const Bytes* bytes : std::vector<const Bytes*>{&plain, &png, &empty})
    EXPECT_EQ(OrientationOf(*bytes, &orientation), CERR_ITEM_NOT_FOUND);
}

TEST(ExifTest, ADamagedExifBlockOpensWithoutAnOrientation) {
  // The Exif signature and a little-endian TIFF header are intact, but the first directory's
  // offset is 0x7FFFFFFF in a block with 12 bytes of TIFF data. Since a block is present, opening
  // succeeds and the orientation falls back to 1.
  Bytes garbage = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  Bytes jpeg = JpegWithExif(Quadrants(32, 24), garbage);
  std::int32_t orientation = 0;
  ASSERT_EQ(OrientationOf(jpeg, &orientation), CERR_OK);
  EXPECT_EQ(orientation, 1);
}

TEST(ExifTest, ArgumentsAreChecked) {
  CapsExif* exif = nullptr;
  std::int32_t orientation = 0;
  EXPECT_EQ(CapsExifOpenFromBuffer(nullptr, &exif), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsExifGetOrientation(nullptr, &orientation), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsExifClose(nullptr), CERR_OK);
  // The null output alone decides the result; no such file has been written.
  EXPECT_EQ(CapsExifLoadThumbnailFromFile(u"\\x.jpg", nullptr), CERR_ILLEGAL_ARGUMENT);
}

class ExifFileTest : public TempRootTest {};

TEST_F(ExifFileTest, OrientationFromAFile) {
  // The temporary Bytes lives until the end of this statement, so the view stays valid during the
  // write. Storing the view in a variable first would leave it dangling.
  WriteDeviceFile(u"\\DCIM\\turned.jpg", View(JpegWithExif(Quadrants(64, 48), MakeExif(8))));
  CapsExif* exif = nullptr;
  ASSERT_EQ(CapsExifOpenFromFile(u"\\DCIM\\turned.jpg", &exif), CERR_OK);
  std::int32_t orientation = 0;
  EXPECT_EQ(CapsExifGetOrientation(exif, &orientation), CERR_OK);
  EXPECT_EQ(orientation, 8);
  CapsExifClose(exif);
  // exif still holds the closed handle here, so the null check after it proves that a failed open
  // clears the output.
  EXPECT_EQ(CapsExifOpenFromFile(u"\\DCIM\\missing.jpg", &exif), CERR_FILE_NOT_FOUND);
  EXPECT_EQ(exif, nullptr);
}

TEST_F(ExifFileTest, TheThumbnailIsAJpegOfItsOwn) {
  Bytes thumbnail = EncodeJpeg(Quadrants(160, 120));
  WriteDeviceFile(u"\\DCIM\\big.jpg", View(JpegWithExif(Quadrants(640, 480), MakeExif(1, thumbnail))));
  CapsBuffer* loaded = nullptr;
  ASSERT_EQ(CapsExifLoadThumbnailFromFile(u"\\DCIM\\big.jpg", &loaded), CERR_OK);
  ASSERT_NE(loaded, nullptr);
  // The thumbnail comes back byte for byte, not encoded again.
  EXPECT_EQ(Bytes(loaded->data, loaded->data + loaded->size), thumbnail);
  CapsSession* session = nullptr;
  ASSERT_EQ(CapsSessionCreateFromBuffer(loaded, CAPS_FORMAT_JPEG, &session), CERR_OK);
  EXPECT_TRUE(HasSourceSize(session, 160, 120));
  // The session was opened on the loaded buffer, so it goes first. Both belong to the caller.
  CapsSessionDestroy(session);
  CapsBufferDestroy(loaded);
}

TEST_F(ExifFileTest, NoThumbnailIsNotFound) {
  // One file has an Exif block without a thumbnail, the other no block; the caller gets the same
  // result for both.
  WriteDeviceFile(u"\\DCIM\\plain.jpg", View(JpegWithExif(Quadrants(64, 48), MakeExif(6))));
  WriteDeviceFile(u"\\DCIM\\noexif.jpg", View(EncodeJpeg(Quadrants(64, 48))));
  CapsBuffer* loaded = nullptr;
  EXPECT_EQ(CapsExifLoadThumbnailFromFile(u"\\DCIM\\plain.jpg", &loaded), CERR_ITEM_NOT_FOUND);
  EXPECT_EQ(CapsExifLoadThumbnailFromFile(u"\\DCIM\\noexif.jpg", &loaded), CERR_ITEM_NOT_FOUND);
  EXPECT_EQ(loaded, nullptr);
}

TEST_F(ExifFileTest, NoJpegHasARandomAccessIndex) {
  Bytes jpeg = EncodeJpeg(Quadrants(64, 48));
  WriteDeviceFile(u"\\DCIM\\a.jpg", View(jpeg));
  CapsSpmo* index = nullptr;
  EXPECT_EQ(CapsSpmoCreateFromFile(u"\\DCIM\\a.jpg", &index), CERR_ITEM_NOT_FOUND);
  CapsBuffer buffer{static_cast<std::uint32_t>(jpeg.size()), jpeg.data()};
  EXPECT_EQ(CapsSpmoCreateFromBuffer(&buffer, &index), CERR_ITEM_NOT_FOUND);
  EXPECT_EQ(index, nullptr);
  CapsSession* session = nullptr;
  // index is still null after the two failed creations. Opening a session with it reports not
  // found and does not fall back to a plain session.
  EXPECT_EQ(CapsSessionCreateFromFileWithSpmo(u"\\DCIM\\a.jpg", CAPS_FORMAT_JPEG, index, 1, &session), CERR_ITEM_NOT_FOUND);
  EXPECT_EQ(CapsSessionCreateFromBufferWithSpmo(&buffer, CAPS_FORMAT_JPEG, index, 1, &session), CERR_ITEM_NOT_FOUND);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(CapsSpmoDestroy(nullptr), CERR_OK);
}

}  // namespace
}  // namespace kit_test
