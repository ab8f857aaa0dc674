// Mutexes as robust, recursive, process-shared pthread mutexes in shared memory.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel_object.h"
#include "platform/named_mutex.h"
#include "platform/wide.h"
#include "shared_memory.h"

namespace platform {
namespace {

bool InitialiseMutex(void* payload) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  bool ready = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
               pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
               pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(static_cast<pthread_mutex_t*>(payload), &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!ready) SetLastError(ERROR_NOT_SUPPORTED);
  return ready;
}

// Keeps a block mapped for the rest of the process.
void PinForProcessLifetime(std::shared_ptr<SharedMemory> memory) {
  static std::mutex lock;
  static auto* pinned = new std::vector<std::shared_ptr<SharedMemory>>;  // never freed
  std::lock_guard<std::mutex> guard(lock);
  pinned->push_back(std::move(memory));
}

timespec DeadlineAfter(DWORD timeoutMs) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

#if defined(__SANITIZE_THREAD__)
#define PLATFORM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLATFORM_THREAD_SANITIZER 1
#endif
#endif

// Waits until the monotonic deadline. ThreadSanitizer (clang 14) does not intercept
// pthread_mutex_clocklock, and would then miss both the lock and the order it
// makes, and its pthread_mutex_timedlock misses an acquisition from an owner that
// died; under it the timed wait polls with pthread_mutex_trylock, which it sees
// whole, sleeping a little longer each time up to a millisecond.
int LockUntil(pthread_mutex_t* mutex, const timespec& deadline) {
#ifdef PLATFORM_THREAD_SANITIZER
  long pauseNs = 20000;
  for (;;) {
    const int result = pthread_mutex_trylock(mutex);
    if (result != EBUSY) return result;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
      return ETIMEDOUT;
    }
    const timespec pause{0, pauseNs};
    nanosleep(&pause, nullptr);
    if (pauseNs < 1000000) pauseNs *= 2;
  }
#else
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

std::unordered_map<const void*, long>& OwnedByThisThread() {
  static thread_local std::unordered_map<const void*, long> owned;
  return owned;
}

class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<SharedMemory> memory) : m_memory(std::move(memory)) {}

  ~MutexObject() override {
    // A thread of this process still owns the mutex through this handle: the mutex
    // must stay mapped, since the thread library keeps owned robust mutexes in a
    // list that runs through their memory.
    if (m_heldThroughThisHandle.load() > 0) PinForProcessLifetime(std::move(m_memory));
  }

  DWORD Wait(DWORD timeoutMs) override {
    int result;
    if (timeoutMs == INFINITE) {
      result = pthread_mutex_lock(Mutex());
    } else if (timeoutMs == 0) {
      result = pthread_mutex_trylock(Mutex());
    } else {
      const timespec deadline = DeadlineAfter(timeoutMs);
      result = LockUntil(Mutex(), deadline);
    }
    switch (result) {
      case 0:
        ++m_heldThroughThisHandle;
        ++OwnedByThisThread()[Mutex()];
        return WAIT_OBJECT_0;
      case EOWNERDEAD:
        // The owner ended while holding it: this thread owns it now.
        pthread_mutex_consistent(Mutex());
        ++m_heldThroughThisHandle;
        ++OwnedByThisThread()[Mutex()];
        return WAIT_ABANDONED;
      case EBUSY:
      case ETIMEDOUT:
        return WAIT_TIMEOUT;
      default:
        SetLastError(Win32ErrorFromErrno(result));
        return WAIT_FAILED;
    }
  }

  BOOL Release() {
    auto& owned = OwnedByThisThread();
    const auto mine = owned.find(Mutex());
    if (mine == owned.end()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    int result = pthread_mutex_unlock(Mutex());
    if (result != 0) {
      SetLastError(result == EPERM ? ERROR_NOT_OWNER : Win32ErrorFromErrno(result));
      return FALSE;
    }
    if (--mine->second == 0) owned.erase(mine);
    --m_heldThroughThisHandle;
    return TRUE;
  }

 private:
  pthread_mutex_t* Mutex() const { return static_cast<pthread_mutex_t*>(m_memory->Payload()); }

  std::shared_ptr<SharedMemory> m_memory;
  std::atomic<long> m_heldThroughThisHandle{0};
};

}  // namespace
}  // namespace platform

HANDLE CreateMutexW(LPVOID securityAttributes, BOOL initialOwner, LPCWSTR name) {
  if (securityAttributes) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  bool existed = false;
  std::shared_ptr<platform::SharedMemory> memory =
      name ? platform::SharedMemory::OpenNamed("mutex", std::u16string_view(name, wcslen(name)),
                                               sizeof(pthread_mutex_t), &platform::InitialiseMutex, &existed)
           : platform::SharedMemory::CreateAnonymous(sizeof(pthread_mutex_t), &platform::InitialiseMutex);
  if (!memory) return nullptr;
  auto mutex = std::make_shared<platform::MutexObject>(std::move(memory));
  if (initialOwner && !existed) mutex->Wait(INFINITE);
  HANDLE handle = platform::RegisterHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = platform::LookupHandleAs<platform::MutexObject>(mutex);
  if (!object) return FALSE;
  return object->Release();
}
