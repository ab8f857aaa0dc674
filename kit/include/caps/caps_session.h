// Sessions: one source image with its rotation and crop, rendered into RGB565
// pixel blocks or encoded as JPEG.
#pragma once

#include "caps/caps_types.h"

// The format code of a file name's extension, any case: 1 ".jpg" ".jpeg" ".jpe"
// ".jfif", 2 ".png", 3 ".gif", 4 ".bmp" ".dib", 5 ".wbmp", 6 ".tif"; any other
// name gives CERR_UNSUPPORTED_IMAGE.
CAPS_EXTERN_C CAPS_API CapsResult CapsFormatFromFileName(const char16_t* path, int32_t* format);

// Whether `head`, the first bytes of a file, can begin a file of the format: CERR_OK,
// or CERR_UNSUPPORTED_IMAGE when they lack the format's signature (JPEG FF D8 FF,
// PNG's eight bytes, "GIF87a" or "GIF89a", TIFF "II*\0" or "MM\0*"). BMP and WBMP
// files carry none that every file has; for them any start is CERR_OK, and a
// session tells. CERR_ILLEGAL_ARGUMENT for a null buffer or an unknown format.
CAPS_EXTERN_C CAPS_API CapsResult CapsCheckSignature(const CapsBuffer* head, int32_t format);

// A session on an image file. The file is opened and its header read now; a file
// without a byte gives CERR_EMPTY_FILE.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionCreateFromFile(const char16_t* path, int32_t format,
                                                            CapsSession** session);
// A session on an encoded image in memory; the bytes must outlive the session and
// its tasks.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionCreateFromBuffer(const CapsBuffer* buffer, int32_t format,
                                                              CapsSession** session);
// A session on raw pixels, colour mode 32 (RGB565) or 8 (24-bit); the pixels must
// outlive the session and its tasks.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionCreateFromRawImage(const CapsRawImage* image,
                                                                CapsSession** session);
// Frees the session; tasks made from it stay valid. Null does nothing.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionDestroy(CapsSession* session);

// The source image's own size, before rotation and crop.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionGetSourceSize(const CapsSession* session, int32_t* width,
                                                           int32_t* height);

// Decoder options, for the renders started after they are set; a later set
// replaces an earlier one.
enum {
  // The defaults: damage that the decoder can get past is concealed; a picture
  // whose data breaks off after its first rows is shown with the rest in the
  // background.
  CAPS_DECODER_DEFAULT = 0,
  // Damaged data fails the render with CERR_CORRUPT_DATA: a JPEG that libjpeg warns
  // about (corrupt data, data that ends early, extraneous bytes before a marker),
  // and a picture of any format whose data breaks off after its first rows. For a
  // source that must be exact, such as a picture kept by its user.
  CAPS_DECODER_FAIL_ON_DAMAGE = 1,
};
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionSetDecoderOption(CapsSession* session, int32_t option);
// Render mode: 0, the defaults, is the only value.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionSetRenderMode(CapsSession* session, int32_t mode);

// Rotation by quarter turns clockwise (CAPS_ROTATE_*), set between Begin and End,
// before any crop. A later set replaces an earlier one.
CAPS_EXTERN_C CAPS_API CapsResult CapsRotationBegin(CapsSession* session);
CAPS_EXTERN_C CAPS_API CapsResult CapsRotationSet(CapsSession* session, int32_t rotation);
CAPS_EXTERN_C CAPS_API CapsResult CapsRotationEnd(CapsSession* session);

// Crops the picture as it stands (rotated, and cropped by earlier crops) to the
// rectangle; sides CAPS_MIN_CROP_SIDE..CAPS_MAX_CROP_SIDE, inside the picture.
CAPS_EXTERN_C CAPS_API CapsResult CapsCropAdd(CapsSession* session, int32_t x, int32_t y, int32_t width,
                                              int32_t height);

// Renders the picture scaled to fill the whole target (colour mode 33, sides
// 1..16383, any stride of at least 2 × width bytes). `fit` must be 1. With a null
// `task` the picture is rendered before the call returns; otherwise *task receives
// a task to step with CapsTaskStep.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionRenderToRawImage(CapsSession* session, const CapsRawImage* target,
                                                              int32_t fit, CapsTask** task);

// Encodes the picture, rendered at width × height, into `buffer` (from
// CapsBufferCreate; it grows, and its size becomes the byte count written).
// `flags` must be 0, `format` 1 (JPEG) and `preset` 1: quality 90, 4:2:0 chroma.
// With a null `task` the encoding is done before the call returns.
CAPS_EXTERN_C CAPS_API CapsResult CapsSessionEncodeToBuffer(CapsSession* session, CapsBuffer* buffer,
                                                            int32_t flags, int32_t width, int32_t height,
                                                            int32_t format, int32_t preset, CapsTask** task);

// One bounded piece of a task's work: CERR_OK while work remains,
// CRES_TASK_COMPLETE when done (and on every later step), or the failure (also on
// every later step).
CAPS_EXTERN_C CAPS_API CapsResult CapsTaskStep(CapsTask* task);
// Frees the task, finished or not; null does nothing.
CAPS_EXTERN_C CAPS_API CapsResult CapsTaskDestroy(CapsTask* task);
