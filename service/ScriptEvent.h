// Script events: lists of script handlers that the service calls back on the UI
// thread. The facade owns two, OnDBUpdate (int) and OnFinishDecode (unsigned int,
// int); scripts reach them through the host binding's ILuaEvent methods.
//
// A walk over the handlers leaves the list's nodes in place: a handler disconnected
// during a walk is only marked inactive, and the inactive ones are removed when the
// outermost walk ends. So handlers may connect, disconnect and fire the same event
// again from inside a walk. An event destroyed during a walk (its owner collected
// from inside a handler) destroys its handlers and ends every walk in progress
// without touching the event again.
#pragma once

#include <boost/ptr_container/ptr_list.hpp>

#include <cstdint>
#include <memory>
#include <new>

#include "host/call_environment.h"
#include "host/fennick/ILuaEvent.h"
#include "binding_runtime/ScriptValues.h"

enum DelegateKind : int {
  kDelegateNone = 0,
  kDelegateLua = 2,
  kDelegateEvent = 3,
};

// The abstract callable of the event system.
template <class... Args>
class EventDelegate {
 public:
  virtual ~EventDelegate() = default;
  virtual void Invoke(Args... args) = 0;
  // A new copy; raises std::bad_alloc when memory runs out.
  virtual EventDelegate* Clone() const = 0;
  virtual DelegateKind GetKind() const = 0;
  // True when both stand for the same callback.
  virtual bool Equals(const EventDelegate& other) const = 0;

  // 1 while connected; 0 once its removal is pending.
  std::uint8_t m_Active = 0;
};

// Holds and owns at most one delegate, and forwards to it.
template <class... Args>
class DelegateHolder final : public EventDelegate<Args...> {
 public:
  void Invoke(Args... args) override {
    if (m_Held) m_Held->Invoke(args...);
  }
  EventDelegate<Args...>* Clone() const override {
    auto copy = std::make_unique<DelegateHolder>();
    if (m_Held) copy->m_Held.reset(m_Held->Clone());
    return copy.release();
  }
  DelegateKind GetKind() const override { return m_Held ? m_Held->GetKind() : kDelegateNone; }
  bool Equals(const EventDelegate<Args...>& other) const override { return m_Held && m_Held->Equals(other); }

  void Hold(EventDelegate<Args...>* delegate) { m_Held.reset(delegate); }
  bool IsHeld() const { return m_Held != nullptr; }

 private:
  std::unique_ptr<EventDelegate<Args...>> m_Held;
};

// A script function, with or without a self value, called with the event's values
// as script numbers.
template <class... Args>
class LuaEventHandler final : public EventDelegate<Args...> {
 public:
  LuaEventHandler() = default;
  // Names `function` and `self` when the function's value is a function; otherwise
  // names nothing (and then calls nothing).
  LuaEventHandler(const fennick::LuaObject& function, const fennick::LuaObject& self) {
    if (function.Type() == LUA_TFUNCTION) {
      m_Function = function;
      m_Self = self;
    }
  }

  void Invoke(Args... args) override {
    if (m_Function.IsEmpty() || m_Function.Type() == -1) return;
    LuaCallEnvironment* environment = lua_getawesomedata(m_Function.entry->state);
    lua_State* L = environment->state;
    if (L && !lua_checkstack(L, 2 + static_cast<int>(sizeof...(Args)))) return;
    const int top = L ? lua_gettop(L) : 0;
    fennick::PushLuaObject(environment, m_Function);
    int pushed = 0;
    if (!m_Self.IsEmpty() && m_Self.Type() != -1) {
      fennick::PushLuaObject(environment, m_Self);
      ++pushed;
    }
    if (!L) return;
    (script::PushInt(L, static_cast<std::int32_t>(args)), ...);
    pushed += static_cast<int>(sizeof...(Args));
    // The call may destroy this handler (its event's owner collected): only locals
    // are used from here on. A failed call's error value is dropped with the rest.
    fennick::CallLuaProtected(environment, pushed);
    lua_settop(L, top);
  }

  EventDelegate<Args...>* Clone() const override {
    auto* copy = new LuaEventHandler(m_Function, m_Self);
    copy->m_Active = this->m_Active;
    return copy;
  }

  DelegateKind GetKind() const override { return kDelegateLua; }

  bool Equals(const EventDelegate<Args...>& other) const override {
    if (other.GetKind() != kDelegateLua) return false;
    const auto& handler = static_cast<const LuaEventHandler&>(other);
    return m_Function.entry == handler.m_Function.entry && m_Self.entry == handler.m_Self.entry;
  }

  fennick::LuaObject m_Function;
  fennick::LuaObject m_Self;  // empty when connected without a self value
};

// Writes the warning of a connection made while the event calls its handlers.
void WarnConnectWhileCalling();

