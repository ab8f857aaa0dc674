// The logged-test fixtures live in the shared test support; this path stays for the
// test folders that include it from here.
#pragma once

#include "support/logged_test.h"
