// BSTR strings: UTF-16 text with its byte length stored in the 32-bit word before the
// first unit and a terminator after the last.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstddef>

#include "platform/types.h"

using OLECHAR = WCHAR;
using BSTR = OLECHAR*;

// A new BSTR holding a copy of `text` up to its terminator; null for a null text or
// when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` units copied from `text`, or left zero when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR made by SysAllocString or SysAllocStringLen; null does nothing.
void SysFreeString(BSTR text);
// The number of units of a BSTR, without the terminator; 0 for null.
UINT SysStringLen(BSTR text);

namespace platform::testing {

// The number of BSTRs allocated and not yet freed in this process.
std::size_t LiveBstrCount();

}  // namespace platform::testing

#pragma GCC visibility pop
