/*
 * Checks the module file name and version calls, both for the running executable and for names,
 * versions and failures planted through the platform::testing hooks. The fixture wraps the two
 * call sequences the tests share: one fetches the name, the other goes from block size to filled
 * block to root value. What the hooks plant outlives the test object, so TearDown resets it and a
 * test may end with a planted name or version still in place.
 */
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/handles.h"
#include "platform/module.h"
#include "platform/wide.h"

namespace {

class ModuleTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::testing::ResetModule(); }

  // A failed call comes back as an empty string, so a caller that needs a real name must also
  // check that it is not empty.
  static std::u16string ModuleName() {
    WCHAR name[MAX_PATH] = {};
    return GetModuleFileNameW(nullptr, name, MAX_PATH) ? std::u16string(name) : std::u16string();
  }

  // The version that the module's version resource holds, as {MS, LS}.
  static bool FixedVersion(LPCWSTR file, DWORD* ms, DWORD* ls) {
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0) return false;
    // VerQueryValueW hands back a pointer into this block, so the two version words are copied out
    // before the block goes away on return.
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(file, handle, size, block.data())) return false;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\", &value, &length)) return false;
    // An ASSERT_ macro needs a function returning void, so a mismatch here is only recorded and
    // the read goes on.
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    *ms = fixed->dwFileVersionMS;
    *ls = fixed->dwFileVersionLS;
    return true;
  }
};

TEST_F(ModuleTest, NamesTheExecutableWithBackslashes) {
  char path[4096] = {};
  // readlink writes no terminator. The zeroed array and the one byte held back keep the path
  // terminated.
  ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
  std::u16string expected = platform::Utf8ToUtf16(path);
  std::replace(expected.begin(), expected.end(), u'/', u'\\');
  EXPECT_EQ(ModuleName(), expected);
}

TEST_F(ModuleTest, CutsTheNameToTheBuffer) {
  platform::testing::SetModuleFileName(u"\\Windows\\abcdefghij.exe");
  // The call is told of five units, one fewer than there are. Four characters and the terminator
  // fit, so the name becomes "\Win", the result is the buffer size 5, and the sixth unit must keep
  // its '#'.
  WCHAR name[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetModuleFileNameW(nullptr, name, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(name), u"\\Win");
  EXPECT_EQ(name[5], u'#');
}

TEST_F(ModuleTest, TestingHooksSetTheNameAndMakeItFail) {
  platform::testing::SetModuleFileName(u"\\Windows\\viewer.exe");
  EXPECT_EQ(ModuleName(), u"\\Windows\\viewer.exe");

  platform::testing::FailModuleFileName(true);
  WCHAR name[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);

  // The failure has to be lifted before the name can be read again. An empty name would also
  // differ from the planted one, hence the second check below.
  platform::testing::FailModuleFileName(false);
  platform::testing::SetModuleFileName(nullptr);
  EXPECT_NE(ModuleName(), u"\\Windows\\viewer.exe");
  EXPECT_FALSE(ModuleName().empty());
}

TEST_F(ModuleTest, OnlyTheExecutableIsKnown) {
  WCHAR name[MAX_PATH] = {};
  // The address of a local serves as a module handle that is neither null nor the executable's.
  int module = 0;
  EXPECT_EQ(GetModuleFileNameW(&module, name, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, ExecutableCarriesTheBuildVersion) {
  DWORD ms = 0, ls = 0;
  EXPECT_TRUE(FixedVersion(ModuleName().c_str(), &ms, &ls));
}

TEST_F(ModuleTest, VersionFollowsTheTestingHook) {
  platform::testing::SetModuleFileName(u"\\Windows\\viewer.exe");
  const platform::testing::FileVersion version{2, 3, 4, 5};
  platform::testing::SetModuleVersion(&version);
  DWORD ms = 0, ls = 0;
  ASSERT_TRUE(FixedVersion(u"\\WINDOWS\\Viewer.exe", &ms, &ls));  // names match case-insensitively
  // Each word packs two parts, the first in the high half: 2 and 3 give 0x00020003, 4 and 5 give
  // 0x00040005.
  EXPECT_EQ(ms, 0x00020003u);
  EXPECT_EQ(ls, 0x00040005u);

  // The planted name stays, so the same file is still asked about and only its version is gone.
  platform::testing::SetModuleVersion(nullptr);
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"\\Windows\\viewer.exe", &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(ModuleTest, OtherFilesHaveNoVersion) {
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"\\Windows\\other.exe", &handle), 0u);
  char block[512] = {};
  EXPECT_FALSE(GetFileVersionInfoW(u"\\Windows\\other.exe", 0, sizeof block, block));
}

TEST_F(ModuleTest, VersionBlockHoldsOnlyTheRoot) {
  const std::u16string name = ModuleName();
  std::string block(GetFileVersionInfoSizeW(name.c_str(), nullptr), '\0');
  ASSERT_FALSE(block.empty());
  // One byte less than the reported size is refused, and the exact size is accepted on the next
  // line.
  EXPECT_FALSE(GetFileVersionInfoW(name.c_str(), 0, static_cast<DWORD>(block.size() - 1), block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(name.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // A block of the right size that GetFileVersionInfoW never filled is refused even for the root
  // query.
  const std::string notABlock(block.size(), '\0');
  EXPECT_FALSE(VerQueryValueW(notABlock.data(), u"\\", &value, &length));
}

}  // namespace
