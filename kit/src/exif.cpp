// Exif data through libexif, its memory from the kit's hooks: the orientation of
// IFD 0 and the JPEG thumbnail of IFD 1.
#include <libexif/exif-data.h>

#include <cstring>
#include <utility>

#include "caps/caps_exif.h"
#include "caps/caps_memory.h"
#include "device_file.h"
#include "exif_segment.h"
#include "kit_memory.h"

// Holds one reference to the libexif data, given up by the destructor when CapsExifClose deletes
// the object.
struct CapsExif {
  ExifData* data = nullptr;
  ~CapsExif() {
    if (data) exif_data_unref(data);
  }
};

namespace caps {
namespace {

void* ExifAllocate(ExifLong size) { return KitAllocate(size, true); }

// Follows the rules of realloc: a null block is a plain allocation, size 0 frees, and a failed
// allocation leaves the old block valid. The block is always moved, never resized in place.
void* ExifReallocate(void* block, ExifLong size) {
  if (!block) return ExifAllocate(size);
  if (size == 0) {
    KitFree(block);
    return nullptr;
  }
  void* grown = KitAllocate(size, true);
  if (!grown) return nullptr;
  // Copies the smaller of the two sizes: 100 bytes when growing from 100 to 200, 40 when shrinking
  // from 100 to 40.
  std::size_t kept = KitBlockSize(block) < size ? KitBlockSize(block) : size;
  std::memcpy(grown, block, kept);
  KitFree(block);
  return grown;
}

void ExifFree(void* block) { KitFree(block); }

CapsResult OpenExif(const ByteSource& source, CapsExif** exif) {
  // Declared before payload so that it is destroyed after the array that draws on it.
  MemoryBudget budget;
  BudgetArray<std::uint8_t> payload;
  CapsResult result = ReadExifSegment(source, budget, &payload);
  if (result != CERR_OK) return result;
  ExifMem* memory = exif_mem_new(ExifAllocate, ExifReallocate, ExifFree);
  if (!memory) return CERR_MEMORY_ALLOCATION_FAILED;
  ExifData* data = exif_data_new_mem(memory);
  // The data object keeps its own reference to the allocator, so this one is dropped at once,
  // whether or not the creation worked.
  exif_mem_unref(memory);
  if (!data) return CERR_MEMORY_ALLOCATION_FAILED;
  // Read the block as it is: no tags added or corrected.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  // Loading reports no result, so a damaged block still opens, with whatever entries libexif could
  // read. libexif copies what it keeps, so payload may end with this function.
  exif_data_load_data(data, payload.data(), static_cast<unsigned int>(payload.size()));
  *exif = KitNew<CapsExif>();
  // Until a CapsExif takes it over, the reference to data has to be released by hand.
  if (!*exif) {
    exif_data_unref(data);
    return CERR_MEMORY_ALLOCATION_FAILED;
  }
  (*exif)->data = data;
  return CERR_OK;
}

}  // namespace
}  // namespace caps

CapsResult CapsExifOpenFromFile(const char16_t* path, CapsExif** exif) {
  if (!exif) return CERR_ILLEGAL_ARGUMENT;
  *exif = nullptr;
  caps::ByteSource source;
  CapsResult result = caps::OpenDeviceFile(path, &source);
  return result == CERR_OK ? caps::OpenExif(source, exif) : result;
}

CapsResult CapsExifOpenFromBuffer(const CapsBuffer* buffer, CapsExif** exif) {
  if (!exif) return CERR_ILLEGAL_ARGUMENT;
  *exif = nullptr;
  // Null data is accepted with size 0; the search then ends in CERR_ITEM_NOT_FOUND.
  if (!buffer || (!buffer->data && buffer->size)) return CERR_ILLEGAL_ARGUMENT;
  return caps::OpenExif(caps::ByteSource::FromMemory(buffer->data, buffer->size), exif);
}

CapsResult CapsExifGetOrientation(const CapsExif* exif, int32_t* orientation) {
  if (!exif || !orientation) return CERR_ILLEGAL_ARGUMENT;
  *orientation = 1;
  ExifEntry* entry = exif_content_get_entry(exif->data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  // The entry must be a SHORT with at least two bytes before it is read. If it is missing or has
  // another form, the result stays 1 and the call still succeeds. The byte order comes from the
  // block: 00 06 is 6 in big-endian data.
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
    *orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif->data));
  }
  return CERR_OK;
}

CapsResult CapsExifClose(CapsExif* exif) {
  caps::KitDelete(exif);
  return CERR_OK;
}

CapsResult CapsExifLoadThumbnailFromFile(const char16_t* path, CapsBuffer** thumbnail) {
  if (!thumbnail) return CERR_ILLEGAL_ARGUMENT;
  *thumbnail = nullptr;
  CapsExif* exif = nullptr;
  CapsResult result = CapsExifOpenFromFile(path, &exif);
  if (result != CERR_OK) return result;
  const ExifData* data = exif->data;
  // Here the inner data and size are the thumbnail's bytes, absent when the block has none.
  if (!data->data || data->size == 0) {
    CapsExifClose(exif);
    return CERR_ITEM_NOT_FOUND;
  }
  result = CapsBufferCreate(data->size, thumbnail);
  // The thumbnail belongs to exif, so it is copied before the close frees it.
  if (result == CERR_OK) std::memcpy((*thumbnail)->data, data->data, data->size);
  CapsExifClose(exif);
  return result;
}
