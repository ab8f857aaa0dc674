// Rendering raw images: rotation, crop, fill-scaling, stride and colour
// conversion, checked pixel by pixel (raw input is lossless).
#include <gtest/gtest.h>

#include <tuple>

#include "kit_render.h"

namespace kit_test {
namespace {

// A raw RGB565 image whose pixels are all different enough to tell places apart.
class RawImage {
 public:
  // Zero for stride means tightly packed rows of width * 2 bytes. Every byte starts as 0x5A, so
  // whatever a larger stride adds after a row holds 0x5A and not pixel data. A stride given here
  // must be at least width * 2, or rows would overlap.
  RawImage(std::uint32_t width, std::uint32_t height, std::uint32_t stride = 0)
      : stride_(stride ? stride : width * 2), bytes_(std::size_t{stride_} * height, 0x5A) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) Set(x, y, PatternWord(x, y));
    // image_ points at buffer_, which points into bytes_, so bytes_ must not be resized after
    // this, and a copied RawImage would still refer to the original's members.
    buffer_ = CapsBuffer{static_cast<std::uint32_t>(bytes_.size()), bytes_.data()};
    image_ = CapsRawImage{&buffer_, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                          static_cast<std::int32_t>(stride_), CAPS_COLOUR_RGB565_INPUT};
  }
  static std::uint16_t PatternWord(std::uint32_t x, std::uint32_t y) {
    // Each channel is masked to its own width before it is shifted, so none spills into its
    // neighbour. Pixel (1, 0) has red 7, green 5 and blue 3, which packs to 0x38A3.
    return static_cast<std::uint16_t>(((x * 7 + y * 3) & 31) << 11 | ((x * 5 + y * 11) & 63) << 5 | ((x * 3 + y * 13) & 31));
  }
  void Set(std::uint32_t x, std::uint32_t y, std::uint16_t word) {
    // The row offset is computed in size_t and steps by the stride, not by the width, so padded
    // images are addressed correctly.
    std::size_t at = std::size_t{stride_} * y + x * 2;
    // Words are stored low byte first whatever the byte order of the host; Word() reads them back
    // the same way.
    bytes_[at] = static_cast<std::uint8_t>(word);
    bytes_[at + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  std::uint16_t Word(std::uint32_t x, std::uint32_t y) const {
    std::size_t at = std::size_t{stride_} * y + x * 2;
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  // Uses EXPECT_EQ because gtest's fatal assertions work only in functions returning void. The
  // returned Session takes over the raw pointer.
  Session Open() const {
    CapsSession* session = nullptr;
    EXPECT_EQ(CapsSessionCreateFromRawImage(&image_, &session), CERR_OK);
    return Session(session);
  }
  CapsRawImage* Raw() { return &image_; }

 private:
  // Must stay declared before bytes_: members are initialised in declaration order, and the size
  // of bytes_ is computed from stride_.
  std::uint32_t stride_;
  Bytes bytes_;
  CapsBuffer buffer_{};
  CapsRawImage image_{};
};

// The source pixel that a clockwise quarter-turn rotation puts at (x, y).
std::pair<std::uint32_t, std::uint32_t> SourceOf(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                 std::uint32_t height, int quarterTurns) {
  // Here width and height are the source's, while x and y are in the turned picture. For a 24 x 16
  // source and one turn, output (0, 0) comes from (0, 15), the bottom left corner. The output is
  // then 16 wide, so x stays below height and the unsigned subtraction cannot wrap.
  switch (quarterTurns) {
    case 1: return {y, height - 1 - x};
    case 2: return {width - 1 - x, height - 1 - y};
    case 3: return {width - 1 - y, x};
    default: return {x, y};
  }
}

// The three calls must come in this order, and before any crop: the session answers
// CERR_ILLEGAL_CALL otherwise. A failed assertion leaves this helper only, not the test that
// called it.
void Rotate(CapsSession* session, int code) {
  ASSERT_EQ(CapsRotationBegin(session), CERR_OK);
  ASSERT_EQ(CapsRotationSet(session, code), CERR_OK);
  ASSERT_EQ(CapsRotationEnd(session), CERR_OK);
}

// Pairs a rotation code of the library with the number of clockwise quarter turns it should cause,
// so the expected picture does not depend on the code's numeric value.
struct RotationCase {
  int code;
  int quarterTurns;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, EveryPixelLandsWhereTheTurnPutsIt) {
  // The sides differ so that a mix-up of width and height cannot go unnoticed.
  const std::uint32_t width = 24, height = 16;
  RawImage source(width, height);
  Session session = source.Open();
  Rotate(session.get(), GetParam().code);
  // An odd number of quarter turns swaps the sides, making 24 x 16 into 16 x 24. With the target
  // at exactly the turned size nothing is scaled, and words can be compared for equality.
  bool turned = GetParam().quarterTurns % 2;
  Target target(turned ? height : width, turned ? width : height);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < target.Height(); ++y)
    for (std::uint32_t x = 0; x < target.Width(); ++x) {
      auto [sx, sy] = SourceOf(x, y, width, height, GetParam().quarterTurns);
      ASSERT_EQ(target.Word(x, y), source.Word(sx, sy)) << "at " << x << "," << y;
    }
}

TEST_P(RotationTest, CropIsTakenFromTheRotatedPicture) {
  const std::uint32_t width = 24, height = 16;
  RawImage source(width, height);
  Session session = source.Open();
  Rotate(session.get(), GetParam().code);
  // The rectangle has to fit both orientations: it ends at column 14 and row 12, inside 24 x 16 as
  // well as 16 x 24.
  const std::uint32_t cropX = 3, cropY = 2, cropWidth = 11, cropHeight = 10;
  ASSERT_EQ(CapsCropAdd(session.get(), cropX, cropY, cropWidth, cropHeight), CERR_OK);
  Target target(cropWidth, cropHeight);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < cropHeight; ++y)
    for (std::uint32_t x = 0; x < cropWidth; ++x) {
      // The crop offset is added before mapping back, since crop coordinates count in the turned
      // picture. After one turn, output (0, 0) is turned pixel (3, 2), which is source pixel (2,
      // 12).
      auto [sx, sy] = SourceOf(cropX + x, cropY + y, width, height, GetParam().quarterTurns);
      ASSERT_EQ(target.Word(x, y), source.Word(sx, sy)) << "at " << x << "," << y;
    }
}

// Both TEST_P bodies run for each of these three codes. The case without any turn has a test of
// its own below.
INSTANTIATE_TEST_SUITE_P(Codes, RotationTest,
                         ::testing::Values(RotationCase{CAPS_ROTATE_90, 1}, RotationCase{CAPS_ROTATE_180, 2},
                                           RotationCase{CAPS_ROTATE_270, 3}));

TEST(RenderTest, WithoutRotationTheSessionRendersAsIs) {
  RawImage source(20, 12);
  Session session = source.Open();
  Target target(20, 12);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 12; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(target.Word(x, y), source.Word(x, y));
}

TEST(RenderTest, CropsCompoundAndTheSourceSizeStaysTheSources) {
  RawImage source(40, 30);
  Session session = source.Open();
  ASSERT_EQ(CapsCropAdd(session.get(), 5, 4, 30, 20), CERR_OK);
  // The second crop counts from the corner of the first: 5 + 2 and 4 + 3 put its origin at (7, 7)
  // of the source. The reported source size must ignore both crops.
  ASSERT_EQ(CapsCropAdd(session.get(), 2, 3, 12, 10), CERR_OK);
  EXPECT_TRUE(HasSourceSize(session.get(), 40, 30));
  Target target(12, 10);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 12; ++x) ASSERT_EQ(target.Word(x, y), source.Word(7 + x, 7 + y));
}

