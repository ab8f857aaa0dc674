// The cache entry format: the header's checksum and the checks of a read against
// its request.
#include <cstring>
#include <vector>

#include "cache_entries.h"
#include "cache_fixture.h"

namespace {

using cache_test::LoggedCacheTest;
using cache_test::LookupRequest;

// Checks the entry format in memory, without a cache or its files: a 40-byte header of nine words
// and their checksum, followed by the JPEG bytes. SavedInfo() and EntryBytes() build a sound
// entry, and ReadImageCacheEntry() takes it apart against a request. The rejection test damages
// one part of the entry or the request at a time. A read that passes fills the info, and one that
// fails leaves it as the request.
ImageCacheInfo SavedInfo() { return cache_test::SavedSizes(1600, 1200, 512, 256); }

std::vector<BYTE> EntryBytes(const ImageCacheEntryHeader& header, std::size_t jpegBytes) {
  std::vector<BYTE> bytes(sizeof header + jpegBytes);
  std::memcpy(bytes.data(), &header, sizeof header);
  // The pattern repeats only after 256 bytes, so a JPEG copied from a wrong offset close by
  // wouldn't compare equal.
  for (std::size_t i = 0; i < jpegBytes; ++i) bytes[sizeof header + i] = static_cast<BYTE>(i * 7 + 1);
  return bytes;
}

class ImageCacheEntryTest : public LoggedCacheTest {};

TEST_F(ImageCacheEntryTest, HeaderChecksumSumsTheNineWords) {
  const ImageCacheEntryHeader header = MakeImageCacheEntryHeader(SavedInfo(), 10000);
  EXPECT_EQ(header.sign, 0x13579247u);
  EXPECT_EQ(header.jpegBytes, 10000u);
  // The sign 0x13579247 plus level 0, limits 512 and 512, source 1600 and 1200, cached 512 and 256
  // and 10000 JPEG bytes: the last eight add up to 14592, or 0x3900, which gives 0x1357CB47.
  EXPECT_EQ(header.checksum, 0x1357CB47u);
}

TEST_F(ImageCacheEntryTest, GoodEntryGivesItsSizesLimitsAndJpeg) {
  const auto bytes = EntryBytes(MakeImageCacheEntryHeader(SavedInfo(), 300), 300);
  ImageCacheInfo info = LookupRequest(1);
  ASSERT_TRUE(ReadImageCacheEntry(bytes.data(), static_cast<DWORD>(bytes.size()), info));
  EXPECT_EQ(info.qualityLevel, 0);  // the entry's, not the request's
  EXPECT_EQ(info.limitWidth, 512);
  EXPECT_EQ(info.limitHeight, 512);
  EXPECT_EQ(info.sourceWidth, 1600u);
  EXPECT_EQ(info.sourceHeight, 1200u);
  EXPECT_EQ(info.cachedWidth, 512u);
  EXPECT_EQ(info.cachedHeight, 256u);
  ASSERT_NE(info.jpeg, nullptr);
  ASSERT_EQ(info.jpeg->size, 300u);
  // The JPEG starts right behind the 40 header bytes.
  EXPECT_EQ(std::memcmp(info.jpeg->data, bytes.data() + 40, 300), 0);
  // Reset lets go of the JPEG that the successful read put into the info, and clears the sizes.
  info.Reset();
  EXPECT_EQ(info.jpeg, nullptr);
  EXPECT_EQ(info.cachedWidth, 0u);
}

// The damage may change the entry or the request, since either can make the two disagree.
struct Rejection {
  const char* name;
  void (*damage)(std::vector<BYTE>& bytes, ImageCacheInfo& request);
  const char16_t* message;
};

void SetWord(std::vector<BYTE>& bytes, std::size_t offset, DWORD word) { std::memcpy(bytes.data() + offset, &word, 4); }
// Makes the checksum fit the changed words again. Without it, a case aimed at a later check would
// already stop at the checksum.
void Reseal(std::vector<BYTE>& bytes) {
  ImageCacheEntryHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.checksum = ImageCacheEntryChecksum(header);
  std::memcpy(bytes.data(), &header, sizeof header);
}

TEST_F(ImageCacheEntryTest, RejectedEntriesLeaveTheInfoUntouched) {
  // The sign case isn't resealed, which shows that the sign is judged first. The 301 is one more
  // than the 300 bytes present, 39 is one less than a header, and 513 is one above the entry's
  // limit of 512.
  const Rejection cases[] = {
      {"sign before checksum", [](auto& b, auto&) { SetWord(b, 0, 0x13579248); }, u"Cache header sign is NG."},
      {"checksum", [](auto& b, auto&) { b[17] ^= 0x10; }, u"Cache header checksum is NG."},
      {"quality", [](auto& b, auto&) { SetWord(b, 4, 1); Reseal(b); }, u"Cache quality is not good."},
      {"limit width", [](auto& b, auto&) { SetWord(b, 8, 100); Reseal(b); }, u"Cache size is smaller."},
      {"limit height", [](auto& b, auto&) { SetWord(b, 12, 127); Reseal(b); }, u"Cache size is smaller."},
      {"larger request", [](auto&, auto& r) { r.limitWidth = 513; }, u"Cache size is smaller."},
      {"JPEG longer than the entry", [](auto& b, auto&) { SetWord(b, 32, 301); Reseal(b); },
       u"Cache entry names 301 JPEG bytes but holds 300."},
      {"JPEG count past any size", [](auto& b, auto&) { SetWord(b, 32, 0xFFFFFFF0u); Reseal(b); },
       u"Cache entry names 4294967280 JPEG bytes but holds 300."},
      {"shorter than a header", [](auto& b, auto&) { b.resize(39); }, u"Cache entry of 39 bytes is shorter than its header."},
  };
  for (const auto& rejection : cases) {
    SCOPED_TRACE(rejection.name);
    auto bytes = EntryBytes(MakeImageCacheEntryHeader(SavedInfo(), 300), 300);
    ImageCacheInfo request = LookupRequest();
    rejection.damage(bytes, request);
    // Copied after the damage, because a case may have changed the request.
    ImageCacheInfo info = request;
    capture_.Clear();
    // The bytes handed over are exactly the entry's: a read past them is caught.
    std::vector<BYTE> exact(bytes);
    EXPECT_FALSE(ReadImageCacheEntry(exact.data(), static_cast<DWORD>(exact.size()), info));
    EXPECT_EQ(Count(rejection.message), 1u);
    // A bad sign must not be followed by a checksum message too, and the other cases must get past
    // both header checks.
    EXPECT_EQ(Count(u"Cache header"), std::u16string_view(rejection.message).starts_with(u"Cache header") ? 1u : 0u);
    EXPECT_EQ(info.cachedWidth, 0u);
    EXPECT_EQ(info.limitWidth, request.limitWidth);
    EXPECT_EQ(info.jpeg, nullptr);
  }
}

// The level check works in one direction: an entry of level 0 serves a request for level 1,
// whereas the default request above refuses an entry of level 1.
TEST_F(ImageCacheEntryTest, LowerLevelPassesAHigherRequest) {
  auto bytes = EntryBytes(MakeImageCacheEntryHeader(SavedInfo(), 10), 10);
  ImageCacheInfo info = LookupRequest(1);
  EXPECT_TRUE(ReadImageCacheEntry(bytes.data(), static_cast<DWORD>(bytes.size()), info));
  info.Reset();
}

}  // namespace