template <class... Args>
class ScriptEvent final : public EventDelegate<Args...>, public fennick::detail::ILuaEvent {
 public:
  ScriptEvent() = default;
  ScriptEvent(const ScriptEvent&) = delete;
  ScriptEvent& operator=(const ScriptEvent&) = delete;

  ~ScriptEvent() override {
    for (Walk* walk = m_Walks; walk; walk = walk->outer) walk->eventDestroyed = true;
    const unsigned int active = GetConnectionCount();
    m_Handlers.clear();
    if (m_Observer.IsHeld() && active != 0) m_Observer.Invoke(0);
  }

  // ILuaEvent.
  void Connect(fennick::LuaObject function, fennick::LuaObject self) override {
    ConnectHandler(function, self);
    function.Reset();
    self.Reset();
  }
  void Connect(fennick::LuaObject function) override {
    ConnectHandler(function, fennick::LuaObject());
    function.Reset();
  }
  void Disconnect(fennick::LuaObject function, fennick::LuaObject self) override {
    DisconnectHandler(function, self);
    function.Reset();
    self.Reset();
  }
  void Disconnect(fennick::LuaObject function) override {
    DisconnectHandler(function, fennick::LuaObject());
    function.Reset();
  }
  unsigned int GetConnectionCount() override {
    unsigned int count = 0;
    for (const auto& handler : m_Handlers) count += handler.m_Active ? 1 : 0;
    return count;
  }
  bool IsCalling() override { return m_Walks != nullptr; }

  // EventDelegate.
  void Invoke(Args... args) override { Fire(args...); }
  EventDelegate<Args...>* Clone() const override {
    auto copy = std::make_unique<ScriptEvent>();
    for (const auto& handler : m_Handlers) copy->m_Handlers.push_back(handler.Clone());
    return copy.release();
  }
  DelegateKind GetKind() const override { return kDelegateEvent; }
  bool Equals(const EventDelegate<Args...>& other) const override {
    return other.GetKind() == kDelegateEvent && &other == static_cast<const EventDelegate<Args...>*>(this);
  }

  // Calls the active handlers in connection order, those connected during the walk
  // included. False when the event was destroyed during the walk: the caller must
  // then not touch the event's owner either.
  bool Fire(Args... args) {
    if (m_Handlers.empty()) return true;
    Walk walk{m_Walks, false};
    m_Walks = &walk;
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it) {
      if (!it->m_Active) continue;
      it->Invoke(args...);
      if (walk.eventDestroyed) return false;
    }
    m_Walks = walk.outer;
    if (!m_Walks && m_RemovalPending) {
      m_Handlers.erase_if([](const EventDelegate<Args...>& handler) { return !handler.m_Active; });
      m_RemovalPending = 0;
    }
    return true;
  }

  // Takes `handler`. 1 when it was connected; 0 when an equal handler is connected
  // already or no memory was left, and the handler is then destroyed.
  int AddHandler(EventDelegate<Args...>* handler) {
    for (const auto& listed : m_Handlers) {
      if (listed.m_Active && listed.Equals(*handler)) {
        delete handler;
        return 0;
      }
    }
    if (IsCalling()) WarnConnectWhileCalling();
    handler->m_Active = 1;
    try {
      m_Handlers.push_back(handler);  // on failure the list destroys the handler
    } catch (const std::bad_alloc&) {
      return 0;
    }
    TellObserver();
    return 1;
  }

  // Removes the first connected handler equal to `probe`; during a walk it is only
  // marked inactive until the walk ends.
  void RemoveHandler(const EventDelegate<Args...>& probe) {
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it) {
      if (!it->m_Active || !it->Equals(probe)) continue;
      if (IsCalling()) {
        it->m_Active = 0;
        m_RemovalPending = 1;
      } else {
        m_Handlers.erase(it);
      }
      TellObserver();
      return;
    }
  }

  // The observer told the number of connections after each change.
  DelegateHolder<unsigned int>& CountObserver() { return m_Observer; }

 private:
  // One walk in progress, innermost first.
  struct Walk {
    Walk* outer;
    bool eventDestroyed;
  };

  void ConnectHandler(const fennick::LuaObject& function, const fennick::LuaObject& self) {
    if (function.IsEmpty() || function.Type() == LUA_TNIL) return;
    auto* handler = new (std::nothrow) LuaEventHandler<Args...>(function, self);
    if (!handler) return;
    AddHandler(handler);
  }

  void DisconnectHandler(const fennick::LuaObject& function, const fennick::LuaObject& self) {
    const LuaEventHandler<Args...> probe(function, self);
    RemoveHandler(probe);
  }

  void TellObserver() {
    if (m_Observer.IsHeld()) m_Observer.Invoke(GetConnectionCount());
  }

  std::uint8_t m_RemovalPending = 0;
  boost::ptr_list<EventDelegate<Args...>> m_Handlers;
  DelegateHolder<unsigned int> m_Observer;
  Walk* m_Walks = nullptr;
};

extern template class ScriptEvent<int>;
extern template class ScriptEvent<unsigned int, int>;
