#include "foundation/BufferedFile.h"

#include <cstring>

#include "foundation/CountedAllocation.h"
#include "platform/files.h"

namespace {

constexpr WCHAR kByteOrderMark = 0xFEFF;
constexpr WCHAR kCarriageReturn = 0x000D;
constexpr WCHAR kLineFeed = 0x000A;

}  // namespace

BufferedFile::~BufferedFile() {
  Close();
  CountedFree(m_LineBuffer);
}

BOOL BufferedFile::Open(LPCWSTR path) {
  if (m_hFile.IsValid() || !path) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  m_hFile.Reset(file);
  return 1;
}

DWORD BufferedFile::ReadLine(WCHAR* destination) {
  if (!m_LineBuffer) {
    m_LineBuffer = static_cast<WCHAR*>(CountedAlloc(kBufferUnits * sizeof(WCHAR)));
    if (!m_LineBuffer) return 0;
  }
  m_Continues = false;
  if (m_CutAtLimit) {
    m_CutAtLimit = false;
    // A line of exactly kLineLimit units is cut before its feed is seen. Taking that feed now
    // keeps it from being read as an extra empty line; if other text follows, this call returns
    // the rest of the same line.
    m_Continues = !TakeFeedAfterCut();
  }
  // Before the end of the file every scan starts with a full line's worth at hand.
  if (!m_EndOfFile && m_UnitsHeld - m_Position <= kLineLimit) Refill();

  WCHAR line[kLineLimit + 1];
  DWORD length = 0;
  while (m_Position < m_UnitsHeld) {
    const WCHAR unit = m_LineBuffer[m_Position++];
    if (unit == kByteOrderMark || unit == kCarriageReturn) continue;
    if (unit == kLineFeed) break;
    line[length++] = unit;
    if (length == kLineLimit) {
      m_CutAtLimit = true;
      break;
    }
  }
  line[length] = 0;
  if (length == 0) m_Continues = false;  // the end of the file

  if (destination) {
    DWORD copied = 0;
    // The copy stops at a zero unit or a full destination, so the returned length can exceed what
    // was copied.
    while (copied < length && copied < kDestinationUnits - 1 && line[copied] != 0) {
      destination[copied] = line[copied];
      ++copied;
    }
    destination[copied] = 0;
  }
  return length;
}

bool BufferedFile::TakeFeedAfterCut() {
  for (;;) {
    if (m_Position == m_UnitsHeld) {
      if (m_EndOfFile) return false;
      Refill();
      continue;
    }
    const WCHAR unit = m_LineBuffer[m_Position];
    if (unit == kByteOrderMark || unit == kCarriageReturn) {
      ++m_Position;
      continue;
    }
    if (unit != kLineFeed) return false;
    ++m_Position;
    return true;
  }
}

// Moves the unread units to the front, then fills the space behind them. There must be free space,
// since a request for 0 bytes would look like the end of the file. Seven bytes read add 3 units.
void BufferedFile::Refill() {
  const DWORD remaining = m_UnitsHeld - m_Position;
  std::memmove(m_LineBuffer, m_LineBuffer + m_Position, remaining * sizeof(WCHAR));
  const DWORD bytesRead = Read(m_LineBuffer + remaining, (kBufferUnits - remaining) * sizeof(WCHAR));
  m_UnitsHeld = remaining + bytesRead / sizeof(WCHAR);  // an odd last byte is dropped
  if (bytesRead == 0) m_EndOfFile = TRUE;  // the end of the file, or a read error
  m_Position = 0;
}

DWORD BufferedFile::Read(void* destination, DWORD bytes) {
  if (!m_hFile.IsValid() || !destination) return 0;
  DWORD bytesRead = 0;
  if (!ReadFile(m_hFile.Get(), destination, bytes, &bytesRead, nullptr)) return 0;
  return bytesRead;
}

BOOL BufferedFile::Close() {
  if (!m_hFile.IsValid()) return 0;
  m_hFile.Reset();
  return 1;
}
