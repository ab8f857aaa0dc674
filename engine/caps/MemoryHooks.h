// The kit's memory hooks: every block the kit takes and returns is counted in UsedSize.
#pragma once

#include <cstdint>

void* CapsMemAlloc(std::uint32_t n);
void CapsMemFree(void* block);
// Gives back the blocks the kit keeps for reuse, so that every counted byte the kit
// took is returned (the service calls it when it is shut down).
void CapsReleaseKitHeldBlocks();
