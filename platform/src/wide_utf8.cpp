// UTF-16 <-> UTF-8 conversion for the Linux edges (names on disk, stderr, Lua). One
// encoder and one decoder, each handing its output unit by unit to `put`, serve both
// the caller's buffers and the standard strings.
#include "platform/wide.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

template <class Put>
void PutUtf8(char32_t code, Put& put) {
  if (code < 0x80) {
    put(static_cast<char>(code));
  } else if (code < 0x800) {
    put(static_cast<char>(0xC0 | (code >> 6)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    put(static_cast<char>(0xE0 | (code >> 12)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (code >> 18)));
    put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

template <class Put>
void PutUtf16(char32_t code, Put& put) {
  if (code < 0x10000) {
    put(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    put(static_cast<char16_t>(0xD800 | (code >> 10)));
    put(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
  }
}

struct LeadByte {
  int length;           // bytes of the whole sequence; 0 for a byte that cannot lead
  unsigned char low;    // range of the second byte, narrower than 80..BF where it
  unsigned char high;   // excludes overlong forms, surrogates and code points past U+10FFFF
};

LeadByte ClassifyLead(unsigned char byte) {
  // C0 and C1 could only start overlong forms, so they fall through to length 0, as do
  // continuation bytes and F5 to FF. The ED test must stay ahead of the E1 to EF range, which
  // would otherwise let surrogates in.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

template <class Put>
void EncodeUtf8(std::u16string_view text, Put put) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacement;
    }
    PutUtf8(unit, put);
  }
}

template <class Put>
void DecodeUtf8(std::string_view text, Put put) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      put(static_cast<char16_t>(lead));
      ++i;
      continue;
    }
    const LeadByte kind = ClassifyLead(lead);
    if (kind.length == 0) {
      put(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    char32_t code = lead & (0x7F >> kind.length);
    unsigned char low = kind.low;
    unsigned char high = kind.high;
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 1; k < kind.length; ++k, ++next) {
      const auto byte = next < text.size() ? static_cast<unsigned char>(text[next]) : 0;
      if (next >= text.size() || byte < low || byte > high) {
        complete = false;  // the bytes taken so far form one ill-formed subsequence
        break;
      }
      code = (code << 6) | (byte & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    PutUtf16(complete ? code : kReplacement, put);
    i = next;
  }
}

}  // namespace

std::size_t Utf16ToUtf8(std::u16string_view text, char* out) {
  std::size_t written = 0;
  EncodeUtf8(text, [&](char byte) { out[written++] = byte; });
  return written;
}

std::size_t Utf8ToUtf16(std::string_view text, char16_t* out) {
  std::size_t written = 0;
  DecodeUtf8(text, [&](char16_t unit) { out[written++] = unit; });
  return written;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf8(text, [&](char byte) { out.push_back(byte); });
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeUtf8(text, [&](char16_t unit) { out.push_back(unit); });
  return out;
}

}  // namespace platform
