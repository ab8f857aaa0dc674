// ThreadChecker: bound to the first thread that asks, detachable, and in debug builds
// a check on another thread aborts.
#include <thread>

#include <gtest/gtest.h>

#include "foundation/ThreadChecker.h"

namespace {

// Starting from true means that a false can only come from the checker. The join comes before the
// return, so the write to the local is finished when it is read.
bool AskedOnAnotherThread(const ThreadChecker& checker) {
  bool valid = true;
  std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
  return valid;
}

TEST(ThreadCheckerTest, BindsToTheFirstThreadThatAsks) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  EXPECT_TRUE(checker.CalledOnValidThread());
  EXPECT_FALSE(AskedOnAnotherThread(checker));
  EXPECT_TRUE(checker.CalledOnValidThread());
}

TEST(ThreadCheckerTest, FirstUseOnAnotherThreadBindsItThere) {
  ThreadChecker checker;
  EXPECT_TRUE(AskedOnAnotherThread(checker));
  EXPECT_FALSE(checker.CalledOnValidThread()) << "bound to the thread that asked first";
}

TEST(ThreadCheckerTest, ADetachedCheckerBindsToTheNextThreadThatAsks) {
  ThreadChecker checker;
  ASSERT_TRUE(checker.CalledOnValidThread());
  checker.DetachFromThread();
  // The helper thread has already ended by the next check, yet the binding to it stays.
  EXPECT_TRUE(AskedOnAnotherThread(checker));
  EXPECT_FALSE(checker.CalledOnValidThread());
}

// Uses the macros as a class under guard would: the checker is a member, and each guarded method
// checks it first.
class Checked {
 public:
  void Use() { DCHECK_CALLED_ON_VALID_THREAD(m_Thread); }
  void Detach() { DETACH_FROM_THREAD(m_Thread); }

 private:
  THREAD_CHECKER(m_Thread);
};

TEST(ThreadCheckerDeathTest, TheMacroAbortsOnAnotherThreadInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Checked object;
  object.Use();
  // The statement runs in a child process, so the abort there leaves this process alive and its
  // object still bound to this thread.
  EXPECT_DEATH(std::thread([&] { object.Use(); }).join(), "Thread check failed at .*thread_checker_test.cpp");
  object.Detach();
  std::thread([&] { object.Use(); }).join();  // a detached object binds to its new thread
  // The roles are now swapped: the thread that bound the object at first is the foreign one.
  EXPECT_DEATH(object.Use(), "Thread check failed");
#endif
}

}  // namespace
