// libjpeg's errors end in a longjmp back to the kit's call into libjpeg.
// Functions that call libjpeg set the jump point with setjmp and hold no object
// with a destructor in the frames that a jump leaves.
#pragma once

#include <csetjmp>

#include "jpeg_library.h"

#include "caps/caps_types.h"

namespace caps {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first, so that cinfo->err leads back here
  std::jmp_buf jump;
  // The result the jump reports; CERR_CORRUPT_DATA unless the kit set another.
  CapsResult failure;
};

// Sets up the manager: no messages printed, errors jump, warnings (libjpeg's
// messages of level -1: corrupt data, data that ends early) only counted.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager);
// From now on a warning jumps like an error, with CERR_CORRUPT_DATA.
void FailOnJpegWarnings(JpegErrorManager* manager);

// Ends the current libjpeg call with `failure`.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, CapsResult failure);

}  // namespace caps
