// FormatMessageW over the system message table: the Win32 texts of the error codes
// that the platform layer reports.
#include <algorithm>
#include <iterator>

#include "platform/debug_output.h"
#include "platform/handles.h"

namespace {

struct SystemMessage {
  DWORD code;
  const char16_t* text;
};

// The texts carry their closing line break, which therefore counts towards the returned length and
// the buffer size needed. An entry's position has no meaning, since the search compares codes one
// by one; if a code were listed twice, the first entry would win.
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_HANDLE_EOF, u"Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_BADDB, u"The configuration registry database is corrupt.\r\n"},
    {ERROR_BADKEY, u"The configuration registry key is invalid.\r\n"},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened.\r\n"},
    {ERROR_CANTREAD, u"The configuration registry key could not be read.\r\n"},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written.\r\n"},
    {ERROR_REGISTRY_IO_FAILED,
     u"An I/O operation initiated by the registry failed unrecoverably. The registry could not "
     u"read in, or write out, or flush, one of the files that contain the system's image of the "
     u"registry.\r\n"},
    {ERROR_KEY_DELETED,
     u"Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected.\r\n"},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.\r\n"},
};

// Returns null for a code that is not in the table, which FormatMessageW turns into
// ERROR_MR_MID_NOT_FOUND.
const char16_t* FindSystemMessage(DWORD code) {
  const auto found = std::find_if(std::begin(kSystemMessages), std::end(kSystemMessages),
                                  [code](const SystemMessage& entry) { return entry.code == code; });
  return found == std::end(kSystemMessages) ? nullptr : found->text;
}

// Counts UTF-16 units up to the terminator, which is not included.
DWORD Length(const char16_t* text) {
  DWORD length = 0;
  while (text[length]) ++length;
  return length;
}

}  // namespace

// Copies a table text into the caller's buffer and returns its length without the terminator, or
// returns 0 with the last error set. The unnamed parameters, source, language and arguments, have
// no influence on the result.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                     va_list*) {
  constexpr DWORD kServed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The system flag is required and the ignore-inserts flag is optional; either way the text is
  // copied as it stands. Any other flag is refused, including FORMAT_MESSAGE_ALLOCATE_BUFFER,
  // under which the buffer argument would be the address of a pointer and not room for text.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & ~kServed) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = FindSystemMessage(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const DWORD length = Length(text);
  // The size counts units and must leave room for the terminator, hence the test for equality too.
  // "Access is denied." with its line break is 19 units, so a size of 19 fails and 20 succeeds.
  // Nothing is written on failure, and a size of 0 always ends here.
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text, text + length + 1, buffer);
  return length;
}
