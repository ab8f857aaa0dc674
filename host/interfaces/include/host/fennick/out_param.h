// fennick::out_param: the host framework's record through which a callee writes one
// value for its caller. It holds a pointer to the caller's value.
#pragma once

template <class T>
struct out_param {
  T* value;
};
