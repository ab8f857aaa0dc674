// The result names, and what each means for a person. Each name is its own array, so
// that results compare by address.
#include <iterator>

#include "caps/caps_types.h"

// The text in these arrays plays no part in comparisons: a copy of "CERR_OK" held elsewhere is a
// different result, so code must pass these pointers on unchanged.
const char CERR_OK[] = "CERR_OK";
const char CRES_TASK_COMPLETE[] = "CRES_TASK_COMPLETE";
const char CERR_ITEM_NOT_FOUND[] = "CERR_ITEM_NOT_FOUND";
const char CERR_UNSUPPORTED_IMAGE[] = "CERR_UNSUPPORTED_IMAGE";
const char CERR_ILLEGAL_ARGUMENT[] = "CERR_ILLEGAL_ARGUMENT";
const char CERR_ILLEGAL_CALL[] = "CERR_ILLEGAL_CALL";
const char CERR_MEMORY_ALLOCATION_FAILED[] = "CERR_MEMORY_ALLOCATION_FAILED";
const char CERR_MEMORY_LIMIT_EXCEEDED[] = "CERR_MEMORY_LIMIT_EXCEEDED";
const char CERR_IMAGE_TOO_LARGE[] = "CERR_IMAGE_TOO_LARGE";
const char CERR_CORRUPT_DATA[] = "CERR_CORRUPT_DATA";
const char CERR_FILE_NOT_FOUND[] = "CERR_FILE_NOT_FOUND";
const char CERR_IO_ERROR[] = "CERR_IO_ERROR";
const char CERR_EMPTY_FILE[] = "CERR_EMPTY_FILE";

namespace {

struct Description {
  CapsResult result;
  const char* text;
};

// The order of the entries has no meaning, since the lookup goes by pointer. A result added above
// needs an entry here too, or it gets the fallback text.
constexpr Description kDescriptions[] = {
    {CERR_OK, "no failure"},
    {CRES_TASK_COMPLETE, "done"},
    {CERR_ITEM_NOT_FOUND, "no such part in the file"},
    {CERR_UNSUPPORTED_IMAGE, "not a picture the album reads"},
    {CERR_ILLEGAL_ARGUMENT, "a value out of range"},
    {CERR_ILLEGAL_CALL, "an operation out of order"},
    {CERR_MEMORY_ALLOCATION_FAILED, "out of memory"},
    {CERR_MEMORY_LIMIT_EXCEEDED, "too large for the memory limit"},
    {CERR_IMAGE_TOO_LARGE, "too large"},
    {CERR_CORRUPT_DATA, "damaged data"},
    {CERR_FILE_NOT_FOUND, "file not found"},
    {CERR_IO_ERROR, "read error"},
    {CERR_EMPTY_FILE, "empty file"},
};

}  // namespace

const char* CapsResultDescription(CapsResult result) {
  // Compares pointers, not characters, so a null or foreign pointer is never read through and
  // simply matches no entry.
  for (const Description& entry : kDescriptions)
    if (entry.result == result) return entry.text;
  // Like the texts in the table, this is a string literal: it stays valid for the whole run and
  // the caller must not free it.
  return "not a result of the kit";
}
