// The in-process server classes built into the platform, as the class table lists them.
#pragma once

#include "platform/com_classes.h"

namespace platform {

// Makes a new object of one class and answers it for `iid` (null and the error otherwise).
using ComClassFactory = HRESULT (*)(REFIID iid, void** object);

// The factory of CLSID_GetThumbnail (video_thumbnailer.cpp).
HRESULT CreateVideoThumbnailer(REFIID iid, void** object);

}  // namespace platform
