// An image cache entry whose JPEG data is damaged: the entry's checksum covers only
// its header, so the damage shows when the JPEG is decoded. A decode that libjpeg
// warns about is a failed read of the entry: the picture is decoded from its file,
// and the entry written anew.
#include <ostream>
#include <string>
#include <vector>

#include "cache/damaged_jpeg.h"
#include "cache_fixture.h"
#include "decode/jpeg_fixture.h"
#include "engine/DecodeBuffer.h"
#include "engine/QTask_ImageDecode.h"
#include "engine/ShareImageCacher.h"

namespace {

using cache_test::CacheTest;

constexpr char16_t kPhoto[] = u"\\My Documents\\photo.jpg";

struct RunCase {
  const char* name;
  bool atOnce;  // a forced decode; else the decode thread's slices
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) { return out << c.name; }

class DamagedCachePictureTest : public CacheTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void TearDown() override {
    task_.Reset();
    cacher_.Release();
    CacheTest::TearDown();
  }

  // Decodes the photo into the decode buffer as the main decode task does; the
  // texture's rows as rendered.
  std::vector<BYTE> Decode() {
    task_.Reset();
    std::char_traits<char16_t>::copy(task_.m_Path, kPhoto, std::size(kPhoto));
    task_.m_Cacher = &cacher_;
    task_.UseExternalOutput(block_.data(), kDecodeBufferBytes);
    if (GetParam().atOnce) {
      task_.RunToEnd();
    } else {
      while (task_.m_RunState != QTask::kRunFinished) task_.RunFor(0);
    }
    EXPECT_EQ(task_.m_Result, QTask::kResultDone);
    const CodecBuffer& pixels = task_.m_CacheInfo.pixels;
    return std::vector<BYTE>(pixels.data, pixels.data + pixels.size);
  }

  ShareImageCacher cacher_;
  QTask_ImageDecode task_;
  std::vector<BYTE> block_ = std::vector<BYTE>(kDecodeBufferBytes, 0);
};

TEST_P(DamagedCachePictureTest, AJpegThatLibjpegWarnsAboutIsDecodedFromTheFileAndStoredAgain) {
  WriteDeviceFile(kPhoto, decode_fixture::PatternJpeg(640, 480));
  const std::vector<BYTE> fromFile = Decode();
  ASSERT_EQ(task_.m_UsedCache, 0);
  const std::string entry = cache_test::DamageStoredPicture(cacher_, kPhoto);
  capture_.Clear();

  EXPECT_TRUE(Decode() == fromFile) << "the texture is not the file's";
  EXPECT_EQ(task_.m_UsedCache, 0);
  EXPECT_EQ(Count(u"Use Cache"), 1u) << "the entry was read and opened";
  EXPECT_EQ(Count(u"Cached picture of \\My Documents\\photo.jpg is damaged, decoded afresh."), 1u);
  EXPECT_EQ(Count(u"SaveImageCache \\My Documents\\photo.jpg"), 1u);
  // The same texture encodes to the same entry.
  EXPECT_TRUE(cache_test::StoredEntry(cacher_, kPhoto) == entry) << "the entry was not written anew";

  Decode();
  EXPECT_EQ(task_.m_UsedCache, 1) << "the new entry is not used";
}

INSTANTIATE_TEST_SUITE_P(Runs, DamagedCachePictureTest,
                         ::testing::Values(RunCase{"in_slices", false}, RunCase{"at_once", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
