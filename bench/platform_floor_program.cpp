// A program that links libplatform.so and does nothing with it: the share of
// bench/startup_bench.cpp's figures that loading the platform costs every program.
#include "platform/clock.h"

int main() { return GetTickCount() == 0 ? 0 : 0; }
