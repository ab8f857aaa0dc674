// The write faults set through platform::testing::FailWritesTo.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace platform {

// The most bytes a single write to `linuxPath` may write, when a fault is set.
std::optional<DWORD> WriteFaultLimit(const std::string& linuxPath);

}  // namespace platform
