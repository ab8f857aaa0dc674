// The kit's memory goes through the registered hooks: every byte comes back, the
// codecs' large buffers are counted, a failing hook fails the operation cleanly,
// and two threads can each work on sessions of their own.
#include <gtest/gtest.h>

#include <thread>

#include "counting_hooks.h"
#include "kit_render.h"

namespace kit_test {
namespace {

// Counts what the kit takes through its memory hooks while each test works, and fails the test if
// anything is still held or written out of bounds afterwards. Samples supplies encoded pictures
// and OpenAndRender takes one through a session, a rotation, a crop and both ways of rendering, so
// tests only vary what surrounds that path. The counters are shared by the whole process, so a
// test measures differences or resets the peak first. Sessions and targets are locals of the test
// body and are gone before TearDown counts.
class MemoryHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingHooks::Install();
    ASSERT_EQ(CountingHooks::LiveBytes(), 0);
  }
  void TearDown() override {
    // Zero disarms the failure, so one set by a test cannot reach into the next.
    CountingHooks::FailAllocation(0);
    EXPECT_EQ(CountingHooks::Overruns(), 0);
    EXPECT_EQ(CountingHooks::LiveBytes(), 0);
    EXPECT_EQ(CountingHooks::LiveBlocks(), 0);
    CountingHooks::Uninstall();
  }
};

// Owns the encoded bytes. A session opened on them only borrows them, so the sample has to outlive
// it.
struct Sample {
  const char* name;
  int format;
  Bytes bytes;
};

// The order matters to the two-thread test, which starts its second thread at index 5, the
// interlaced GIF.
std::vector<Sample> Samples() {
  Image image = Quadrants(160, 120);
  PngOptions interlaced;
  interlaced.interlaced = true;
  GifOptions gifInterlaced;
  gifInterlaced.interlaced = true;
  TiffOptions tiled;
  tiled.tiled = true;
  return {
      {"jpeg", CAPS_FORMAT_JPEG, EncodeJpeg(image)},
      {"progressive", CAPS_FORMAT_JPEG, EncodeJpeg(image, With<JpegOptions>([](auto& o) { o.progressive = true; }))},
      {"png", CAPS_FORMAT_PNG, EncodePng(image)},
      {"interlacedpng", CAPS_FORMAT_PNG, EncodePng(image, interlaced)},
      {"gif", CAPS_FORMAT_GIF, EncodeGif(image)},
      {"interlacedgif", CAPS_FORMAT_GIF, EncodeGif(image, gifInterlaced)},
      {"bmp", CAPS_FORMAT_BMP, EncodeBmp(image)},
      {"wbmp", CAPS_FORMAT_WBMP, EncodeWbmp(image)},
      {"tiff", CAPS_FORMAT_TIFF, EncodeTiff(image)},
      {"tiledtiff", CAPS_FORMAT_TIFF, EncodeTiff(image, tiled)},
  };
}

// Opens the sample and renders it rotated and cropped, at once and stepped.
CapsResult OpenAndRender(const Sample& sample) {
  // Returns the first result that is not CERR_OK. Every return destroys the session and targets,
  // so the caller can check the live bytes straight away.
  CapsResult result = nullptr;
  Session session = OpenBytes(sample.bytes, sample.format, &result);
  if (!session) return result;
  if ((result = CapsRotationBegin(session.get())) != CERR_OK) return result;
  if ((result = CapsRotationSet(session.get(), CAPS_ROTATE_90)) != CERR_OK) return result;
  if ((result = CapsRotationEnd(session.get())) != CERR_OK) return result;
  // The crop applies to the turned picture: 160 x 120 becomes 120 x 160, and the square ends at
  // 110,120, inside it.
  if ((result = CapsCropAdd(session.get(), 10, 20, 100, 100)) != CERR_OK) return result;
  Target once(37, 29), stepped(37, 29);
  if ((result = Render(session.get(), once)) != CERR_OK) return result;
  // RenderStepped turns CRES_TASK_COMPLETE into CERR_OK, so callers compare both kinds of render
  // with the same value.
  return RenderStepped(session.get(), stepped);
}

