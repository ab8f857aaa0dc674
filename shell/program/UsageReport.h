// The service's counted bytes, as its usage report to the host's fast heap tells them.
#pragma once

#include <cstdint>

namespace parvel {

// Runs the fast heap's usage reports and reads the service's line
// ("Name: VistorelService , Used size:%d"). False when no module reported it.
bool ReadServiceUsedSize(std::int64_t* bytes);

}  // namespace parvel
