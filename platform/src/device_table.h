// Opening a device by name, for CreateFileW.
#pragma once

#include "platform/types.h"

namespace platform {

// A device name: ends in ':' and holds no path separator ("LED1:").
bool IsDeviceName(LPCWSTR name);
// A handle to the device registered under `name`, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when none is.
HANDLE OpenDevice(LPCWSTR name);

}  // namespace platform
