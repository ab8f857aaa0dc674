/*
 * Exercises CoCreateInstance for CLSID_GetThumbnail: the object it gives, its error codes, and
 * creations made to fail through the platform::testing hooks. The fixture joins COM before a test
 * and clears both hooks afterwards, so that no test inherits another's settings. Where a call is
 * meant to fail, its out variable starts as 1, so a null found later was written by the call
 * itself. Attempt counts are compared with a baseline read first, not with zero.
 */
#include "platform/com_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/video_thumbnailer.h"
#include "support/debug_capture.h"

namespace {

// Serves both as a class id and as an interface id, since both are GUIDs; nothing is expected to
// answer to it.
constexpr CLSID kUnknownClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Joins COM for one test and leaves it afterwards.
class ComClassTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  // A failed ASSERT leaves the test body at once and skips its own resets, but TearDown still
  // runs, so both hooks are cleared here too.
  void TearDown() override {
    platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);
    platform::testing::SetComServerLibrary(CLSID_GetThumbnail, nullptr);
    CoUninitialize();
  }
};

}  // namespace

TEST_F(ComClassTableTest, CreatesTheThumbnailerForEachOfItsInterfaces) {
  void* thumbnail = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &thumbnail), S_OK);
  ASSERT_NE(thumbnail, nullptr);
  auto* object = static_cast<IGetThumbnail*>(thumbnail);

  void* asUnknown = nullptr;
  void* asDispatch = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, &asDispatch), S_OK);
  // The object must show one address for all three interfaces; a separate base subobject would
  // make these void pointers differ.
  EXPECT_EQ(asUnknown, thumbnail);
  EXPECT_EQ(asDispatch, thumbnail);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(kUnknownClass, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // The object was handed out once and answered twice: three references.
  EXPECT_EQ(object->AddRef(), 4u);
  // Every pointer draws on the same count, so it falls from 4 to 3, 2, 1 and 0 whichever interface
  // releases.
  EXPECT_EQ(object->Release(), 3u);
  EXPECT_EQ(static_cast<IUnknown*>(asUnknown)->Release(), 2u);
  EXPECT_EQ(static_cast<IDispatch*>(asDispatch)->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComClassTableTest, ReportsTheErrorsOfCoCreateInstance) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  // Aggregation needs a live outer object, so one is created first. COM requires IID_IUnknown when
  // aggregating, so the refusal cannot be blamed on the interface asked for.
  void* outer = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &outer), S_OK);
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, static_cast<IUnknown*>(outer), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  static_cast<IUnknown*>(outer)->Release();

  // A known class without the requested interface gives E_NOINTERFACE, unlike an unregistered
  // class.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, kUnknownClass, &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ComClassTableTest, TheFailureHookFailsEveryCreationAndCountsIt) {
  const unsigned before = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
  platform::testing::SetComCreationFailure(CLSID_GetThumbnail, E_OUTOFMEMORY);
  for (int i = 0; i < 2; ++i) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object),
              E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), before + 2);

  platform::testing::SetComCreationFailure(CLSID_GetThumbnail, S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  // Successful creations count too: two forced failures and this one make three.
  EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), before + 3);
}

// A server library that cannot serve the class: one that does not exist, and one that
// loads but has no factory of the class (libplatform.so itself).
TEST_F(ComClassTableTest, AServerThatCannotBeLoadedFailsTheCreationAsAClassNotRegistered) {
  struct Case {
    const char* server;
    // Text the debug line must contain: the library's name when it cannot be loaded, the factory's
    // name when the library lacks it.
    const char16_t* reason;
  };
  for (const Case& broken : {Case{"libno-such-thumbnailer.so", u"libno-such-thumbnailer.so"},
                             Case{"libplatform.so", u"CreateVideoThumbnailer"}}) {
    SCOPED_TRACE(broken.server);
    platform::testing::SetComServerLibrary(CLSID_GetThumbnail, broken.server);
    const unsigned before = platform::testing::ComCreationAttempts(CLSID_GetThumbnail);
    for (int i = 0; i < 2; ++i) {  // each creation tries the library again
      // A new capture for each creation, so a second failure that printed nothing would be
      // noticed.
      DebugOutputCapture capture;
      void* object = reinterpret_cast<void*>(1);
      EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object),
                REGDB_E_CLASSNOTREG);
      EXPECT_EQ(object, nullptr);
      const std::vector<std::u16string> lines =
          capture.LinesContaining(u"the server of class {46E80774-C70A-4C94-99DA-8F1F468914DB} cannot be loaded");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(broken.reason), std::u16string::npos);
    }
    EXPECT_EQ(platform::testing::ComCreationAttempts(CLSID_GetThumbnail), before + 2);
  }

  // The class's own server serves it again.
  platform::testing::SetComServerLibrary(CLSID_GetThumbnail, nullptr);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
}

// Uses no fixture, because the thread must be outside COM; the assertion on IsComJoined catches a
// join left over from an earlier test.
TEST(ComClassTable, AThreadOutsideComCannotCreateObjects) {
  ASSERT_FALSE(platform::IsComJoined());
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

TEST(ComClassTable, HresultFromWin32) {
  // Zero stays zero; other codes go below 0x8007, so 2 becomes 0x80070002 and 14 becomes
  // 0x8007000E, which is E_OUTOFMEMORY.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002u));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), E_OUTOFMEMORY);
}
