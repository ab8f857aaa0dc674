// Text at the binding's edge: UTF-16 inside, UTF-8 in Lua strings, converted by the
// platform's conversions. They write into Lua's own memory (a userdata) or into the
// stack, never into blocks of the library that carries the run time.
#include "binding_runtime/SwigText.h"

#include <string_view>

#include "platform/wide.h"

void SwigPushWide(lua_State* L, const SwigChar* text) {
  std::size_t length = 0;
  if (text)
    while (text[length]) ++length;
  SwigPushWide(L, text, length);
}

void SwigPushWide(lua_State* L, const SwigChar* text, std::size_t length) {
  // Names and short texts convert on the stack; longer ones in a userdata that the
  // string replaces.
  char small[256];
  const std::size_t most = length * platform::kMaxUtf8BytesPerUtf16Unit;
  const bool fits = most <= sizeof small;
  char* bytes = fits ? small : static_cast<char*>(lua_newuserdata(L, most));
  const std::size_t size = platform::Utf16ToUtf8(std::u16string_view(text, length), bytes);
  lua_pushlstring(L, bytes, size);
  if (!fits) lua_remove(L, -2);
}

SwigWideText SwigPushUtf16(lua_State* L, const char* bytes, std::size_t size) {
  // Never more UTF-16 units than UTF-8 bytes, plus the terminator.
  auto* units = static_cast<SwigChar*>(lua_newuserdata(L, (size + 1) * sizeof(SwigChar)));
  const std::size_t length = platform::Utf8ToUtf16(std::string_view(bytes, size), units);
  units[length] = 0;
  return {units, length};
}
