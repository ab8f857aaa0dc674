// Text at the binding's edge: UTF-16 inside, UTF-8 in Lua strings. The conversions
// write into Lua's own memory (a string buffer or a userdata), never into blocks of
// the library that carries the run time.
#include "binding_runtime/SwigText.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AddUtf8(luaL_Buffer* buffer, char32_t c) {
  if (c < 0x80) {
    luaL_addchar(buffer, static_cast<char>(c));
  } else if (c < 0x800) {
    luaL_addchar(buffer, static_cast<char>(0xC0 | (c >> 6)));
    luaL_addchar(buffer, static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    luaL_addchar(buffer, static_cast<char>(0xE0 | (c >> 12)));
    luaL_addchar(buffer, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    luaL_addchar(buffer, static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    luaL_addchar(buffer, static_cast<char>(0xF0 | (c >> 18)));
    luaL_addchar(buffer, static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    luaL_addchar(buffer, static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    luaL_addchar(buffer, static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one code point starting at bytes[*at]; an ill-formed sequence yields
// U+FFFD and consumes its maximal ill-formed prefix (at least one byte).
char32_t NextCodePoint(const unsigned char* bytes, std::size_t size, std::size_t* at) {
  const unsigned char lead = bytes[*at];
  ++*at;
  if (lead < 0x80) return lead;
  int trailing;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < trailing; ++i) {
    if (*at >= size) return kReplacement;
    const unsigned char next = bytes[*at];
    if (next < low || next > high) return kReplacement;
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (next & 0x3F);
    ++*at;
  }
  return c;
}

}  // namespace

void SwigPushWide(lua_State* L, const SwigChar* text) {
  std::size_t length = 0;
  if (text)
    while (text[length]) ++length;
  SwigPushWide(L, text, length);
}

void SwigPushWide(lua_State* L, const SwigChar* text, std::size_t length) {
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AddUtf8(&buffer, c);
  }
  luaL_pushresult(&buffer);
}

SwigWideText SwigPushUtf16(lua_State* L, const char* bytes, std::size_t size) {
  // Never more UTF-16 units than UTF-8 bytes, plus the terminator.
  auto* units = static_cast<SwigChar*>(lua_newuserdata(L, (size + 1) * sizeof(SwigChar)));
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t at = 0, length = 0;
  while (at < size) {
    const char32_t c = NextCodePoint(in, size, &at);
    if (c >= 0x10000) {
      units[length++] = static_cast<SwigChar>(0xD800 + ((c - 0x10000) >> 10));
      units[length++] = static_cast<SwigChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units[length++] = static_cast<SwigChar>(c);
    }
  }
  units[length] = 0;
  return {units, length};
}
