// The shell library's registry change notification. One notification thread per
// process polls the registry database's change log for every open notification and
// calls each callback, in order, with the data of each write. The thread runs while
// a notification is open and ends when the last one closes.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "registry_key_handle.h"
#include "registry_store.h"

namespace platform {
namespace {

// How often the thread looks for changes; well inside the 100 ms promised.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// Changes of one notification taken from the log in one go.
constexpr std::size_t kBatch = 64;

struct Notification {
  RegistryKeyPath key;
  std::u16string valueName;
  REGISTRYNOTIFYCALLBACK callback;
  std::uintptr_t userData;
  std::uint64_t seen;  // the last change reported; polling thread only
  bool closed = false;
};

class Notifier {
 public:
  static Notifier*& Instance() {
    static Notifier* notifier = new Notifier;  // outlives every static destructor
    return notifier;
  }

  HRESULT Open(const RegistryKeyPath& key, std::u16string_view valueName, REGISTRYNOTIFYCALLBACK callback,
               std::uintptr_t userData, HREGNOTIFY* handle) {
    std::uint64_t latest = 0;
    if (RegistryStore::Instance().LatestChange(&latest) != ERROR_SUCCESS) return E_FAIL;
    auto notification = std::make_shared<Notification>(
        Notification{key, std::u16string(valueName), callback, userData, latest});
    std::lock_guard<std::mutex> guard(m_lock);
    // The thread first: when it cannot be started, nothing is registered; when the
    // registration then fails, the thread finds nothing to do and ends.
    if (!m_threadRunning) {
      std::thread([this] { Run(); }).detach();
      m_threadRunning = true;
    }
    const std::uintptr_t id = m_nextId++;
    m_notifications.emplace(id, std::move(notification));
    *handle = reinterpret_cast<HREGNOTIFY>(id);
    return S_OK;
  }

  HRESULT Close(HREGNOTIFY handle) {
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(handle);
    std::unique_lock<std::mutex> guard(m_lock);
    auto found = m_notifications.find(id);
    if (found == m_notifications.end()) return E_INVALIDARG;
    found->second->closed = true;
    m_notifications.erase(found);
    // A callback of this notification that runs on the thread is let finish, unless
    // the close comes from inside it.
    if (std::this_thread::get_id() != m_threadId)
      m_callbackDone.wait(guard, [&] { return m_running != id; });
    return S_OK;
  }

  // A forked child has no notification thread and starts without notifications.
  static void ResetInChild() { Instance() = new Notifier; }

 private:
  void Run() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_threadId = std::this_thread::get_id();
    }
    for (;;) {
      bool more = false;
      try {
        if (!PollOnce(&more)) return;
      } catch (const std::bad_alloc&) {
        // Without memory this round is skipped; the changes stay in the log.
        more = false;
      }
      if (!more) std::this_thread::sleep_for(kPollInterval);
    }
  }

  // One round over the open notifications: false when none is left and the thread
  // ends; *more when a batch was cut short.
  bool PollOnce(bool* more) {
    std::vector<std::pair<std::uintptr_t, std::shared_ptr<Notification>>> open;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_notifications.empty()) {
        m_threadRunning = false;
        m_threadId = {};
        return false;
      }
      open.assign(m_notifications.begin(), m_notifications.end());
    }
    // One range read of the log's newest entries per notification.
    std::vector<RegistryStore::ValueChange> changes;
    for (auto& [id, notification] : open) {
      if (RegistryStore::Instance().ValueChangesSince(notification->key, notification->valueName, notification->seen,
                                                      kBatch, &changes) != ERROR_SUCCESS)
        continue;
      if (changes.size() == kBatch) *more = true;
      Report(id, *notification, changes);
    }
    return true;
  }

  void Report(std::uintptr_t id, Notification& notification, const std::vector<RegistryStore::ValueChange>& changes) {
    for (const RegistryStore::ValueChange& change : changes) {
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (notification.closed) return;
        m_running = id;
      }
      notification.seen = change.change;
      // A close waiting for this callback is let go however the callback ends.
      struct Finished {
        Notifier* notifier;
        ~Finished() {
          {
            std::lock_guard<std::mutex> guard(notifier->m_lock);
            notifier->m_running = 0;
          }
          notifier->m_callbackDone.notify_all();
        }
      } finished{this};
      const BYTE* data = change.deleted ? nullptr : reinterpret_cast<const BYTE*>(change.data.data());
      notification.callback(reinterpret_cast<HREGNOTIFY>(id), notification.userData, data,
                            change.deleted ? 0 : static_cast<DWORD>(change.data.size()));
    }
  }

  std::mutex m_lock;
  std::condition_variable m_callbackDone;
  std::map<std::uintptr_t, std::shared_ptr<Notification>> m_notifications;
  std::uintptr_t m_nextId = 1;
  std::uintptr_t m_running = 0;  // the notification whose callback runs now
  bool m_threadRunning = false;
  std::thread::id m_threadId;
};

const bool kForkHandlerInstalled = [] {
  pthread_atfork(nullptr, nullptr, [] { Notifier::ResetInChild(); });
  return true;
}();

}  // namespace
}  // namespace platform

HRESULT RegistryNotifyCallback(HKEY key, LPCWSTR subKey, LPCWSTR valueName, REGISTRYNOTIFYCALLBACK callback,
                               std::uintptr_t userData, NOTIFICATIONCONDITION* condition,
                               HREGNOTIFY* notification) {
  if (!notification) return E_INVALIDARG;
  *notification = nullptr;
  if (!callback || condition) return E_INVALIDARG;
  try {
    std::optional<platform::RegistryKeyPath> path = platform::KeyPathOfHandle(key);
    if (!path || !path->Append(subKey)) return E_INVALIDARG;
    return platform::Notifier::Instance()->Open(*path, valueName ? std::u16string_view(valueName) : u"", callback,
                                                userData, notification);
  } catch (const std::bad_alloc&) {
    *notification = nullptr;
    return E_OUTOFMEMORY;
  } catch (const std::system_error&) {
    *notification = nullptr;
    return E_OUTOFMEMORY;
  }
}

HRESULT RegistryCloseNotification(HREGNOTIFY notification) {
  if (!notification) return E_INVALIDARG;
  return platform::Notifier::Instance()->Close(notification);
}
