// Stream devices ("LED1:") and their requests. CreateFileW opens a registered
// device by its name; opening a name that no device has registered fails.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <memory>
#include <string_view>

#include "platform/types.h"

constexpr DWORD METHOD_BUFFERED = 0;
constexpr DWORD FILE_ANY_ACCESS = 0;

// A device request code: device type, function number, transfer method, access.
constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

// Hands one request to the device behind `device`. `overlapped` is ignored, as on
// the device. FALSE when the handle is not a device, a buffer is missing for a
// non-zero size, or the device refuses the request (its last error then stands).
BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID input, DWORD inputSize, LPVOID output,
                     DWORD outputSize, DWORD* bytesReturned, LPVOID overlapped);

// Drivers are the hosts' and the tests' business: the service only opens devices
// and sends requests. It must not register one or hold a RecordingDevice, whose
// shared ownership and recorded requests live in this library's allocator, which
// the service's own operator delete cannot release.
namespace platform {

// What a driver does with the requests sent to it; called on the caller's thread.
class Device {
 public:
  virtual ~Device() = default;
  // Returns the request's result; on FALSE the device sets the last error.
  virtual BOOL Control(DWORD controlCode, const BYTE* input, DWORD inputSize, BYTE* output,
                       DWORD outputSize, DWORD* bytesReturned) = 0;
};

// Makes `device` answer to `name` (for instance u"LED1:"; compared without regard to
// ASCII case), replacing any device of that name. Handles opened before keep the
// device they opened.
void RegisterDevice(std::u16string_view name, std::shared_ptr<Device> device);
void UnregisterDevice(std::u16string_view name);

}  // namespace platform

#pragma GCC visibility pop