TEST_F(MemoryHooksTest, EveryFormatTakesItsMemoryFromTheHooksAndGivesItAllBack) {
  for (const Sample& sample : Samples()) {
    // Zero live bytes alone would also hold for a decoder that bypassed the hooks; the count has
    // to rise as well.
    std::int64_t before = CountingHooks::Allocations();
    ASSERT_EQ(OpenAndRender(sample), CERR_OK) << sample.name;
    EXPECT_GT(CountingHooks::Allocations(), before) << sample.name;
    EXPECT_EQ(CountingHooks::LiveBytes(), 0) << sample.name;
  }
}

// libjpeg-turbo's vector code works past the end of its rows; across widths,
// samplings and scales it must stay inside the blocks it was given.
TEST_F(MemoryHooksTest, JpegDecodingStaysInsideItsBlocks) {
  // Steps of 7 give 1, 8, 15 up to 197, which pass through every remainder of 8 and 16, so rows
  // end at every place within a block.
  for (std::uint32_t width = 1; width <= 200; width += 7) {
    for (bool progressive : {false, true}) {
      for (int sampling : {1, 2}) {
        Bytes jpeg = EncodeJpeg(Quadrants(width, 19), With<JpegOptions>([&](auto& o) {
          o.progressive = progressive;
          o.lumaSampling = sampling;
        }));
        Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG);
        ASSERT_TRUE(session);
        // One column, the picture's own width and twice that: shrunk, unscaled and enlarged
        // across.
        for (std::uint32_t side : {1u, width, width * 2}) {
          Target target(side, 7);
          ASSERT_EQ(Render(session.get(), target), CERR_OK);
        }
      }
    }
  }
  EXPECT_EQ(CountingHooks::Overruns(), 0);
}

// 1024 x 768 at 4:2:0 holds (128 x 96 + 2 x 64 x 48) blocks of 128 bytes: 2.4 MB of
// coefficients, which a progressive image keeps whole and a baseline one does not.
TEST_F(MemoryHooksTest, TheCoefficientsOfAProgressiveJpegAreCounted) {
  Image image = Quadrants(1024, 768);
  Bytes progressive = EncodeJpeg(image, With<JpegOptions>([](auto& o) { o.progressive = true; o.lumaSampling = 2; }));
  Bytes baseline = EncodeJpeg(image, With<JpegOptions>([](auto& o) { o.lumaSampling = 2; }));
  std::int64_t peaks[2] = {};
  const Bytes* inputs[2] = {&progressive, &baseline};
  for (int i = 0; i < 2; ++i) {
    Session session = OpenBytes(*inputs[i], CAPS_FORMAT_JPEG);
    ASSERT_TRUE(session);
    // Reset after opening, and with the session's own bytes subtracted below, the peak shows what
    // the render itself adds.
    CountingHooks::ResetPeak();
    std::int64_t start = CountingHooks::LiveBytes();
    Target target(256, 192);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    peaks[i] = CountingHooks::PeakBytes() - start;
  }
  // 128 x 96 + 2 x 64 x 48 = 18432 blocks, times 128 bytes = 2359296. The baseline render must
  // stay under 1 MiB, less than half of that.
  EXPECT_GE(peaks[0], 2359296);
  EXPECT_LT(peaks[1], 1 << 20);
}

TEST_F(MemoryHooksTest, LibpngAndZlibWorkInHookMemory) {
  Bytes png = EncodePng(Quadrants(64, 64));
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  CountingHooks::ResetPeak();
  std::int64_t start = CountingHooks::LiveBytes();
  Target target(64, 64);
  ASSERT_EQ(Render(session.get(), target), CERR_OK);
  // zlib's 32 KB window comes from libpng's allocator.
  EXPECT_GE(CountingHooks::PeakBytes() - start, 32768);
}

// Every allocation in turn fails: the operation reports it and leaks nothing.
TEST_F(MemoryHooksTest, AFailingHookFailsTheOperationCleanly) {
  for (const Sample& sample : Samples()) {
    // The loop has no upper bound: it ends at the first n the operation does not reach. If a
    // sample makes three allocations, n = 1, 2 and 3 each fail one, and n = 4 sees a difference of
    // 3, so that run must succeed.
    for (std::int64_t n = 1;; ++n) {
      CountingHooks::FailAllocation(n);
      std::int64_t before = CountingHooks::Allocations();
      CapsResult result = OpenAndRender(sample);
      bool reached = CountingHooks::Allocations() - before >= n;
      // Disarmed before the assertions, since a failing ASSERT leaves the test at once.
      CountingHooks::FailAllocation(0);
      ASSERT_EQ(CountingHooks::LiveBytes(), 0) << sample.name << " failing allocation " << n;
      if (!reached) {
        ASSERT_EQ(result, CERR_OK) << sample.name;
        break;
      }
      ASSERT_EQ(result, CERR_MEMORY_ALLOCATION_FAILED) << sample.name << " failing allocation " << n;
    }
  }
}

