// JPEG sessions: baseline, progressive, greyscale and CMYK pictures, shrink on load
// with rotation and crop, files by device path, damage and size limits.
#include <gtest/gtest.h>

#include "counting_hooks.h"
#include "kit_render.h"
#include "support/crafted_images.h"
#include "support/temp_root.h"

namespace kit_test {
namespace {

// JPEG loses a little; solid areas away from their edges stay close.
constexpr int kTolerance = 12;

// Checks the centre of each quadrant of the target against the quadrant image.
void ExpectQuadrants(const Target& target, Rgb topLeft, Rgb topRight, Rgb bottomLeft, Rgb bottomRight) {
  const std::uint32_t w = target.Width(), h = target.Height();
  EXPECT_PRED3(Near, target.At(w / 4, h / 4), topLeft, kTolerance) << "top left " << target.At(w / 4, h / 4);
  EXPECT_PRED3(Near, target.At(3 * w / 4, h / 4), topRight, kTolerance) << "top right";
  EXPECT_PRED3(Near, target.At(w / 4, 3 * h / 4), bottomLeft, kTolerance) << "bottom left";
  EXPECT_PRED3(Near, target.At(3 * w / 4, 3 * h / 4), bottomRight, kTolerance) << "bottom right";
}

struct JpegKind {
  const char* name;
  JpegOptions options;
};

class JpegKindTest : public ::testing::TestWithParam<JpegKind> {};

TEST_P(JpegKindTest, DecodesTheQuadrantsAtTheirOwnSizeAndShrunk) {
  Bytes jpeg = EncodeJpeg(Quadrants(320, 240), GetParam().options);
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  EXPECT_TRUE(HasSourceSize(session.get(), 320, 240));
  for (std::uint32_t side : {320u, 40u, 17u}) {
    Target target(side, side * 3 / 4);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    ExpectQuadrants(target, kRed, kGreen, kBlue, kYellow);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKindTest,
                         ::testing::Values(JpegKind{"baseline444", JpegOptions{}}, JpegKind{"baseline420", With<JpegOptions>([](auto& o) { o.lumaSampling = 2; })},
                                           JpegKind{"progressive", With<JpegOptions>([](auto& o) { o.progressive = true; o.lumaSampling = 2; })},
                                           JpegKind{"cmyk", With<JpegOptions>([](auto& o) { o.cmyk = true; })}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegTest, GreyscaleGivesGreyPixels) {
  Image levels = Bands(256, 64, {Rgb{0, 0, 0}, Rgb{96, 96, 96}, Rgb{160, 160, 160}, kWhite});
  Bytes jpeg = EncodeJpeg(levels, With<JpegOptions>([](auto& o) { o.grayscale = true; }));
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  Target target(64, 16);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t band = 0; band < 4; ++band) {
    Rgb got = target.At(band * 16 + 8, 8);
    EXPECT_PRED3(Near, got, levels.At(band * 64 + 32, 32), kTolerance) << band;
  }
}

// 1600 x 1200 into a small target: decoded at a DCT scale, then resampled.
TEST(JpegTest, ShrinkOnLoadKeepsRotationAndCropInPlace) {
  Bytes jpeg = EncodeJpeg(Quadrants(1600, 1200), With<JpegOptions>([](auto& o) { o.lumaSampling = 2; }));
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  ASSERT_EQ(CapsRotationBegin(session.get()), CERR_OK);
  ASSERT_EQ(CapsRotationSet(session.get(), CAPS_ROTATE_90), CERR_OK);
  ASSERT_EQ(CapsRotationEnd(session.get()), CERR_OK);
  // Turned, the picture is 1200 x 1600; a square around its centre spans all four quadrants.
  ASSERT_EQ(CapsCropAdd(session.get(), 400, 600, 400, 400), CERR_OK);
  Target target(32, 32);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // Turned clockwise: blue comes to the top left, red to the top right.
  ExpectQuadrants(target, kBlue, kRed, kYellow, kGreen);
  // The quadrant edges cross the centre of the crop: the pixels beside them differ.
  EXPECT_PRED3(Near, target.At(15, 4), kBlue, kTolerance);
  EXPECT_PRED3(Near, target.At(16, 4), kRed, kTolerance);
}

TEST(JpegTest, AnOffCentreCropShowsOnlyItsQuadrant) {
  Bytes jpeg = EncodeJpeg(Quadrants(1000, 800));
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  ASSERT_EQ(CapsCropAdd(session.get(), 600, 500, 300, 200), CERR_OK);
  Target target(30, 20);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) ASSERT_PRED3(Near, target.At(x, y), kYellow, kTolerance) << x << "," << y;
}

TEST(JpegTest, ASteppedProgressiveDecodeTakesManySmallSteps) {
  Bytes jpeg = EncodeJpeg(Quadrants(1024, 768), With<JpegOptions>([](auto& o) { o.progressive = true; o.lumaSampling = 2; }));
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  Target once(128, 96), stepped(128, 96);
  ASSERT_EQ(Render(session.get(), once), CERR_OK);
  int steps = 0;
  ASSERT_EQ(RenderStepped(session.get(), stepped, &steps), CERR_OK);
  // One iMCU row of one scan a step: 48 rows in each of the scans.
  EXPECT_GT(steps, 48 * 5);
  for (std::uint32_t y = 0; y < 96; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) ASSERT_EQ(stepped.Word(x, y), once.Word(x, y));
}

TEST(JpegTest, ATruncatedStreamRendersWhatItHolds) {
  Bytes jpeg = EncodeJpeg(Filled(256, 256, [](std::uint32_t, std::uint32_t y) { return y < 128 ? kRed : kBlue; }));
  jpeg.resize(jpeg.size() * 6 / 10);
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  Target target(64, 64);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_PRED3(Near, target.At(32, 8), kRed, kTolerance);
  EXPECT_TRUE(target.PaddingUntouched());
}

struct DamageCase {
  const char* what;
  Bytes jpeg;
  bool damaged;
};

// Damage that libjpeg gets past with a warning: by default the picture is shown as
// libjpeg makes it out; a session that asks to fail on damage refuses it, at once and
// in steps, and still shows an undamaged stream.
TEST(JpegTest, DamageThatLibjpegWarnsAboutFailsTheRenderOnlyWhenAsked) {
  const Bytes whole = EncodeJpeg(Filled(256, 256, [](std::uint32_t, std::uint32_t y) { return y < 128 ? kRed : kBlue; }));
  Bytes truncated = whole;
  truncated.resize(whole.size() * 6 / 10);
  // A run of one bits (stuffed 0xFF bytes) in the lower half's data is no Huffman code.
  Bytes badCode = whole;
  for (std::size_t at = whole.size() * 7 / 10; at < whole.size() * 7 / 10 + 12; at += 2) {
    badCode[at] = 0xFF;
    badCode[at + 1] = 0x00;
  }
  // Bytes between the coded data and the end marker.
  Bytes extraneous = whole;
  extraneous.insert(extraneous.end() - 2, 64, 0x5A);
  const DamageCase cases[] = {{"undamaged", whole, false},
                              {"truncated", truncated, true},
                              {"a bad Huffman code", badCode, true},
                              {"extraneous bytes before the end marker", extraneous, true}};
  for (const DamageCase& c : cases) {
    for (const int option : {CAPS_DECODER_DEFAULT, CAPS_DECODER_FAIL_ON_DAMAGE}) {
      for (const bool stepped : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.what << ", option " << option << (stepped ? ", stepped" : ", at once"));
        Session session = OpenBytes(c.jpeg, CAPS_FORMAT_JPEG);
        ASSERT_TRUE(session);
        ASSERT_EQ(CapsSessionSetDecoderOption(session.get(), option), CERR_OK);
        Target target(64, 64);
        const bool refused = option == CAPS_DECODER_FAIL_ON_DAMAGE && c.damaged;
        EXPECT_EQ(stepped ? RenderStepped(session.get(), target) : Render(session.get(), target),
                  refused ? CERR_CORRUPT_DATA : CERR_OK);
        if (!refused) {
          EXPECT_PRED3(Near, target.At(32, 8), kRed, kTolerance);
        }
        EXPECT_TRUE(target.PaddingUntouched());
      }
    }
  }
}

TEST(JpegTest, DataThatIsNoJpegIsRefused) {
  const Bytes garbage(1000, 0x42);
  const Bytes empty;
  Bytes headerOnly = EncodeJpeg(Quadrants(64, 64));
  headerOnly.resize(20);
  for (const Bytes* bytes : std::vector<const Bytes*>{&garbage, &empty, &headerOnly}) {
    CapsResult result = nullptr;
    Session session = OpenBytes(*bytes, CAPS_FORMAT_JPEG, &result);
    EXPECT_FALSE(session);
    EXPECT_EQ(result, CERR_CORRUPT_DATA);
  }
}

TEST(JpegTest, AHugeFrameHeaderFailsBeforeAnyDecoding) {
  Bytes jpeg = EncodeJpeg(Quadrants(64, 64));
  SetJpegSize(jpeg, 65000, 65000);
  CapsResult result = nullptr;
  EXPECT_FALSE(OpenBytes(jpeg, CAPS_FORMAT_JPEG, &result));
  EXPECT_EQ(result, CERR_IMAGE_TOO_LARGE);
}

// A progressive header of 11000 x 11000 pixels at 4:4:4 needs 726 MB of
// coefficients: the render fails before any of it is taken.
TEST(JpegTest, AProgressiveImageBeyondTheMemoryBoundFailsFirst) {
  Bytes jpeg = EncodeJpeg(Quadrants(64, 64), With<JpegOptions>([](auto& o) { o.progressive = true; }));
  SetJpegSize(jpeg, 11000, 11000);
  const CountingHooksInstalled hooks;
  Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  CountingHooks::ResetPeak();
  Target target(64, 64);
  EXPECT_EQ(Render(session.get(), target), CERR_MEMORY_LIMIT_EXCEEDED);
  EXPECT_LT(CountingHooks::PeakBytes(), 16 << 20);
}

// A valid greyscale progressive JPEG with one DC scan and every AC coefficient in
// a band of its own, refined bit by bit.
Bytes JpegWithScans(int refinementsPerBand) {
  JpegMemoryWriter writer;
  jpeg_compress_struct& cinfo = writer.cinfo;
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  std::vector<jpeg_scan_info> scans;
  scans.push_back(jpeg_scan_info{1, {0}, 0, 0, 0, 0});
  for (int band = 1; band < 64; ++band) {
    int al = refinementsPerBand - 1;
    scans.push_back(jpeg_scan_info{1, {0}, band, band, 0, al});
    for (int bit = al; bit > 0; --bit) scans.push_back(jpeg_scan_info{1, {0}, band, band, bit, bit - 1});
  }
  cinfo.scan_info = scans.data();
  cinfo.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(16, 128);
  for (int y = 0; y < 16; ++y) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  return writer.Finish();
}

TEST(JpegTest, MoreScansThanTheLimitAreRefused) {
  // 1 + 63 x 7 = 442 scans pass; 1 + 63 x 8 = 505 exceed CAPS_MAX_JPEG_SCANS.
  Bytes allowedJpeg = JpegWithScans(7), tooManyJpeg = JpegWithScans(8);
  Session allowed = OpenBytes(allowedJpeg, CAPS_FORMAT_JPEG);
  Session tooMany = OpenBytes(tooManyJpeg, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(allowed);
  ASSERT_TRUE(tooMany);
  Target target(16, 16);
  EXPECT_EQ(Render(allowed.get(), target), CERR_OK);
  EXPECT_PRED3(Near, target.At(8, 8), (Rgb{128, 128, 128}), 4);
  EXPECT_EQ(Render(tooMany.get(), target), CERR_CORRUPT_DATA);
}

// 2100 x 2100 flat grey in 500 scans: within CAPS_MAX_JPEG_SCANS, but its scans times
// its pixels pass CAPS_MAX_JPEG_SCAN_PIXELS at the 487th scan.
const Bytes& TooManyScanPixels() {
  static const Bytes jpeg = crafted_images::FlatJpeg(2100, 500);
  return jpeg;
}

TEST(JpegTest, ScansTimesPixelsBeyondTheBoundAreRefusedWhenTheScanBegins) {
  ASSERT_GT(500ull * 2100 * 2100, CAPS_MAX_JPEG_SCAN_PIXELS);
  Session beyond = OpenBytes(TooManyScanPixels(), CAPS_FORMAT_JPEG);
  ASSERT_TRUE(beyond);
  Target target(64, 64);
  EXPECT_EQ(RenderStepped(beyond.get(), target), CERR_IMAGE_TOO_LARGE);
}

// The whole-image coefficient buffers of a progressive picture go back a block a
// step, whether the render completes or fails; no step or the task's end gives back
// much more than one block.
TEST(JpegTest, AProgressivePicturesBuffersGoBackOverSeveralSteps) {
  const Bytes complete = crafted_images::FlatJpeg(3000, 10);
  const Bytes& refused = TooManyScanPixels();
  const CountingHooksInstalled hooks;
  for (const Bytes* jpeg : {&complete, &refused}) {
    Session session = OpenBytes(*jpeg, CAPS_FORMAT_JPEG);
    ASSERT_TRUE(session);
    Target target(256, 256);
    SteppedMemory memory = RenderCountingReleases(session.get(), target.Raw());
    EXPECT_EQ(memory.result, jpeg == &complete ? CRES_TASK_COMPLETE : CERR_IMAGE_TOO_LARGE);
    EXPECT_GT(memory.peak, 8 << 20);  // the buffers were there
    EXPECT_LT(memory.largestRelease, 3 << 20);
  }
}

class JpegFileTest : public TempRootTest {};

TEST_F(JpegFileTest, OpensByDevicePathInAnyCase) {
  Bytes jpeg = EncodeJpeg(Quadrants(64, 48));
  WriteDeviceFile(u"\\My Pictures\\Holiday.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromFile(u"\\my pictures\\HOLIDAY.JPG", CAPS_FORMAT_JPEG, &raw), CERR_OK);
  Session session(raw);
  Target target(64, 48);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  ExpectQuadrants(target, kRed, kGreen, kBlue, kYellow);
  // Stepped from the file too, after the session went.
  Target stepped(64, 48);
  CapsTask* task = nullptr;
  ASSERT_EQ(CapsSessionRenderToRawImage(session.get(), stepped.Raw(), 1, &task), CERR_OK);
  session.reset();
  CapsResult result;
  while ((result = CapsTaskStep(task)) == CERR_OK) {
  }
  CapsTaskDestroy(task);
  EXPECT_EQ(result, CRES_TASK_COMPLETE);
  ExpectQuadrants(stepped, kRed, kGreen, kBlue, kYellow);
}

TEST_F(JpegFileTest, MissingFilesAndFoldersAreNotFound) {
  CapsSession* session = nullptr;
  EXPECT_EQ(CapsSessionCreateFromFile(u"\\nothing.jpg", CAPS_FORMAT_JPEG, &session), CERR_FILE_NOT_FOUND);
  WriteDeviceFile(u"\\Folder\\x.txt", "x");
  EXPECT_EQ(CapsSessionCreateFromFile(u"\\Folder", CAPS_FORMAT_JPEG, &session), CERR_FILE_NOT_FOUND);
  EXPECT_EQ(CapsSessionCreateFromFile(u"LED1:", CAPS_FORMAT_JPEG, &session), CERR_FILE_NOT_FOUND);
  EXPECT_EQ(CapsSessionCreateFromFile(nullptr, CAPS_FORMAT_JPEG, &session), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionCreateFromFile(u"\\Folder\\x.txt", 7, &session), CERR_UNSUPPORTED_IMAGE);
  EXPECT_EQ(session, nullptr);
}

// A file without a byte is told apart from one whose bytes are damaged.
TEST_F(JpegFileTest, AnEmptyFileIsEmptyAndNotDamaged) {
  WriteDeviceFile(u"\\empty.jpg", "");
  WriteDeviceFile(u"\\short.jpg", "\xFF");
  CapsSession* session = nullptr;
  EXPECT_EQ(CapsSessionCreateFromFile(u"\\empty.jpg", CAPS_FORMAT_JPEG, &session), CERR_EMPTY_FILE);
  EXPECT_EQ(CapsSessionCreateFromFile(u"\\short.jpg", CAPS_FORMAT_JPEG, &session), CERR_CORRUPT_DATA);
  EXPECT_EQ(session, nullptr);
}

}  // namespace
}  // namespace kit_test
