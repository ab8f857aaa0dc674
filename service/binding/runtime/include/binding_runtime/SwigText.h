// UTF-16 text of the binding and UTF-8 Lua strings.
#pragma once

#include <cstddef>

#include "binding_runtime/SwigRuntime.h"

// Text converted into a userdata that the conversion left on top of the stack; it
// stays valid while that value stays on the stack (for a wrapper: until it returns).
struct SwigWideText {
  const SwigChar* text;  // zero-terminated
  std::size_t length;    // in UTF-16 units
};

// Converts `size` bytes of UTF-8 (ill-formed sequences become U+FFFD) into UTF-16
// held by a new userdata pushed on the stack.
SwigWideText SwigPushUtf16(lua_State* L, const char* bytes, std::size_t size);
