// The result names. Each is its own array, so that results compare by address.
#include "caps/caps_types.h"

// In C++ a const array at namespace scope is local to its file unless an earlier declaration makes
// it extern, so the include has to stay above these definitions.
const char CERR_OK[] = "CERR_OK";
// Not a failure, although it differs from CERR_OK: Renderer::Step returns it for a finished
// picture.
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
