// The imaging kit (libcaps.so): decodes JPEG, PNG, GIF, BMP, WBMP and TIFF
// images from files, from memory or from raw pixels, rotates them by quarter
// turns, crops them, renders them scaled into 16-bit RGB565 pixel blocks (at
// once or step by step through a task), encodes JPEG and reads Exif data.
//
// Every operation returns a CapsResult: a pointer to a constant result name,
// compared by identity. CERR_OK is success, CRES_TASK_COMPLETE ends a stepped
// task, every other name is a failure.
//
// File paths are device paths (UTF-16, backslashes), resolved below the root
// directory of the platform layer.
//
// Memory: the kit takes all of its memory through the hooks registered with
// CapsSetMemoryHooks, apart from the few bookkeeping blocks that libjpeg,
// giflib and libtiff allocate themselves (a few kilobytes per decoder).
//
// Limits, checked before any pixel memory is taken:
//   - a source image may have at most CAPS_MAX_SOURCE_SIDE pixels a side and
//     CAPS_MAX_SOURCE_PIXELS pixels in all (else CERR_IMAGE_TOO_LARGE, when the
//     session is created);
//   - one render or encode may take at most CAPS_MAX_DECODE_MEMORY bytes
//     (else CERR_MEMORY_LIMIT_EXCEEDED);
//   - a JPEG may have at most CAPS_MAX_JPEG_SCANS scans (else CERR_CORRUPT_DATA),
//     and its scans times its pixels may be at most CAPS_MAX_JPEG_SCAN_PIXELS
//     (else CERR_IMAGE_TOO_LARGE, when the scan that passes it begins);
//   - the image data that a render of a PNG inflates may be at most
//     CAPS_MAX_PNG_INFLATE_RATIO times the file's size, or CAPS_PNG_INFLATE_FLOOR
//     if that is more (else CERR_IMAGE_TOO_LARGE, when the render begins).
//
// Threads: the kit has no global state apart from the memory hooks. Each
// session, task and Exif handle belongs to one thread at a time; different
// threads may use sessions of their own at the same time.
#pragma once

#include <stdint.h>

#include "caps/caps_types.h"
#include "caps/caps_memory.h"
#include "caps/caps_session.h"
#include "caps/caps_exif.h"
#include "caps/caps_spmo.h"
