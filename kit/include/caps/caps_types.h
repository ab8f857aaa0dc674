// The imaging kit's shared types: result names, buffers, raw images, handles.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define CAPS_API __attribute__((visibility("default")))
#else
#define CAPS_API
#endif

#ifdef __cplusplus
#define CAPS_EXTERN_C extern "C"
#define CAPS_EXTERN_DATA extern "C"
#else
#define CAPS_EXTERN_C
#define CAPS_EXTERN_DATA extern
#endif

// A result name. Compare with the constants below by identity (==).
typedef const char* CapsResult;

CAPS_EXTERN_DATA CAPS_API const char CERR_OK[];
CAPS_EXTERN_DATA CAPS_API const char CRES_TASK_COMPLETE[];
// No such item: no Exif block or thumbnail, no random-access index.
CAPS_EXTERN_DATA CAPS_API const char CERR_ITEM_NOT_FOUND[];
// A file name of a kind the kit does not decode, or a variant of a format it does
// not support (a compressed BMP, a WBMP of another type, an unknown JPEG colour space).
CAPS_EXTERN_DATA CAPS_API const char CERR_UNSUPPORTED_IMAGE[];
// A null pointer, a size or a value outside its range.
CAPS_EXTERN_DATA CAPS_API const char CERR_ILLEGAL_ARGUMENT[];
// An operation in the wrong order (a rotation after a crop, a rotation set outside
// CapsRotationBegin and CapsRotationEnd).
CAPS_EXTERN_DATA CAPS_API const char CERR_ILLEGAL_CALL[];
// The memory hook returned null.
CAPS_EXTERN_DATA CAPS_API const char CERR_MEMORY_ALLOCATION_FAILED[];
// A render or an encode would take more than CAPS_MAX_DECODE_MEMORY bytes.
CAPS_EXTERN_DATA CAPS_API const char CERR_MEMORY_LIMIT_EXCEEDED[];
// The image's size exceeds CAPS_MAX_SOURCE_SIDE or CAPS_MAX_SOURCE_PIXELS, or
// decoding it would take more work than its data can account for.
CAPS_EXTERN_DATA CAPS_API const char CERR_IMAGE_TOO_LARGE[];
// Data that is not a valid image of its format, or damaged before any pixel.
CAPS_EXTERN_DATA CAPS_API const char CERR_CORRUPT_DATA[];
// The file does not exist, or its path does not resolve.
CAPS_EXTERN_DATA CAPS_API const char CERR_FILE_NOT_FOUND[];
// The file exists but cannot be opened or read.
CAPS_EXTERN_DATA CAPS_API const char CERR_IO_ERROR[];
// The file holds no byte.
CAPS_EXTERN_DATA CAPS_API const char CERR_EMPTY_FILE[];

// What a result means for a person looking at a picture ("damaged data", "file not
// found"); a text of its own for a name that is not the kit's.
CAPS_EXTERN_C CAPS_API const char* CapsResultDescription(CapsResult result);

#define CAPS_MAX_SOURCE_SIDE 65535u
#define CAPS_MAX_SOURCE_PIXELS (128u * 1024u * 1024u)
#define CAPS_MAX_DECODE_MEMORY (256u * 1024u * 1024u)
#define CAPS_MAX_JPEG_SCANS 500
// Scans times pixels of a multi-scan JPEG: far beyond any photograph's, and a few
// hundred milliseconds of work on scans that hold almost nothing.
#define CAPS_MAX_JPEG_SCAN_PIXELS (2048ull * 1024u * 1024u)
// What a render may inflate of a PNG's image data: CAPS_MAX_PNG_INFLATE_RATIO times
// the file's bytes, and at least CAPS_PNG_INFLATE_FLOOR (under a second of work).
// Photographs inflate to a few times their size; only near-uniform pictures of
// tens of megapixels come close to the ratio.
#define CAPS_MAX_PNG_INFLATE_RATIO 128u
#define CAPS_PNG_INFLATE_FLOOR (128ull * 1024u * 1024u)

// Sides of render and encode targets and of raw-image sources.
#define CAPS_MIN_TARGET_SIDE 1
#define CAPS_MAX_TARGET_SIDE 16383
// Sides of a crop.
#define CAPS_MIN_CROP_SIDE 10
#define CAPS_MAX_CROP_SIDE 16383

// Format codes, as CapsFormatFromFileName gives them.
enum {
  CAPS_FORMAT_JPEG = 1,
  CAPS_FORMAT_PNG = 2,
  CAPS_FORMAT_GIF = 3,
  CAPS_FORMAT_BMP = 4,
  CAPS_FORMAT_WBMP = 5,
  CAPS_FORMAT_TIFF = 6,
};

// Colour modes of a CapsRawImage.
enum {
  // Input: 24 bits a pixel, the bytes blue, green, red; rows top first.
  CAPS_COLOUR_BGR888 = 8,
  // Input: 16-bit little-endian RGB565 words (red in bits 11-15); rows top first.
  CAPS_COLOUR_RGB565_INPUT = 32,
  // Output of a render: the same layout.
  CAPS_COLOUR_RGB565 = 33,
};

// Rotation codes of CapsRotationSet: quarter turns clockwise.
enum {
  CAPS_ROTATE_270 = 0,
  CAPS_ROTATE_90 = 1,
  CAPS_ROTATE_180 = 2,
};

typedef struct CapsBuffer {
  uint32_t size;
  uint8_t* data;
} CapsBuffer;

typedef struct CapsRawImage {
  CapsBuffer* buffer;  // the pixels
  int32_t width;
  int32_t height;
  int32_t stride;      // bytes from one row to the next
  int32_t colourMode;  // CAPS_COLOUR_*
} CapsRawImage;

typedef struct CapsSession CapsSession;
typedef struct CapsTask CapsTask;
typedef struct CapsExif CapsExif;
typedef struct CapsSpmo CapsSpmo;
