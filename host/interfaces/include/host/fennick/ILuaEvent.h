// fennick::detail::ILuaEvent: the host framework's interface of an event that calls
// script functions back. The host's binding calls its operations by position, so
// their order is part of the protocol. Function and self are handles passed by
// value; an operation lets go of its copies before it returns.
#pragma once

#include "host/fennick/LuaObject.h"

namespace fennick::detail {

class ILuaEvent {
 public:
  // Connects `function`, to be called with `self` before the event's values.
  virtual void Connect(LuaObject function, LuaObject self) = 0;
  virtual void Connect(LuaObject function) = 0;
  virtual void Disconnect(LuaObject function, LuaObject self) = 0;
  virtual void Disconnect(LuaObject function) = 0;
  // The connections in force.
  virtual unsigned int GetConnectionCount() = 0;
  // True while the event calls its handlers.
  virtual bool IsCalling() = 0;

 protected:
  ~ILuaEvent() = default;
};

}  // namespace fennick::detail
