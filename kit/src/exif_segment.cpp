/*
 * Finds the Exif block of a JPEG by walking its marker segments from the start of the image. A
 * ByteReader moves from marker to marker, skipping each body by its length, while a positioned
 * read on the source peeks at APP1 bodies without moving it. The first match is copied into
 * payload, signature included.
 */
#include "exif_segment.h"

#include <cstring>

namespace caps {
namespace {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// The Exif segment comes first or nearly so; the search gives up after this many.
constexpr int kMaxSegments = 64;

// These markers carry no length field, so the walk must go straight to the next marker.
bool IsStandalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

CapsResult ReadExifSegment(const ByteSource& source, MemoryBudget& budget, BudgetArray<std::uint8_t>* payload) {
  ByteReader reader(source);
  std::uint8_t start[2];
  if (!reader.ReadAll(start, 2) || start[0] != kMarkerStart || start[1] != kStartOfImage) return CERR_ITEM_NOT_FOUND;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    std::uint8_t marker = 0;
    if (!reader.ReadByte(&marker) || marker != kMarkerStart) return CERR_ITEM_NOT_FOUND;
    // A marker may be preceded by extra 0xFF fill bytes: FF FF E1 is read as marker E1.
    while (marker == kMarkerStart) {
      if (!reader.ReadByte(&marker)) return CERR_ITEM_NOT_FOUND;
    }
    // Entropy-coded data follows a start of scan, so there are no more header segments to walk.
    if (marker == kStartOfScan || marker == kEndOfImage) return CERR_ITEM_NOT_FOUND;
    if (IsStandalone(marker)) continue;
    std::uint8_t lengthBytes[2];
    if (!reader.ReadAll(lengthBytes, 2)) return CERR_ITEM_NOT_FOUND;
    std::uint32_t length = static_cast<std::uint32_t>(lengthBytes[0] << 8 | lengthBytes[1]);
    // The length counts its own two bytes: 00 10 means a body of 14. Less than 2 would make the
    // subtraction below wrap around.
    if (length < 2) return CERR_ITEM_NOT_FOUND;
    std::uint32_t bodyBytes = length - 2;
    if (marker == kApp1 && bodyBytes >= sizeof kExifHeader) {
      std::uint8_t header[sizeof kExifHeader];
      if (source.ReadAt(reader.Position(), header, sizeof header) == sizeof header &&
          std::memcmp(header, kExifHeader, sizeof header) == 0) {
        CapsResult result = payload->Allocate(budget, bodyBytes);
        if (result != CERR_OK) return result;
        // Once the signature has matched, a body that ends early is corrupt data rather than a
        // missing item.
        return reader.ReadAll(payload->data(), bodyBytes) ? CERR_OK : CERR_CORRUPT_DATA;
      }
    }
    // The skip may pass the end of the data; the next ReadByte then fails and ends the search.
    reader.Skip(bodyBytes);
  }
  return CERR_ITEM_NOT_FOUND;
}

}  // namespace caps
