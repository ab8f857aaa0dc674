// The kit's WBMP decoder over arbitrary bytes.
#include "kit_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit_fuzz::DecodeAndRender(data, size, CAPS_FORMAT_WBMP);
  return 0;
}