// Quadrants of a small picture blown up to a target of other proportions: each
// output pixel takes the source pixel under it.
TEST(RenderTest, EnlargingFillsTheTargetWithEachSourcePixel) {
  Image quadrants = Quadrants(2, 2);
  Bytes bgr;
  // BGR888 input wants blue first, so the channels are appended in reverse of their order in Rgb.
  for (Rgb pixel : quadrants.pixels) bgr.insert(bgr.end(), {pixel.b, pixel.g, pixel.r});
  CapsBuffer buffer{static_cast<std::uint32_t>(bgr.size()), bgr.data()};
  // Two pixels of three bytes make the stride of 6, with no padding.
  CapsRawImage image{&buffer, 2, 2, 6, CAPS_COLOUR_BGR888};
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromRawImage(&image, &raw), CERR_OK);
  Session session(raw);
  Target target(8, 6);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // The picture grows 4 times across and 3 times down, hence the two divisors: output (5, 4) shows
  // source pixel (1, 1). Exact equality also rules out blending at the borders between pixels.
  for (std::uint32_t y = 0; y < 6; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(target.At(x, y), quadrants.At(x / 4, y / 3)) << x << "," << y;
}

// Alternating black and white columns halved: every output pixel is their mean.
TEST(RenderTest, ShrinkingAveragesTheAreaEachPixelCovers) {
  RawImage source(32, 16);
  // Replaces the pattern. Each output pixel covers a 2 x 2 block with two black and two white
  // pixels, whose mean of 127.5 is expected to round up to 128.
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) source.Set(x, y, x % 2 ? 0xFFFF : 0x0000);
  Session session = source.Open();
  Target target(16, 8);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(target.Word(x, y), To565(Rgb{128, 128, 128}));
}

