// File mappings: a file's bytes mapped into memory, shared with every process that
// maps the same file. The file is extended to the mapping's size.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <cstddef>

#include "platform/handles.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// A mapping of `file` (a handle from CreateFileW) of the given size, 0 for the
// file's own size. A read-write mapping larger than the file extends the file. A
// second mapping of the same name in this process is the first one again (the last
// error is then ERROR_ALREADY_EXISTS, and the file and size given are not used).
// Security attributes are not supported and must be null. Null on failure.
HANDLE CreateFileMappingW(HANDLE file, LPVOID securityAttributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);

// Maps `bytes` of the mapping from the offset (a multiple of the page size), 0 for
// all that follows the offset. The view keeps the mapping alive after its handle is
// closed. Null on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     std::size_t bytes);

// Writes the view's changed pages in [base, base + bytes) to the file and waits for
// the writes; 0 bytes means up to the end of the view that holds `base`.
BOOL FlushViewOfFile(LPCVOID base, std::size_t bytes);

// Unmaps the view that begins at `base`.
BOOL UnmapViewOfFile(LPCVOID base);

#pragma GCC visibility pop
