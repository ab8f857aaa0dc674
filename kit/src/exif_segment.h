// Finds the Exif block of a JPEG: the payload of its APP1 "Exif" segment.
#pragma once

#include "byte_source.h"
#include "caps/caps_types.h"
#include "memory_budget.h"

namespace caps {

// The payload (from "Exif\0\0" on) in `payload`; CERR_ITEM_NOT_FOUND when the data
// is no JPEG or has no Exif segment before its first scan.
CapsResult ReadExifSegment(const ByteSource& source, MemoryBudget& budget, BudgetArray<std::uint8_t>* payload);

}  // namespace caps