// Three source columns into two output columns: the middle one is split in halves.
TEST(RenderTest, PartlyCoveredPixelsCountWithTheirShare) {
  RawImage source(3, 1);
  source.Set(0, 0, To565(kBlack));
  source.Set(1, 0, To565(kWhite));
  source.Set(2, 0, To565(kBlack));
  Session session = source.Open();
  Target target(2, 1);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // Each output pixel covers 1.5 source pixels: one black and half a white one.
  std::uint8_t level = static_cast<std::uint8_t>(255 * 0.5 / 1.5 + 0.5);
  // level is 85: half of 255 spread over 1.5 pixels, with 0.5 added so that the cast rounds. The
  // two outputs match because the white column is shared equally between them.
  EXPECT_EQ(target.Word(0, 0), To565(Rgb{level, level, level}));
  EXPECT_EQ(target.Word(1, 0), To565(Rgb{level, level, level}));
}

TEST(RenderTest, AWideTargetStrideLeavesThePaddingAlone) {
  // Source rows are 20 bytes of pixels and 8 of 0x5A padding, which would spoil the means if it
  // were read as pixels. Target rows are 10 bytes of pixels and 6 of padding.
  RawImage source(10, 10, 28);  // the source has a stride of its own too
  Session session = source.Open();
  Target target(5, 5, 16);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(target.PaddingUntouched());
  // Each output pixel is the mean of a 2 x 2 block of the source.
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) {
      double sum[3] = {};
      for (std::uint32_t dy = 0; dy < 2; ++dy)
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          // Averaging is done on channels widened to 8 bits, not on the packed words, and only the
          // rounded mean is packed again. Averaging the 5 and 6 bit values directly could round
          // differently.
          Rgb pixel = From565(source.Word(2 * x + dx, 2 * y + dy));
          sum[0] += pixel.r;
          sum[1] += pixel.g;
          sum[2] += pixel.b;
        }
      Rgb mean{static_cast<std::uint8_t>(sum[0] / 4 + 0.5), static_cast<std::uint8_t>(sum[1] / 4 + 0.5),
               static_cast<std::uint8_t>(sum[2] / 4 + 0.5)};
      ASSERT_EQ(target.Word(x, y), To565(mean)) << x << "," << y;
    }
}

TEST(RenderTest, OddWidthTargetsWriteNoByteBeyondTheirRows) {
  RawImage source(30, 30);
  Session session = source.Open();
  Rotate(session.get(), CAPS_ROTATE_90);
  // Turning and scaling are combined here, but only the two spare bytes of each row are checked,
  // not the picture.
  Target target(7, 9);  // rows of 14 bytes in a stride of 16
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  EXPECT_TRUE(target.PaddingUntouched());
}

