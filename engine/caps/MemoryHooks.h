// The kit's memory hooks: every block the kit takes and returns is counted in UsedSize.
#pragma once

#include <cstdint>

void* CapsMemAlloc(std::uint32_t n);
void CapsMemFree(void* block);
