/*
 * Exercises the codec wrappers from three sides: the pixel and file buffer, the session that opens
 * and renders an image, and the memory hooks the kit allocates through. Data goes from a JPEG
 * written to the device root, through a file open or a loaded buffer, into a session and on to an
 * RGB565 target. Failures are checked twice, by the emptied record and by the captured log lines.
 * The memory tests compare the shared UsedSize counter before and after, so a stray allocation in
 * between would upset them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "decode/jpeg_fixture.h"
#include "engine/caps/Buffer.h"
#include "engine/caps/ErrorLocation.h"
#include "engine/caps/MemoryHooks.h"
#include "engine/caps/Session.h"
#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"
#include "platform/wide.h"
#include "support/logged_test.h"

namespace {

class CodecAdapterTest : public LoggedTest {
 protected:
  void WriteJpeg(std::u16string_view path, int width, int height) {
    WriteDeviceFile(path, decode_fixture::PatternJpeg(width, height));
  }
};

// One expected layout. A row takes two bytes per pixel, rounded up to a multiple of four: width 3
// gives 6, padded to 8, and two rows make 16 bytes.
struct ImageGeometry {
  DWORD width, height, stride, size;
};

TEST_F(CodecAdapterTest, AllocateImagePadsRowsToFourBytes) {
  for (const ImageGeometry& g : {ImageGeometry{3, 2, 8, 16}, {2, 5, 4, 20}, {1, 1, 4, 4}, {256, 256, 512, 131072}}) {
    CodecBuffer buffer = {};
    ASSERT_TRUE(buffer.AllocateImage(g.width, g.height));
    EXPECT_EQ(buffer.stride, g.stride) << g.width << "x" << g.height;
    EXPECT_EQ(buffer.size, g.size) << g.width << "x" << g.height;
    EXPECT_NE(buffer.data, nullptr);
  }
}

TEST_F(CodecAdapterTest, AllocationFailureLeavesAnEmptyRecordAndTheCountUnchanged) {
  CodecBuffer buffer = {};
  // Makes the next allocation fail. It is armed again below for the second attempt.
  host::testing::FailNthAllocation(1);
  EXPECT_FALSE(buffer.AllocateImage(16, 16));
  // The stride and size worked out for 16 x 16 must not survive the failure, or a caller could
  // take the record for a filled one.
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(buffer.stride, 0u);
  EXPECT_EQ(Count(u"elog .\\caps\\Buffer "), 1u);

  DebLoggerInstance::Stop();  // the captured log lines are counted allocations too
  const std::uint32_t before = UsedSize.load();
  host::testing::FailNthAllocation(1);
  EXPECT_FALSE(buffer.Allocate(100));
  EXPECT_EQ(UsedSize.load(), before);
}

TEST_F(CodecAdapterTest, FreeNeverReleasesABorrowedBlock) {
  BYTE block[16] = {1, 2, 3};
  CodecBuffer buffer = {};
  buffer.data = block;
  buffer.size = sizeof block;
  buffer.notOwned = 1;
  buffer.Free();  // a counted release of a stack block would abort the fast heap
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.notOwned, 0);
  EXPECT_EQ(block[2], 3);
  // A second Free meets an already emptied record and must leave it empty.
  buffer.Free();
  EXPECT_EQ(buffer.size, 0u);
}

TEST_F(CodecAdapterTest, LoadFileReadsTheWholeFileAndReportsAMissingOne) {
  WriteDeviceFile(u"\\photos\\bytes.bin", "0123456789");
  CodecBuffer buffer = {};
  // The path differs in case from the one written, so the lookup has to ignore case.
  ASSERT_TRUE(buffer.LoadFile(u"\\Photos\\BYTES.bin"));
  ASSERT_EQ(buffer.size, 10u);
  EXPECT_EQ(std::memcmp(buffer.data, "0123456789", 10), 0);

  // The buffer still holds the first file here; a failed load must not leave those bytes looking
  // like its result.
  EXPECT_FALSE(buffer.LoadFile(u"\\photos\\missing.bin"));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(Count(u"elog \\photos\\missing.bin .\\caps\\Buffer "), 1u);
  EXPECT_EQ(Count(u"elog 2 .\\caps\\Buffer "), 1u);  // ERROR_FILE_NOT_FOUND
}

TEST_F(CodecAdapterTest, WithoutAnIndexTheSpmoOpenFailsClosedAndThePlainOpenSucceeds) {
  WriteJpeg(u"\\a.jpg", 64, 48);
  CodecSession session = {};
  EXPECT_FALSE(session.OpenFileWithSpmo(u"\\a.jpg", CAPS_FORMAT_JPEG));
  EXPECT_EQ(Count(u"No Spmo. CERR_ITEM_NOT_FOUND"), 1u);
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.index, nullptr);
  // The same session is used again without a reset, so the failed open must have left nothing
  // behind that blocks a new one.
  ASSERT_TRUE(session.OpenFile(u"\\a.jpg", CAPS_FORMAT_JPEG));
  EXPECT_EQ(session.sourceWidth, 64);
  EXPECT_EQ(session.sourceHeight, 48);
  session.Close();
  // Closing twice is allowed; the second call finds nothing open.
  session.Close();
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(session.sourceWidth, 0);
}

TEST_F(CodecAdapterTest, ASessionReadsALoadedBufferInPlaceAndRenders) {
  WriteJpeg(u"\\b.jpg", 80, 60);
  CodecBuffer encoded = {};
  ASSERT_TRUE(encoded.LoadFile(u"\\b.jpg"));
  CodecSession session = {};
  // The session reads the bytes of encoded where they lie, so encoded must stay allocated until
  // after session.Close().
  ASSERT_TRUE(session.OpenBuffer(encoded.AsCapsBuffer(), CAPS_FORMAT_JPEG));
  EXPECT_EQ(session.sourceWidth, 80);

  CodecBuffer pixels = {};
  ASSERT_TRUE(pixels.AllocateImage(40, 30));
  CapsRawImage target = {pixels.AsCapsBuffer(), 40, 30, static_cast<int32_t>(pixels.stride), CAPS_COLOUR_RGB565};
  CapsTask* task = nullptr;
  ASSERT_TRUE(session.Render(&target, &task));
  ASSERT_NE(task, nullptr);
  CapsResult step = CERR_OK;
  // CERR_OK means more steps remain. An error ends the loop as well as completion does, hence the
  // check of the last result below.
  while ((step = CapsTaskStep(task)) == CERR_OK) {
  }
  EXPECT_EQ(step, CRES_TASK_COMPLETE);
  ReleaseCapsTask(&task);
  EXPECT_EQ(task, nullptr);
  // The first release set the pointer to null, and releasing null must do nothing.
  ReleaseCapsTask(&task);
  session.Close();
  encoded.Free();
}

TEST_F(CodecAdapterTest, RotateIgnoresAnglesThatAreNotQuarterTurns) {
  WriteJpeg(u"\\c.jpg", 32, 16);
  CodecSession session = {};
  ASSERT_TRUE(session.OpenFile(u"\\c.jpg", CAPS_FORMAT_JPEG));
  ASSERT_TRUE(session.BeginRotation());
  // Drops the lines logged while opening, so that the checks below see only what Rotate logs.
  capture_.Clear();
  session.Rotate(0);
  session.Rotate(45);
  EXPECT_TRUE(capture_.Lines().empty());
  session.Rotate(90);
  EXPECT_TRUE(capture_.Lines().empty());
  // Ends the rotation on the kit's own handle; CERR_OK shows that the ignored angles did not
  // disturb it.
  EXPECT_EQ(CapsRotationEnd(session.session), CERR_OK);
}

TEST_F(CodecAdapterTest, GetFileFormatFailsForAnUnknownName) {
  int format = -1;
  EXPECT_TRUE(CodecSession::GetFileFormat(u"\\x\\Photo.JPEG", &format));
  EXPECT_EQ(format, CAPS_FORMAT_JPEG);
  EXPECT_FALSE(CodecSession::GetFileFormat(u"\\x\\notes.txt", &format));
  // The format still held JPEG from the call before, so the 0 proves that a failure overwrites the
  // output.
  EXPECT_EQ(format, 0);
  EXPECT_EQ(Count(u"elog \\x\\notes.txt .\\caps\\Session "), 1u);
  EXPECT_EQ(Count(u"elog CERR_UNSUPPORTED_IMAGE .\\caps\\Session "), 1u);
}

TEST_F(CodecAdapterTest, AKitFailureIsLoggedByTheResultsName) {
  // Begins with the JPEG start marker but holds no picture: loading succeeds and only the open can
  // fail.
  WriteDeviceFile(u"\\d.jpg", "\xFF\xD8\xFF not a picture");
  CodecBuffer encoded = {};
  ASSERT_TRUE(encoded.LoadFile(u"\\d.jpg"));
  CodecSession session = {};
  EXPECT_FALSE(session.OpenBuffer(encoded.AsCapsBuffer(), CAPS_FORMAT_JPEG));
  EXPECT_EQ(Count(u"elog CERR_CORRUPT_DATA .\\caps\\Session "), 1u);
  EXPECT_FALSE(session.IsOpen());
  encoded.Free();
}

TEST(CapsResultName, IsTheKitsOwnNameOfEveryResult) {
  for (CapsResult result : {CERR_OK, CRES_TASK_COMPLETE, CERR_ITEM_NOT_FOUND, CERR_UNSUPPORTED_IMAGE,
                            CERR_ILLEGAL_ARGUMENT, CERR_ILLEGAL_CALL, CERR_MEMORY_ALLOCATION_FAILED,
                            CERR_MEMORY_LIMIT_EXCEEDED, CERR_IMAGE_TOO_LARGE, CERR_CORRUPT_DATA, CERR_FILE_NOT_FOUND,
                            CERR_IO_ERROR, CERR_EMPTY_FILE}) {
    // A result compares equal to its own name as narrow text, so the table needs no second list of
    // expected strings.
    EXPECT_EQ(platform::Utf16ToUtf8(CapsResultName(result).Text()), result);
  }
  EXPECT_EQ(std::u16string(CapsResultName(nullptr).Text()), u"(null)");
}

TEST_F(CodecAdapterTest, MemoryHooksCountTheKitsBlocksAndZeroTheWordPastTheSize) {
  const std::uint32_t before = UsedSize.load();
  for (std::uint32_t n : {1u, 4u, 7u, 4096u}) {
    auto* block = static_cast<unsigned char*>(CapsMemAlloc(n));
    ASSERT_NE(block, nullptr);
    // Start of the last word the hook clears: 1 gives 0, 4 gives 4, 7 gives 4 and 4096 gives 4096.
    // The block must reach four bytes beyond it, so a request for 4 needs at least 8.
    const std::uint32_t word = n & ~3u;
    EXPECT_GE(get_pointer_size(block), word + 4u);
    EXPECT_EQ(std::memcmp(block + word, "\0\0\0\0", 4), 0);
    EXPECT_GT(UsedSize.load(), before);
    CapsMemFree(block);
    EXPECT_EQ(UsedSize.load(), before) << n;
  }
  CapsMemFree(nullptr);
  host::testing::FailNthAllocation(1);
  EXPECT_EQ(CapsMemAlloc(64), nullptr);
  EXPECT_EQ(UsedSize.load(), before);
}

TEST_F(CodecAdapterTest, AKitSessionAndItsRenderGiveAllTheirMemoryBack) {
  WriteJpeg(u"\\d.jpg", 200, 150);
  const std::uint32_t before = UsedSize.load();
  {
    CodecSession session = {};
    ASSERT_TRUE(session.OpenFile(u"\\d.jpg", CAPS_FORMAT_JPEG));
    CodecBuffer pixels = {};
    ASSERT_TRUE(pixels.AllocateImage(64, 64));
    CapsRawImage target = {pixels.AsCapsBuffer(), 64, 64, static_cast<int32_t>(pixels.stride), CAPS_COLOUR_RGB565};
    // Without a task pointer there is no task to step or release. Session and pixels are not
    // closed by hand either: leaving the scope has to give back their memory.
    ASSERT_TRUE(session.Render(&target, nullptr));
  }
  EXPECT_EQ(UsedSize.load(), before);
}

}  // namespace
