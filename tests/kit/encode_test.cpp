// JPEG encoding: quality 90 at 4:2:0 into a growing buffer, from raw pixels and from
// decoded pictures with their rotation and crop; then decoded again.
#include <gtest/gtest.h>

#include "kit_render.h"

namespace kit_test {
namespace {

// These tests encode sessions to JPEG through CapsSessionEncodeToBuffer and check the outcome
// twice: Inspect reads the stream's header with libjpeg, and some tests open the stream as a new
// session and sample its rendered colours. Sources are RGB565 pixels in memory or decoded JPEG and
// PNG files. With a null task pointer the encode is finished when the call returns; with a task
// pointer the caller must step it to completion. Buffers are held by a smart pointer so that a
// failed assertion still releases them.
struct BufferDeleter {
  void operator()(CapsBuffer* buffer) const { CapsBufferDestroy(buffer); }
};
using Buffer = std::unique_ptr<CapsBuffer, BufferDeleter>;

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. If creation
// fails, the test fails but goes on with whatever pointer was set.
Buffer NewBuffer(std::uint32_t size = 0) {
  CapsBuffer* buffer = nullptr;
  EXPECT_EQ(CapsBufferCreate(size, &buffer), CERR_OK);
  return Buffer(buffer);
}

// The frame and quantisation facts of an encoded stream, read with libjpeg.
struct StreamFacts {
  std::uint32_t width = 0, height = 0;
  int lumaH = 0, lumaV = 0, chromaH = 0, chromaV = 0;
  // The first entry of table 0, which follows the quality setting.
  int firstLumaQuant = 0;
};

// Reads the header alone and decodes no pixels. The stream must be a valid JPEG with at least two
// components: libjpeg's standard error handler ends the process on a fatal error, and the second
// component is read without checking the count.
StreamFacts Inspect(const CapsBuffer& jpeg) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  // The error handler has to be in place before the decompressor is created, since creation itself
  // may report errors.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data, jpeg.size);
  jpeg_read_header(&cinfo, TRUE);
  // Copied out now because jpeg_destroy_decompress releases the component and quantisation tables
  // these values are read from.
  StreamFacts facts{cinfo.image_width, cinfo.image_height, cinfo.comp_info[0].h_samp_factor, cinfo.comp_info[0].v_samp_factor,
                    cinfo.comp_info[1].h_samp_factor, cinfo.comp_info[1].v_samp_factor,
                    cinfo.quant_tbl_ptrs[0]->quantval[0]};
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

// A raw RGB565 picture of one colour per quadrant.
struct RawQuadrants {
  // The object describes itself by pointers: raw points to the member buffer, and buffer to the
  // storage of words. Keep it where it was built, since a copy's raw would still point into the
  // original, and let it outlive the sessions opened on it.
  explicit RawQuadrants(std::uint32_t width, std::uint32_t height)
      : width(width), height(height), words(std::size_t{width} * height) {
    Image image = Quadrants(width, height);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = To565(image.pixels[i]);
    // The size is in bytes, two for each word: 128 x 96 pixels are 12288 words and 24576 bytes.
    buffer = CapsBuffer{static_cast<std::uint32_t>(words.size() * 2), reinterpret_cast<std::uint8_t*>(words.data())};
    // Rows follow each other without padding, so the stride is twice the width.
    raw = CapsRawImage{&buffer, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                       static_cast<std::int32_t>(width * 2), CAPS_COLOUR_RGB565_INPUT};
  }
  Session Open() {
    CapsSession* session = nullptr;
    EXPECT_EQ(CapsSessionCreateFromRawImage(&raw, &session), CERR_OK);
    return Session(session);
  }
  std::uint32_t width, height;
  std::vector<std::uint16_t> words;
  CapsBuffer buffer{};
  CapsRawImage raw{};
};

// Samples the middle of each quadrant, for 128 x 96 at (32, 24), (96, 24), (32, 72) and (96, 72).
// Those points lie far from the borders, where scaling and halved chroma mix neighbouring colours;
// the allowance of 16 is for JPEG loss.
void ExpectQuadrants(const Target& target, Rgb topLeft, Rgb topRight, Rgb bottomLeft, Rgb bottomRight) {
  const std::uint32_t w = target.Width(), h = target.Height();
  EXPECT_PRED3(Near, target.At(w / 4, h / 4), topLeft, 16);
  EXPECT_PRED3(Near, target.At(3 * w / 4, h / 4), topRight, 16);
  EXPECT_PRED3(Near, target.At(w / 4, 3 * h / 4), bottomLeft, 16);
  EXPECT_PRED3(Near, target.At(3 * w / 4, 3 * h / 4), bottomRight, 16);
}

TEST(EncodeTest, RawPixelsEncodeAtQuality90With420ChromaAndDecodeBack) {
  RawQuadrants source(128, 96);
  Session session = source.Open();
  Buffer jpeg = NewBuffer();
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 128, 96, CAPS_FORMAT_JPEG, 1, nullptr), CERR_OK);
  ASSERT_GT(jpeg->size, 100u);
  // FF D8 opens a JPEG stream and FF D9 closes it. Finding the end marker in the last two bytes
  // shows that size is the stream's length, not the room reserved for it.
  EXPECT_EQ(jpeg->data[0], 0xFF);
  EXPECT_EQ(jpeg->data[1], 0xD8);
  EXPECT_EQ(jpeg->data[jpeg->size - 2], 0xFF);
  EXPECT_EQ(jpeg->data[jpeg->size - 1], 0xD9);
  StreamFacts facts = Inspect(*jpeg);
  EXPECT_EQ(facts.width, 128u);
  EXPECT_EQ(facts.height, 96u);
  // Luma sampled 2 x 2 against chroma 1 x 1 is what 4:2:0 means.
  EXPECT_EQ(facts.lumaH, 2);
  EXPECT_EQ(facts.lumaV, 2);
  EXPECT_EQ(facts.chromaH, 1);
  EXPECT_EQ(facts.chromaV, 1);
  // Quality 90 scales the standard luminance table by 0.2: 16 becomes 3.
  EXPECT_EQ(facts.firstLumaQuant, 3);

