// BufferedFile: opens an existing file for reading and hands out its UTF-16 text
// line by line. Users create it as a local object; the destructor closes the file.
#pragma once

#include "foundation/ScopedKernelHandle.h"
#include "platform/types.h"

class BufferedFile {
 public:
  // Units of the line buffer, taken from the counted heap on the first ReadLine.
  static constexpr DWORD kBufferUnits = 4096;
  // Longest line ReadLine returns; the rest of a longer line comes as the next one.
  static constexpr DWORD kLineLimit = 1023;
  // Units of ReadLine's destination, terminator included.
  static constexpr DWORD kDestinationUnits = 780;

  BufferedFile() = default;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  virtual ~BufferedFile();

  // Opens an existing file for reading, sharing reading and writing with others.
  // 1 when open; 0 when a file is open already, the path is null or the file does
  // not open.
  BOOL Open(LPCWSTR path);
  // Copies the next line, without its line feed, carriage returns and byte-order
  // marks, into `destination` (kDestinationUnits units, may be null), cut to fit
  // and terminated. Returns the line's length (0 to kLineLimit): 0 for an empty line
  // and at the end of the file alike. A line longer than kLineLimit is cut there and
  // its rest comes as the next line; a line feed right after such a cut ends the cut
  // line, so a line of exactly kLineLimit units is followed by the next line, not by
  // an empty one.
  DWORD ReadLine(WCHAR* destination);
  // Whether the line the last ReadLine gave is the rest of a longer line cut at
  // kLineLimit, not a line of its own.
  bool ContinuesCutLine() const { return m_Continues; }
  // Bytes read straight from the file; 0 without a file or destination, or on error.
  DWORD Read(void* destination, DWORD bytes);
  // 1, or 0 when no file was open.
  BOOL Close();

  // The open file's handle, null when none is open.
  HANDLE GetHandle() const { return m_hFile.Get(); }

 private:
  void Refill();
  // After a line cut at the limit: takes a line feed that directly follows the cut
  // (skipped units aside), which ends the cut line. True when there was one.
  bool TakeFeedAfterCut();

  WCHAR* m_LineBuffer = nullptr;
  DWORD m_UnitsHeld = 0;
  DWORD m_Position = 0;
  BOOL m_EndOfFile = FALSE;
  ScopedKernelHandle m_hFile;  // null when no file is open
  bool m_CutAtLimit = false;  // the last line ended at kLineLimit, not at a line feed
  bool m_Continues = false;   // the last line is the rest of a cut one
};