TEST_F(MemoryHooksTest, EncodingAndExifGiveBackEveryByte) {
  Bytes thumbnail = EncodeJpeg(Quadrants(80, 60));
  Bytes jpeg = JpegWithExif(Quadrants(320, 240), MakeExif(6, thumbnail));
  for (std::int64_t n = 1;; ++n) {
    CountingHooks::FailAllocation(n);
    std::int64_t before = CountingHooks::Allocations();
    CapsResult encoded = nullptr, exifOpened = nullptr;
    {
      // The inner scope ends the session before the live bytes are checked.
      Session session = OpenBytes(jpeg, CAPS_FORMAT_JPEG, &encoded);
      CapsBuffer* out = nullptr;
      if (session) encoded = CapsBufferCreate(0, &out);
      // A failed open or buffer creation leaves its error in encoded, so this is skipped and never
      // sees a null session.
      if (encoded == CERR_OK) encoded = CapsSessionEncodeToBuffer(session.get(), out, 0, 100, 75, 1, 1, nullptr);
      CapsBufferDestroy(out);
      CapsBuffer buffer{static_cast<std::uint32_t>(jpeg.size()), jpeg.data()};
      CapsExif* exif = nullptr;
      // Runs even when encoding failed. One n counts through both halves, so the failure lands in
      // the encoding for small n and in the Exif reading for larger ones.
      exifOpened = CapsExifOpenFromBuffer(&buffer, &exif);
      CapsExifClose(exif);
    }
    bool reached = CountingHooks::Allocations() - before >= n;
    CountingHooks::FailAllocation(0);
    ASSERT_EQ(CountingHooks::LiveBytes(), 0) << "failing allocation " << n;
    if (!reached) {
      EXPECT_EQ(encoded, CERR_OK);
      EXPECT_EQ(exifOpened, CERR_OK);
      break;
    }
    // libexif drops what it cannot allocate; the kit reports the rest.
    ASSERT_TRUE(encoded == CERR_OK || encoded == CERR_MEMORY_ALLOCATION_FAILED) << encoded;
    // Success is allowed here although an allocation failed, unlike in the test above.
    ASSERT_TRUE(exifOpened == CERR_OK || exifOpened == CERR_MEMORY_ALLOCATION_FAILED) << exifOpened;
  }
}

TEST_F(MemoryHooksTest, TwoThreadsDecodeSessionsOfTheirOwnAtOnce) {
  std::vector<Sample> samples = Samples();
  std::vector<std::vector<std::uint16_t>> expected;
  for (const Sample& sample : samples) {
    // The expected words come from renders at once on a single thread. The threads render stepped,
    // so the two ways must also agree word for word.
    Session session = OpenBytes(sample.bytes, sample.format);
    Target target(40, 30);
    ASSERT_EQ(Render(session.get(), target), CERR_OK);
    std::vector<std::uint16_t> words;
    for (std::uint32_t y = 0; y < 30; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) words.push_back(target.Word(x, y));
    expected.push_back(words);
  }
  // The only state both threads write; they just read the samples and the expected words.
  std::atomic<int> mismatches{0};
  auto work = [&](std::size_t offset) {
    for (int round = 0; round < 20; ++round) {
      // Twenty rounds over ten samples visit each one twice per thread. The offsets 0 and 5 make
      // the threads differ in any given round.
      std::size_t index = (offset + round) % samples.size();
      Session session = OpenBytes(samples[index].bytes, samples[index].format);
      Target target(40, 30);
      // A failed render adds one and its pixels are still compared, so the total is not a number
      // of failed renders.
      if (RenderStepped(session.get(), target) != CERR_OK) ++mismatches;
      for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
          if (target.Word(x, y) != expected[index][y * 40 + x]) ++mismatches;
    }
  };
  std::thread first(work, 0), second(work, 5);
  // Both joins must come before the count is read and before the locals that work refers to go
  // away.
  first.join();
  second.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kit_test