  Session decoded(nullptr);
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromBuffer(jpeg.get(), CAPS_FORMAT_JPEG, &raw), CERR_OK);
  decoded.reset(raw);
  Target target(128, 96);
  ASSERT_EQ(Render(decoded.get(), target), CERR_OK);
  ExpectQuadrants(target, kRed, kGreen, kBlue, kYellow);
}

TEST(EncodeTest, TheEncodedPictureIsTheRotatedCroppedOneAtTheGivenSize) {
  Bytes source = EncodeJpeg(Quadrants(800, 600));
  Session session = OpenBytes(source, CAPS_FORMAT_JPEG);
  ASSERT_TRUE(session);
  ASSERT_EQ(CapsRotationBegin(session.get()), CERR_OK);
  ASSERT_EQ(CapsRotationSet(session.get(), CAPS_ROTATE_180), CERR_OK);
  ASSERT_EQ(CapsRotationEnd(session.get()), CERR_OK);
  // The crop's middle is (200 + 200, 100 + 200) = (400, 300), the middle of the picture, so each
  // quarter of the crop shows one colour. Being square, it fits 64 x 64 without distortion.
  ASSERT_EQ(CapsCropAdd(session.get(), 200, 100, 400, 400), CERR_OK);
  Buffer jpeg = NewBuffer();
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 64, 64, CAPS_FORMAT_JPEG, 1, nullptr), CERR_OK);
  StreamFacts facts = Inspect(*jpeg);
  EXPECT_EQ(facts.width, 64u);
  EXPECT_EQ(facts.height, 64u);
  CapsSession* raw = nullptr;
  ASSERT_EQ(CapsSessionCreateFromBuffer(jpeg.get(), CAPS_FORMAT_JPEG, &raw), CERR_OK);
  Session decoded(raw);
  Target target(64, 64);
  ASSERT_EQ(Render(decoded.get(), target), CERR_OK);
  // A half turn swaps opposite corners, so yellow moves from bottom right to top left and red the
  // other way.
  ExpectQuadrants(target, kYellow, kBlue, kGreen, kRed);
}

