// Joining and leaving COM, counted per thread.
#include <gtest/gtest.h>

#include "platform/com.h"
#include "platform/handles.h"
#include "platform/threads.h"

namespace {

// One join attempt and its expected result; the steps build on each other, so their order matters.
struct JoinStep {
  DWORD model;
  HRESULT expected;
};

TEST(ComTest, JoinsAreCountedAndAnotherModelIsRefused) {
  // The first join fixes the thread's model. The second succeeds with S_FALSE and still needs its
  // own leave, while a different model is refused.
  const JoinStep steps[] = {
      {COINIT_MULTITHREADED, S_OK},
      {COINIT_MULTITHREADED, S_FALSE},
      {COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE},
  };
  for (const JoinStep& step : steps) {
    EXPECT_EQ(CoInitializeEx(nullptr, step.model), step.expected) << "model " << step.model;
  }
  // Two joins were counted; the refused one was not.
  CoUninitialize();
  EXPECT_TRUE(platform::IsComJoined());
  CoUninitialize();
  EXPECT_FALSE(platform::IsComJoined());
  CoUninitialize();  // one too many does nothing

  // Once the count is back at zero the thread may choose the other model, which shows that the
  // extra leave did not push the count below zero.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  EXPECT_FALSE(platform::IsComJoined());
}

// Passes the HRESULT out as the thread's exit code, to be cast back by the test.
DWORD JoinOnThisThread(LPVOID) {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CoUninitialize();
  return static_cast<DWORD>(result);
}

TEST(ComTest, EachThreadHasItsOwnApartment) {
  // This thread takes the multithreaded model and the new one asks for the apartment model. Were
  // the model shared by the process, the second join would return RPC_E_CHANGED_MODE instead of
  // S_OK.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  HANDLE thread = CreateThread(nullptr, 0, JoinOnThisThread, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  EXPECT_EQ(static_cast<HRESULT>(result), S_OK);
  CloseHandle(thread);
  CoUninitialize();
}

TEST(ComTest, ReservedPointerIsRefused) {
  int reserved = 0;
  EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
  EXPECT_FALSE(platform::IsComJoined());
}

TEST(ComTest, RefusedJoinIsNotCounted) {
  platform::testing::SetComJoinRefused(true);
  EXPECT_TRUE(FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  // Switched off before the remaining checks, as the join below has to go through.
  platform::testing::SetComJoinRefused(false);
  EXPECT_FALSE(platform::IsComJoined());
  // S_OK rather than S_FALSE shows that this is the first counted join.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

}  // namespace
