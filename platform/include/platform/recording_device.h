// A device that records every request it receives and answers with a chosen
// result: the stand-in for a driver such as the screen-off feature driver "LED1:".
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <mutex>
#include <vector>

#include "platform/devices.h"

namespace platform {

struct DeviceRequest {
  DWORD controlCode;
  std::vector<BYTE> input;
  DWORD outputSize;
};

class RecordingDevice : public Device {
 public:
  BOOL Control(DWORD controlCode, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
               DWORD* bytesReturned) override;

  // The answer to every later request (TRUE at first). A refusal sets
  // ERROR_NOT_SUPPORTED as the caller's last error.
  void SetResult(BOOL result);
  std::vector<DeviceRequest> Requests() const;

 private:
  mutable std::mutex m_lock;
  BOOL m_result = TRUE;
  std::vector<DeviceRequest> m_requests;
};

}  // namespace platform

#pragma GCC visibility pop
