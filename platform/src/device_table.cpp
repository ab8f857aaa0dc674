/*
 * Keeps a process-wide table of named devices and routes control calls to them through handles.
 * Registration stores a device under its upper-cased name, opening looks it up and wraps it in a
 * handle object, and DeviceIoControl gets from the handle back to the device. Table and handles
 * share ownership of the device.
 */
#include "device_table.h"

#include <map>
#include <mutex>
#include <string>

#include "kernel_object.h"
#include "platform/devices.h"

namespace platform {
namespace {

// Holds its own reference, so a device that is unregistered or replaced lives on while this object
// does.
class DeviceHandle : public KernelObject {
 public:
  explicit DeviceHandle(std::shared_ptr<Device> device) : m_device(std::move(device)) {}
  Device& device() const { return *m_device; }

 private:
  std::shared_ptr<Device> m_device;
};

struct DeviceTable {
  std::mutex lock;
  std::map<std::u16string, std::shared_ptr<Device>> devices;
};

DeviceTable& Table() {
  static DeviceTable* table = new DeviceTable;  // outlives every static destructor
  return *table;
}

// Folds only the ASCII letters, so "led1:" and "LED1:" are one key while other letters must match
// exactly. Each table access has to go through it.
std::u16string Key(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& unit : key) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return key;
}

}  // namespace

bool IsDeviceName(LPCWSTR name) {
  // Rules out empty text first, because back() below needs at least one unit.
  if (!name || !*name) return false;
  std::u16string_view text(name);
  return text.back() == u':' && text.find_first_of(u"\\/") == std::u16string_view::npos;
}

HANDLE OpenDevice(LPCWSTR name) {
  std::shared_ptr<Device> device;
  if (name) {
    DeviceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.devices.find(Key(name));
    // Copies the reference under the lock, so the device stays alive even if another thread
    // unregisters it right after.
    if (it != table.devices.end()) device = it->second;
  }
  if (!device) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return RegisterHandle(std::make_shared<DeviceHandle>(std::move(device)));
}

void RegisterDevice(std::u16string_view name, std::shared_ptr<Device> device) {
  DeviceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // A name already present gets the new device; handles opened before keep the old one.
  table.devices[Key(name)] = std::move(device);
}

void UnregisterDevice(std::u16string_view name) {
  DeviceTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.devices.erase(Key(name));
}

}  // namespace platform

BOOL DeviceIoControl(HANDLE handle, DWORD controlCode, LPVOID input, DWORD inputSize, LPVOID output,
                     DWORD outputSize, DWORD* bytesReturned, LPVOID) {
  auto device = platform::LookupHandleAs<platform::DeviceHandle>(handle);
  if (!device) return FALSE;
  // A null buffer is accepted only with size 0, so a device never sees a null pointer with a
  // nonzero size.
  if ((inputSize > 0 && !input) || (outputSize > 0 && !output)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD returned = 0;
  // Runs without the table lock, so a slow device does not hold up opening or registering others.
  BOOL result = device->device().Control(controlCode, static_cast<const BYTE*>(input), inputSize,
                                         static_cast<BYTE*>(output), outputSize, &returned);
  // Stored whether or not the control call succeeded; 0 if the device left the count alone.
  if (bytesReturned) *bytesReturned = returned;
  return result;
}
