// The test images, Exif blocks included, live in the shared test support; this path
// and these names stay for the tests that include them from here.
#pragma once

#include "support/test_images.h"

namespace kit_test {

using namespace test_images;

}  // namespace kit_test
