/*
 * Copies settings of kind 1 into the caller's buffer, which stays untouched on FALSE.
 */
#include <string>

#include "host/services/ShellServices.h"

namespace parvel {

ParvelStore::ParvelStore(const HostSettings* settings) : m_Settings(settings) {}

BOOL ParvelStore::GetStringSetting(int kind, LPCWSTR name, WCHAR* buffer, DWORD* capacity) {
  if (kind != 1 || !name || !buffer || !capacity) return FALSE;
  std::u16string value;
  if (!m_Settings->Read(name, &value)) return FALSE;
  // Room for the terminator is required: 4 characters need a capacity of 5.
  if (value.size() >= *capacity) return FALSE;
  value.copy(buffer, value.size());
  buffer[value.size()] = 0;
  return TRUE;
}

}  // namespace parvel
