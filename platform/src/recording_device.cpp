/*
 * Answers control requests with a preset result and records each one for later inspection.
 * Control, SetResult and Requests share one lock, so a request is stored and answered as one step.
 */
#include "platform/recording_device.h"

#include "platform/handles.h"

namespace platform {

BOOL RecordingDevice::Control(DWORD controlCode, const BYTE* input, DWORD inputSize, BYTE*, DWORD outputSize,
                              DWORD* bytesReturned) {
  std::lock_guard<std::mutex> guard(m_lock);
  // The input bytes are copied, so the record does not depend on the caller's buffer.
  m_requests.push_back(DeviceRequest{controlCode, std::vector<BYTE>(input, input + inputSize), outputSize});
  *bytesReturned = 0;
  if (!m_result) SetLastError(ERROR_NOT_SUPPORTED);
  return m_result;
}

void RecordingDevice::SetResult(BOOL result) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_result = result;
}

std::vector<DeviceRequest> RecordingDevice::Requests() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_requests;
}

}  // namespace platform
