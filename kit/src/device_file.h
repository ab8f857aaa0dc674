// Opening the image files that the kit is given by device path.
#pragma once

#include "byte_source.h"
#include "caps/caps_types.h"

namespace caps {

// Resolves the device path below the platform's root and opens the regular file
// there for reading. CERR_FILE_NOT_FOUND when it does not resolve or exist,
// CERR_IO_ERROR when it cannot be opened.
CapsResult OpenDeviceFile(const char16_t* devicePath, ByteSource* source);

}  // namespace caps
