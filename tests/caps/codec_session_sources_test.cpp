// CodecSession on the sources the other tests leave out: the Exif thumbnail of a
// JPEG and raw pixels.
#include <gtest/gtest.h>

#include "engine/caps/Buffer.h"
#include "engine/caps/Session.h"
#include "support/test_images.h"
#include "support/logged_test.h"

namespace {

using test_images::Bytes;

// Borrows the bytes without copying. A temporary passed in lives until the end of the full
// expression, which covers the WriteDeviceFile calls below.
std::string_view View(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

class CodecSessionSourcesTest : public LoggedTest {};

TEST_F(CodecSessionSourcesTest, AnExifThumbnailOpensWithItsOwnSizeAndGoesWithTheSession) {
  // The thumbnail is 160 x 120 inside a 640 x 480 picture, so the source size tells which of the
  // two was opened.
  Bytes thumbnail = test_images::EncodeJpeg(test_images::Quadrants(160, 120));
  WriteDeviceFile(u"\\DCIM\\p.jpg", View(test_images::JpegWithExif(test_images::Quadrants(640, 480), test_images::MakeExif(1, thumbnail))));
  CodecSession session = {};
  ASSERT_TRUE(session.OpenExifThumbnail(u"\\DCIM\\p.jpg", CAPS_FORMAT_JPEG));
  ASSERT_NE(session.exifThumbnail, nullptr);
  // The session holds the thumbnail's encoded bytes, exactly as many as were embedded, and drops
  // them on Close.
  EXPECT_EQ(session.exifThumbnail->size, thumbnail.size());
  EXPECT_EQ(session.sourceWidth, 160);
  EXPECT_EQ(session.sourceHeight, 120);
  session.Close();
  EXPECT_EQ(session.exifThumbnail, nullptr);
  EXPECT_EQ(session.session, nullptr);
}

TEST_F(CodecSessionSourcesTest, NoExifThumbnailIsLoggedAndLeavesTheSessionClosed) {
  // A valid JPEG without an Exif block, so only the search for a thumbnail can fail.
  WriteDeviceFile(u"\\DCIM\\plain.jpg", View(test_images::EncodeJpeg(test_images::Quadrants(64, 48))));
  CodecSession session = {};
  EXPECT_FALSE(session.OpenExifThumbnail(u"\\DCIM\\plain.jpg", CAPS_FORMAT_JPEG));
  EXPECT_EQ(Count(u"No Exif thumbnail. CERR_ITEM_NOT_FOUND"), 1u);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.exifThumbnail, nullptr);
  EXPECT_EQ(session.sourceWidth, 0);
}

TEST_F(CodecSessionSourcesTest, RawPixelsOpenAtTheirSizeAndABadDescriptionIsLogged) {
  // 24 pixels of two bytes make a 48-byte row, and ten rows make 480 bytes. The descriptions below
  // only point at this storage, so it has to outlive the session's use of it.
  std::vector<std::uint8_t> pixels(24 * 10 * 2, 0);
  CapsBuffer buffer{static_cast<std::uint32_t>(pixels.size()), pixels.data()};
  CapsRawImage image{&buffer, 24, 10, 48, CAPS_COLOUR_RGB565_INPUT};
  CodecSession session = {};
  ASSERT_TRUE(session.OpenRawImage(&image));
  EXPECT_EQ(session.sourceWidth, 24);
  EXPECT_EQ(session.sourceHeight, 10);
  session.Close();
  // Leaves only the lines of the failing open to count.
  capture_.Clear();
  // Eleven rows of 48 bytes need 528, more than the 480 in the buffer, so the description is
  // refused before a session opens.
  CapsRawImage tooShort{&buffer, 24, 11, 48, CAPS_COLOUR_RGB565_INPUT};
  EXPECT_FALSE(session.OpenRawImage(&tooShort));
  EXPECT_EQ(Count(u"elog "), 1u);
  EXPECT_EQ(Count(u"elog CERR_ILLEGAL_ARGUMENT .\\caps\\Session "), 1u);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.sourceWidth, 0);
}

}  // namespace