TEST(ColourTest, EveryRgb565WordSurvivesARenderAtItsOwnSize) {
  RawImage source(256, 256);
  // The row gives the high byte and the column the low byte, so the 65536 pixels hold each 16-bit
  // value exactly once; (2, 1) holds 258. Any loss in converting to the output format and back
  // would show at the word concerned.
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) source.Set(x, y, static_cast<std::uint16_t>(y * 256 + x));
  Session session = source.Open();
  Target target(256, 256);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  for (std::uint32_t y = 0; y < 256; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) ASSERT_EQ(target.Word(x, y), y * 256 + x);
}

TEST(ColourTest, TwentyFourBitInputIsBlueGreenRed) {
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue, kYellow, kWhite, kBlack, kMagenta, kCyan};
  Bytes bgr;
  for (Rgb colour : colours) bgr.insert(bgr.end(), {colour.b, colour.g, colour.r});
  // The pixels take 24 bytes, so 4 bytes of padding follow.
  bgr.resize(28, 0);  // a row of 8 pixels padded to 28 bytes
  CapsBuffer buffer{static_cast<std::uint32_t>(bgr.size()), bgr.data()};
  CapsRawImage image{&buffer, 8, 1, 28, CAPS_COLOUR_BGR888};
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromRawImage(&image, &raw), CERR_OK);
  Session session(raw);
  Target target(8, 1);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // EXPECT_EQ lets the loop go on, so one run reports all the colours that come out wrong.
  for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(target.Word(x, 0), To565(colours[x])) << colours[x];
}

TEST(TaskTest, ASteppedRenderMatchesTheRenderAtOnce) {
  RawImage source(300, 200);
  Session session = source.Open();
  Rotate(session.get(), CAPS_ROTATE_270);
  // Turned, the picture is 200 x 300, so this crop fits, though its 200 rows starting at 20 would
  // not fit the unturned source. Scaling 150 x 200 to 64 x 80 makes most output pixels cover parts
  // of source pixels.
  ASSERT_EQ(CapsCropAdd(session.get(), 10, 20, 150, 200), CERR_OK);
  Target once(64, 80), stepped(64, 80);
  ASSERT_EQ(Render(session.get(), once), CERR_OK);
  int steps = 0;
  ASSERT_EQ(RenderStepped(session.get(), stepped, &steps), CERR_OK);
  // Guards the comparison below: a render that did all its work in one step would match without
  // testing how work is carried from step to step.
  EXPECT_GT(steps, 2);
  for (std::uint32_t y = 0; y < 80; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(stepped.Word(x, y), once.Word(x, y));
}

TEST(TaskTest, AFinishedTaskKeepsAnsweringComplete) {
  RawImage source(16, 16);
  Session session = source.Open();
  Target target(16, 16);
  CapsTask* raw = nullptr;
  // Passing an address for the task asks for a render done in steps, which the caller drives with
  // CapsTaskStep and whose task the caller then owns.
  ASSERT_EQ(CapsSessionRenderToRawImage(session.get(), target.Raw(), 1, &raw), CERR_OK);
  Task task(raw);
  CapsResult result;
  // CERR_OK means there is more to do. The loop also ends on an error, so the result has to be
  // checked afterwards.
  while ((result = CapsTaskStep(task.get())) == CERR_OK) {
  }
  EXPECT_EQ(result, CRES_TASK_COMPLETE);
  EXPECT_EQ(CapsTaskStep(task.get()), CRES_TASK_COMPLETE);
}

TEST(TaskTest, ATaskOutlivesItsSession) {
  RawImage source(40, 40);
  Session session = source.Open();
  Target target(20, 20), reference(20, 20);
  // The reference has to be rendered while the session still exists.
  ASSERT_EQ(Render(session.get(), reference), CERR_OK);
  CapsTask* raw = nullptr;
  ASSERT_EQ(CapsSessionRenderToRawImage(session.get(), target.Raw(), 1, &raw), CERR_OK);
  Task task(raw);
  // The session goes before the first step, so the whole render runs without it. The source's
  // pixels and the target stay alive throughout.
  session.reset();
  CapsResult result;
  while ((result = CapsTaskStep(task.get())) == CERR_OK) {
  }
  ASSERT_EQ(result, CRES_TASK_COMPLETE);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) ASSERT_EQ(target.Word(x, y), reference.Word(x, y));
}

