// Damaged image cache entries for the tests of the cache's readers: libjpeg's own
// count of warnings over a JPEG, a JPEG with one bit of its data flipped so that
// libjpeg warns, and a stored entry whose JPEG is damaged while its header (and
// the header's checksum) stays sound. Programs that include it link libjpeg.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "cache/cache_entries.h"
#include "engine/FileCache.h"
#include "engine/ImageCacheEntry.h"
#include "engine/ShareImageCacher.h"
#include "foundation/CountedAllocation.h"

namespace cache_test {

struct LibjpegWarningCounter {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] inline void JumpOnLibjpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<LibjpegWarningCounter*>(cinfo->err)->jump, 1);
}
inline void QuietLibjpeg(j_common_ptr) {}

// libjpeg's own count of warnings (messages of level -1) over a decode of every row,
// the part of the stream a render reads; -1 when it fails with an error.
inline long LibjpegWarnings(const std::string& jpeg) {
  jpeg_decompress_struct cinfo{};
  LibjpegWarningCounter errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpOnLibjpegError;
  errors.pub.output_message = QuietLibjpeg;
  long warnings = -1;
  if (setjmp(errors.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    warnings = errors.pub.num_warnings;
  }
  jpeg_destroy_decompress(&cinfo);
  return warnings;
}

// Where the entropy-coded data of the (single) scan starts: after the SOS segment;
// npos without one.
inline std::size_t ScanDataStart(const std::string& jpeg) {
  const std::size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos || sos + 4 > jpeg.size()) return std::string::npos;
  const std::size_t length = static_cast<unsigned char>(jpeg[sos + 2]) << 8 | static_cast<unsigned char>(jpeg[sos + 3]);
  return sos + 2 + length;
}

// The JPEG with one bit of its scan data flipped: the first flip, walking through the
// data from a third of the way in, after which libjpeg warns (and does not fail) when
// it decodes every row. The JPEG unchanged when no flip does.
inline std::string FlippedUntilLibjpegWarns(const std::string& jpeg) {
  const std::size_t start = ScanDataStart(jpeg);
  if (start >= jpeg.size()) return jpeg;
  for (std::size_t at = start + (jpeg.size() - start) / 3; at + 2 < jpeg.size(); at += 7) {
    std::string damaged = jpeg;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
    if (LibjpegWarnings(damaged) > 0) return damaged;
  }
  return jpeg;
}

// The entry of `path` (at its file's last-write time) as the cacher's store holds it;
// empty when there is none.
inline std::string StoredEntry(ShareImageCacher& cacher, LPCWSTR path) {
  BYTE* block = nullptr;
  DWORD size = 0;
  if (!cacher.StartedStore()->GetCacheDirect(path, LastWriteTimeOf(path), &block, &size)) return {};
  const std::string entry(reinterpret_cast<const char*>(block), size);
  CountedFree(block);
  return entry;
}

// Stores anew the entry of `path` with one bit of its JPEG flipped so that libjpeg
// warns; its header stays as it was. Returns the sound entry.
inline std::string DamageStoredPicture(ShareImageCacher& cacher, LPCWSTR path) {
  const std::string entry = StoredEntry(cacher, path);
  EXPECT_GT(entry.size(), sizeof(ImageCacheEntryHeader)) << "no entry to damage";
  if (entry.size() <= sizeof(ImageCacheEntryHeader)) return entry;
  const std::string jpeg = entry.substr(sizeof(ImageCacheEntryHeader));
  EXPECT_EQ(LibjpegWarnings(jpeg), 0) << "the stored JPEG is damaged already";
  const std::string damaged = FlippedUntilLibjpegWarns(jpeg);
  EXPECT_TRUE(damaged != jpeg) << "no flip made libjpeg warn";
  const std::string stored = entry.substr(0, sizeof(ImageCacheEntryHeader)) + damaged;
  EXPECT_TRUE(cacher.StartedStore()->Push(path, LastWriteTimeOf(path), reinterpret_cast<const BYTE*>(stored.data()),
                                          static_cast<DWORD>(stored.size())));
  return entry;
}

}  // namespace cache_test
