/*
 * Finds a kit result by linear search in a fixed table and returns its index, such as 2 for
 * CERR_ITEM_NOT_FOUND, so reordering the table would change the logged numbers.
 */
#include "engine/caps/ErrorLocation.h"

#include <iterator>

int CapsResultNumber(CapsResult result) {
  static const CapsResult kResults[] = {
      CERR_OK,           CRES_TASK_COMPLETE,        CERR_ITEM_NOT_FOUND,        CERR_UNSUPPORTED_IMAGE,
      CERR_ILLEGAL_ARGUMENT, CERR_ILLEGAL_CALL,     CERR_MEMORY_ALLOCATION_FAILED, CERR_MEMORY_LIMIT_EXCEEDED,
      CERR_IMAGE_TOO_LARGE, CERR_CORRUPT_DATA,      CERR_FILE_NOT_FOUND,        CERR_IO_ERROR,
  };
  for (std::size_t i = 0; i < std::size(kResults); ++i) {
    if (kResults[i] == result) return static_cast<int>(i);
  }
  return -1;
}
