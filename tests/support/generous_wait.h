// How long a test waits for something that is sure to come: a bound that only a
// broken behaviour reaches, never a time asserted.
#pragma once

#include "platform/types.h"

inline constexpr DWORD kGenerousMs = 20000;
