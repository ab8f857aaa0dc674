// Random-access index of a JPEG (an APP4 "SCALADO" segment). This kit has no index
// reader: the index is never found, and the operations that open one answer
// CERR_ITEM_NOT_FOUND.
#pragma once

#include "caps/caps_types.h"

CAPS_EXTERN_C CAPS_API CapsResult CapsSpmoCreateFromFile(const char16_t* path, CapsSpmo** index);
CAPS_EXTERN_C CAPS_API CapsResult CapsSpmoCreateFromBuffer(const CapsBuffer* buffer, CapsSpmo** index);
CAPS_EXTERN_C CAPS_API CapsResult CapsSpmoDestroy(CapsSpmo* index);

CAPS_EXTERN_C CAPS_API CapsResult CapsSessionCreateFromFileWithSpmo(const char16_t* path, int32_t format,
                                                                    CapsSpmo* index, int32_t useIndex,
                                                                    CapsSession** session);
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionCreateFromBufferWithSpmo(const CapsBuffer* buffer, int32_t format,
                                                                      CapsSpmo* index, int32_t useIndex,
                                                                      CapsSession** session);
