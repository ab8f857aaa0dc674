/*
 * Turns libjpeg's error callbacks into a longjmp that makes setjmp return 1, with the result left
 * in the manager's failure field.
 */
#include "jpeg_error.h"

namespace caps {
namespace {

[[noreturn]] void ExitWithJump(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

void FailOnWarning(j_common_ptr cinfo, int level) {
  if (level < 0) FailJpeg(cinfo, CERR_CORRUPT_DATA);  // trace messages stay unprinted
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager) {
  // Fills in every handler, so the kit's own must be set after it.
  jpeg_std_error(&manager->pub);
  manager->pub.error_exit = ExitWithJump;
  manager->pub.output_message = IgnoreMessage;
  manager->failure = CERR_CORRUPT_DATA;
  return &manager->pub;
}

// Call after InitJpegErrorManager, which would put libjpeg's counting handler back.
void FailOnJpegWarnings(JpegErrorManager* manager) { manager->pub.emit_message = FailOnWarning; }

void FailJpeg(j_common_ptr cinfo, CapsResult failure) {
  reinterpret_cast<JpegErrorManager*>(cinfo->err)->failure = failure;
  ExitWithJump(cinfo);
}

}  // namespace caps
