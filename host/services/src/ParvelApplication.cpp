/*
 * Reads the orientation anew at each call: 1 for exactly "landscape" or "1", otherwise 0.
 */
#include <string>

#include "host/services/ShellServices.h"

namespace parvel {

ParvelApplication::ParvelApplication(const HostSettings* settings) : m_Settings(settings) {}

int ParvelApplication::GetOrientation() {
  std::u16string value;
  if (!m_Settings->Read(u"Orientation", &value)) return 0;
  return value == u"landscape" || value == u"1" ? 1 : 0;
}

}  // namespace parvel
