// The random-access index: this kit has no index reader, so no JPEG has one.
#include "caps/caps_spmo.h"

// Arguments are checked before anything is written. After that *index is null whatever the path,
// so the caller never receives an index to free.
CapsResult CapsSpmoCreateFromFile(const char16_t* path, CapsSpmo** index) {
  if (!path || !index) return CERR_ILLEGAL_ARGUMENT;
  *index = nullptr;
  return CERR_ITEM_NOT_FOUND;
}

CapsResult CapsSpmoCreateFromBuffer(const CapsBuffer* buffer, CapsSpmo** index) {
  if (!buffer || !index) return CERR_ILLEGAL_ARGUMENT;
  *index = nullptr;
  return CERR_ITEM_NOT_FOUND;
}

// The create functions above hand out no index, so there is nothing to free and the argument is
// ignored.
CapsResult CapsSpmoDestroy(CapsSpmo*) { return CERR_OK; }

CapsResult CapsSessionCreateFromFileWithSpmo(const char16_t* path, int32_t, CapsSpmo*, int32_t, CapsSession** session) {
  if (!path || !session) return CERR_ILLEGAL_ARGUMENT;
  *session = nullptr;
  return CERR_ITEM_NOT_FOUND;
}

// The index argument is not looked at, and a valid call leaves *session null.
CapsResult CapsSessionCreateFromBufferWithSpmo(const CapsBuffer* buffer, int32_t, CapsSpmo*, int32_t,
                                               CapsSession** session) {
  if (!buffer || !session) return CERR_ILLEGAL_ARGUMENT;
  *session = nullptr;
  return CERR_ITEM_NOT_FOUND;
}
