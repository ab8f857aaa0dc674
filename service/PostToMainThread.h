// The hand-off of a facade's member call to the UI thread: the call, bound with
// Boost Bind to the facade's link and its arguments, is queued on the UI thread's
// dispatcher and returns at once. Run there, it calls the member only while the
// facade still exists. The call object is the service's own and is freed by the
// service's allocator.
#pragma once

#include <new>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>

#include "host/dravik/CThreadDispatcher.h"
#include "platform/types.h"
#include "service/FacadeLink.h"

class MainThreadCall final : public dravik::DispatcherCall {
 public:
  explicit MainThreadCall(boost::function<void()> call) : m_Call(std::move(call)) {}
  void Invoke() override { m_Call(); }
  void Dispose() override { delete this; }

 private:
  ~MainThreadCall() = default;
  boost::function<void()> m_Call;
};

namespace detail {

template <class Member, class... Args>
void CallIfAlive(const FacadeLinkPtr& link, Member member, Args... args) {
  if (ZAVVistorel* facade = link->Get()) (facade->*member)(args...);
}

}  // namespace detail

// Queues `member` of the linked facade with `args` on `dispatcher`; returns `callId`.
// A call that cannot be allocated, or a facade without a link, posts nothing.
template <class... Params, class... Args>
DWORD PostToMainThread(dravik::CThreadDispatcher* dispatcher, DWORD callId, void (ZAVVistorel::*member)(Params...),
                       const FacadeLinkPtr& link, Args... args) {
  if (!dispatcher || !link) return callId;
  MainThreadCall* call = nullptr;
  try {
    call = new MainThreadCall(boost::bind(&detail::CallIfAlive<void (ZAVVistorel::*)(Params...), Args...>, link,
                                          member, args...));
  } catch (const std::bad_alloc&) {
    return callId;
  }
  try {
    return dispatcher->Post(callId, call);
  } catch (const std::bad_alloc&) {
    // The dispatcher could not queue it: the call is the service's to free.
    call->Dispose();
    return callId;
  }
}
