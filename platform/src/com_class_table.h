// The in-process server classes of the platform, as the class table lists them. Each
// class is served by a shared library of its own beside libplatform.so, loaded at the
// class's first creation, which exports the class's factory under a C name.
#pragma once

#include "platform/com_classes.h"

namespace platform {

// Makes a new object of one class and answers it for `iid` (null and the error otherwise).
using ComClassFactory = HRESULT (*)(REFIID iid, void** object);

}  // namespace platform

// The factory of CLSID_GetThumbnail, exported by libvideothumbnailer.so.
extern "C" HRESULT CreateVideoThumbnailer(REFIID iid, void** object);
