// A fixture for the tests of the counted heap: the bytes it counts as used, and the
// injected allocation failure cleared after every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/CountedAllocation.h"
#include "host/fast_heap.h"

class CountedHeapTest : public ::testing::Test {
 protected:
  void TearDown() override { host::testing::FailNthAllocation(0); }
  static std::uint32_t Used() { return UsedSize.load(); }
};