// --- arguments ---------------------------------------------------------------

TEST(ArgumentTest, RenderTargetsOutsideTheirRangeAreRefused) {
  RawImage source(16, 16);
  Session session = source.Open();
  struct Case {
    std::int32_t width, height, stride, mode;
    std::uint32_t bufferSize;
  };
  // Each row departs from a valid 16 x 16 target with a stride of 32 and 512 bytes, so that one
  // property accounts for the refusal.
  const Case cases[] = {
      {16, 16, 32, 32, 512},          // input mode as output
      {16, 16, 30, 33, 512},          // stride below 2 x width
      {16, 16, 32, 33, 511},          // one byte short
      {0, 16, 32, 33, 512},           // no width
      {16, 0, 32, 33, 512},           // no height
      {16384, 1, 32768, 33, 32768},   // too wide
      {16, 16, -32, 33, 512},         // negative stride
  };
  // Larger than any size claimed in the cases; only the claimed bufferSize is under test, and the
  // memory behind it is real.
  Bytes bytes(1 << 16);
  for (const Case& c : cases) {
    CapsBuffer buffer{c.bufferSize, bytes.data()};
    CapsRawImage target{&buffer, c.width, c.height, c.stride, c.mode};
    EXPECT_EQ(CapsSessionRenderToRawImage(session.get(), &target, 1, nullptr), CERR_ILLEGAL_ARGUMENT)
        << c.width << "x" << c.height << " stride " << c.stride << " mode " << c.mode;
  }
  CapsBuffer buffer{512, bytes.data()};
  CapsRawImage good{&buffer, 16, 16, 32, CAPS_COLOUR_RGB565};
  EXPECT_EQ(CapsSessionRenderToRawImage(session.get(), &good, 0, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionRenderToRawImage(nullptr, &good, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionRenderToRawImage(session.get(), nullptr, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  // The same descriptor is accepted once the other arguments are right, which shows that the three
  // refusals above were not caused by it.
  EXPECT_EQ(CapsSessionRenderToRawImage(session.get(), &good, 1, nullptr), CERR_OK);
}

TEST(ArgumentTest, RawSourcesMustHoldTheirPixels) {
  Bytes bytes(1000);
  struct Case {
    std::int32_t width, height, stride, mode;
    std::uint32_t bufferSize;
  };
  const Case cases[] = {
      {10, 10, 20, 33, 200},  // the output mode is no input
      {10, 10, 20, 7, 200},   // no such mode
      {10, 10, 19, 32, 200},  // stride below the row
      {10, 10, 20, 32, 199},  // one byte short
      {10, 10, 29, 8, 300},   // 24-bit stride below the row
      {0, 10, 20, 32, 200},
  };
  for (const Case& c : cases) {
    CapsBuffer buffer{c.bufferSize, bytes.data()};
    CapsRawImage image{&buffer, c.width, c.height, c.stride, c.mode};
    // Starts as null so that the check below can tell that a refused call hands out no session.
    CapsSession* session = nullptr;
    EXPECT_EQ(CapsSessionCreateFromRawImage(&image, &session), CERR_ILLEGAL_ARGUMENT) << c.stride << " " << c.mode;
    EXPECT_EQ(session, nullptr);
  }
  // The last row needs only its pixels, not a whole stride.
  CapsBuffer buffer{10 * 2 + 9 * 24, bytes.data()};
  // The buffer holds 236 bytes, nine strides of 24 and a last row of 20, where ten full strides
  // would take 240.
  CapsRawImage image{&buffer, 10, 10, 24, CAPS_COLOUR_RGB565_INPUT};
  CapsSession* session = nullptr;
  EXPECT_EQ(CapsSessionCreateFromRawImage(&image, &session), CERR_OK);
  CapsSessionDestroy(session);
}

TEST(ArgumentTest, CropsMustLieInsideThePictureWithSidesInRange) {
  RawImage source(100, 50);
  Session session = source.Open();
  // Covers negative origins, sides of 9, and rectangles one pixel past an edge: 81 + 20 is 101 in
  // a width of 100, and 31 + 20 is 51 in a height of 50.
  const std::tuple<int, int, int, int> refused[] = {
      {-1, 0, 20, 20}, {0, -1, 20, 20}, {0, 0, 9, 20},    {0, 0, 20, 9},
      {81, 0, 20, 20}, {0, 31, 20, 20}, {0, 0, 101, 50},
  };
  for (auto [x, y, w, h] : refused)
    EXPECT_EQ(CapsCropAdd(session.get(), x, y, w, h), CERR_ILLEGAL_ARGUMENT) << x << "," << y << " " << w << "x" << h;
  // Touches the right and bottom edges exactly. It can succeed only if the refused crops above
  // left the picture at its full size.
  EXPECT_EQ(CapsCropAdd(session.get(), 80, 30, 20, 20), CERR_OK);
  // After the crop the picture is 20 x 20.
  EXPECT_EQ(CapsCropAdd(session.get(), 0, 0, 21, 20), CERR_ILLEGAL_ARGUMENT);
}

TEST(ArgumentTest, RotationIsSetBetweenBeginAndEndAndBeforeAnyCrop) {
  RawImage source(100, 50);
  Session session = source.Open();
  // A call at the wrong moment gives CERR_ILLEGAL_CALL, while a bad code inside an open rotation
  // gives CERR_ILLEGAL_ARGUMENT.
  EXPECT_EQ(CapsRotationSet(session.get(), CAPS_ROTATE_90), CERR_ILLEGAL_CALL);
  EXPECT_EQ(CapsRotationEnd(session.get()), CERR_ILLEGAL_CALL);
  ASSERT_EQ(CapsRotationBegin(session.get()), CERR_OK);
  EXPECT_EQ(CapsRotationBegin(session.get()), CERR_ILLEGAL_CALL);
  EXPECT_EQ(CapsRotationSet(session.get(), 3), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsRotationSet(session.get(), -1), CERR_ILLEGAL_ARGUMENT);
  // The refused codes did not close the rotation, so a valid one can still be set.
  EXPECT_EQ(CapsRotationSet(session.get(), CAPS_ROTATE_90), CERR_OK);
  EXPECT_EQ(CapsRotationEnd(session.get()), CERR_OK);
  // Turned, the picture is 50 x 100.
  EXPECT_EQ(CapsCropAdd(session.get(), 0, 0, 50, 100), CERR_OK);
  EXPECT_EQ(CapsRotationBegin(session.get()), CERR_ILLEGAL_CALL);
}

TEST(ArgumentTest, DecoderOptionsAndRenderModeAcceptTheirValuesOnly) {
  RawImage source(16, 16);
  Session session = source.Open();
  EXPECT_EQ(CapsSessionSetDecoderOption(session.get(), 0), CERR_OK);
  EXPECT_EQ(CapsSessionSetDecoderOption(session.get(), CAPS_DECODER_FAIL_ON_DAMAGE), CERR_OK);
  EXPECT_EQ(CapsSessionSetRenderMode(session.get(), 0), CERR_OK);
  EXPECT_EQ(CapsSessionSetDecoderOption(session.get(), 2), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionSetDecoderOption(session.get(), -1), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionSetRenderMode(session.get(), 1), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionSetRenderMode(session.get(), 2), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionSetDecoderOption(nullptr, 0), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsTaskStep(nullptr), CERR_ILLEGAL_ARGUMENT);
  // Destroying null succeeds, unlike stepping a null task or setting an option on a null session.
  EXPECT_EQ(CapsTaskDestroy(nullptr), CERR_OK);
  EXPECT_EQ(CapsSessionDestroy(nullptr), CERR_OK);
}

}  // namespace
}  // namespace kit_test
