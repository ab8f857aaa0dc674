// CapsFormatFromFileName: the format code of a file name's extension; CapsCheckSignature:
// whether a file's first bytes can begin a file of a format.
#include <cstddef>
#include <cstring>

#include "caps/caps_session.h"

namespace {

struct ExtensionFormat {
  const char* extension;  // lower case, without the dot
  int32_t format;
};

constexpr ExtensionFormat kExtensions[] = {
    {"jpg", CAPS_FORMAT_JPEG}, {"jpeg", CAPS_FORMAT_JPEG}, {"jpe", CAPS_FORMAT_JPEG},
    {"jfif", CAPS_FORMAT_JPEG}, {"png", CAPS_FORMAT_PNG},   {"gif", CAPS_FORMAT_GIF},
    {"bmp", CAPS_FORMAT_BMP},   {"dib", CAPS_FORMAT_BMP},   {"wbmp", CAPS_FORMAT_WBMP},
    {"tif", CAPS_FORMAT_TIFF},
};

struct Signature {
  int32_t format;
  const char* bytes;
  std::size_t length;
};

// The length is stored because the TIFF entries contain a zero byte, where a string length would
// stop short. A format may have several entries, and BMP and WBMP have none.
constexpr Signature kSignatures[] = {
    {CAPS_FORMAT_JPEG, "\xFF\xD8\xFF", 3},   {CAPS_FORMAT_PNG, "\x89PNG\r\n\x1A\n", 8},
    {CAPS_FORMAT_GIF, "GIF87a", 6},           {CAPS_FORMAT_GIF, "GIF89a", 6},
    {CAPS_FORMAT_TIFF, "II*\0", 4},           {CAPS_FORMAT_TIFF, "MM\0*", 4},
};

char16_t LowerAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; }

// Only the text is folded, so the table must stay lower case. Both strings must end together: "jp"
// and "jpgx" both fail against "jpg".
bool EqualsIgnoringCase(const char16_t* text, std::size_t length, const char* lowerAscii) {
  std::size_t i = 0;
  for (; i < length && lowerAscii[i]; ++i) {
    if (LowerAscii(text[i]) != static_cast<char16_t>(lowerAscii[i])) return false;
  }
  return i == length && lowerAscii[i] == '\0';
}

}  // namespace

CapsResult CapsFormatFromFileName(const char16_t* path, int32_t* format) {
  if (!path || !format) return CERR_ILLEGAL_ARGUMENT;
  *format = 0;
  const char16_t* extension = nullptr;
  const char16_t* end = path;
  // A separator discards the dots seen before it, so "a.b/c" has no extension, while "x.tar.JPG"
  // yields "JPG". A trailing dot leaves an empty extension, which matches no entry.
  for (; *end; ++end) {
    if (*end == u'.') extension = end + 1;
    if (*end == u'\\' || *end == u'/') extension = nullptr;
  }
  if (!extension) return CERR_UNSUPPORTED_IMAGE;
  for (const auto& entry : kExtensions) {
    if (EqualsIgnoringCase(extension, static_cast<std::size_t>(end - extension), entry.extension)) {
      *format = entry.format;
      return CERR_OK;
    }
  }
  return CERR_UNSUPPORTED_IMAGE;
}

CapsResult CapsCheckSignature(const CapsBuffer* head, int32_t format) {
  // Null data is accepted with size 0. The range test relies on the format codes being contiguous.
  if (!head || (!head->data && head->size) || format < CAPS_FORMAT_JPEG || format > CAPS_FORMAT_TIFF)
    return CERR_ILLEGAL_ARGUMENT;
  bool hasSignature = false;
  for (const Signature& signature : kSignatures) {
    if (signature.format != format) continue;
    hasSignature = true;
    // The size test comes first, so memcmp stays within a short head.
    if (head->size >= signature.length && std::memcmp(head->data, signature.bytes, signature.length) == 0)
      return CERR_OK;
  }
  // A format without a table entry cannot be refuted by its first bytes and passes.
  return hasSignature ? CERR_UNSUPPORTED_IMAGE : CERR_OK;
}