TEST(EncodeTest, TheBufferGrowsAndItsOldContentIsReplaced) {
  Image noise = Filled(512, 512, [](std::uint32_t x, std::uint32_t y) {
    std::uint32_t value = (x * 2654435761u) ^ (y * 40503u);
    return Rgb{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16)};
  });
  Bytes png = EncodePng(noise);
  Session session = OpenBytes(png, CAPS_FORMAT_PNG);
  ASSERT_TRUE(session);
  Buffer jpeg = NewBuffer(100);
  // Old content that cannot pass for a JPEG start or end marker.
  std::fill(jpeg->data, jpeg->data + 100, 0x77);
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 512, 512, CAPS_FORMAT_JPEG, 1, nullptr), CERR_OK);
  EXPECT_GT(jpeg->size, 100000u);  // noise barely compresses: many times the first block
  EXPECT_EQ(jpeg->data[0], 0xFF);
  EXPECT_EQ(jpeg->data[jpeg->size - 1], 0xD9);
  StreamFacts facts = Inspect(*jpeg);
  EXPECT_EQ(facts.width, 512u);
  // A second encode into the same buffer writes a stream of its own.
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 16, 16, CAPS_FORMAT_JPEG, 1, nullptr), CERR_OK);
  // The size must come down again from over 100000, which shows that the second stream is neither
  // appended nor padded to the old length.
  EXPECT_LT(jpeg->size, 5000u);
  EXPECT_EQ(Inspect(*jpeg).width, 16u);
}

TEST(EncodeTest, ASteppedEncodeWritesTheSameStream) {
  RawQuadrants source(300, 200);
  Session session = source.Open();
  Buffer once = NewBuffer(), stepped = NewBuffer();
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), once.get(), 0, 300, 200, CAPS_FORMAT_JPEG, 1, nullptr), CERR_OK);
  CapsTask* raw = nullptr;
  // The same session and arguments as above, so the task is the one difference between the two
  // streams.
  ASSERT_EQ(CapsSessionEncodeToBuffer(session.get(), stepped.get(), 0, 300, 200, CAPS_FORMAT_JPEG, 1, &raw), CERR_OK);
  Task task(raw);
  int steps = 0;
  CapsResult result;
  while ((result = CapsTaskStep(task.get())) == CERR_OK) ++steps;
  EXPECT_EQ(result, CRES_TASK_COMPLETE);
  // The final step returns CRES_TASK_COMPLETE and is not counted, so more than two means at least
  // four calls.
  EXPECT_GT(steps, 2);
  EXPECT_EQ(Bytes(stepped->data, stepped->data + stepped->size), Bytes(once->data, once->data + once->size));
}

TEST(EncodeTest, ArgumentsOutsideTheirValuesAreRefused) {
  RawQuadrants source(16, 16);
  Session session = source.Open();
  Buffer jpeg = NewBuffer();
  // Each call departs from a working one in a single argument. Format 2 is a known format but not
  // one to encode to, hence the different result; 16384 is one above the largest side accepted.
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 1, 16, 16, 1, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 16, 16, 2, 1, nullptr), CERR_UNSUPPORTED_IMAGE);
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 16, 16, 1, 0, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 0, 16, 1, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 16, 16384, 1, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), nullptr, 0, 16, 16, 1, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsSessionEncodeToBuffer(nullptr, jpeg.get(), 0, 16, 16, 1, 1, nullptr), CERR_ILLEGAL_ARGUMENT);
  // 16383 x 16383 needs 805 MB of pixels before encoding.
  EXPECT_EQ(CapsSessionEncodeToBuffer(session.get(), jpeg.get(), 0, 16383, 16383, 1, 1, nullptr), CERR_MEMORY_LIMIT_EXCEEDED);
  // The refused calls must leave the buffer as it was created.
  EXPECT_EQ(jpeg->size, 0u);
}

TEST(BufferTest, BuffersAreZeroedAndDestroyedWithTheirBytes) {
  Buffer empty = NewBuffer(0);
  EXPECT_EQ(empty->size, 0u);
  // An empty buffer has no block at all, so data may be read only when size is above zero.
  EXPECT_EQ(empty->data, nullptr);
  Buffer filled = NewBuffer(1000);
  ASSERT_EQ(filled->size, 1000u);
  // ASSERT stops at the first wrong byte instead of reporting up to a thousand.
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(filled->data[i], 0);
  EXPECT_EQ(CapsBufferCreate(10, nullptr), CERR_ILLEGAL_ARGUMENT);
  EXPECT_EQ(CapsBufferDestroy(nullptr), CERR_OK);
}

}  // namespace
}  // namespace kit_test
