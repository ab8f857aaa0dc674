// Arguments of the shell's own script functions, read as plain Lua values.
#pragma once

#include <lua.hpp>

#include <climits>
#include <string>

namespace shell {

// The string at `index`, its bytes as they stand; the empty string for any other value.
std::string StringArgument(lua_State* L, int index);

// A plain Lua number (milliseconds, a count, pixels, a line number; not a 16.16
// script integer) as an integer of type Int within [low, high]: the value truncated
// toward zero; a value past either end, an infinity or one beyond the type's range
// included, reads as that end; NaN reads as `ifNaN`. No value converts outside the
// type's range, so none is undefined.
template <class Int>
Int BoundedInteger(lua_Number value, Int low, Int high, Int ifNaN) {
  if (value != value) return ifNaN;
  // Where an end has no exact double, it rounds to the nearest one, and every double
  // strictly inside the rounded ends truncates to an integer within [low, high].
  if (value <= static_cast<lua_Number>(low)) return low;
  if (value >= static_cast<lua_Number>(high)) return high;
  return static_cast<Int>(value);
}

// A plain number as an int (a side in pixels, a count, a status): NaN reads 0, values
// past int's range its ends.
inline int PlainInt(lua_Number value) { return BoundedInteger<int>(value, INT_MIN, INT_MAX, 0); }

}  // namespace shell
