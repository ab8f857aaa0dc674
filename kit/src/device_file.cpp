/*
 * Turns a UTF-16 device path into a ByteSource that owns an open descriptor. The path is measured,
 * resolved to a Linux path, opened and then checked to be a regular file; *source is assigned only
 * after all of these succeed.
 */
#include "device_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "platform/root.h"

namespace caps {
namespace {

// Longer paths than this are refused before any text is copied.
constexpr std::size_t kMaxPathUnits = 32767;

}  // namespace

CapsResult OpenDeviceFile(const char16_t* devicePath, ByteSource* source) {
  if (!devicePath) return CERR_ILLEGAL_ARGUMENT;
  std::size_t length = 0;
  while (devicePath[length]) {
    // Stops the scan of an overlong path: 32767 units pass, one more is refused.
    if (++length > kMaxPathUnits) return CERR_ILLEGAL_ARGUMENT;
  }
  int descriptor = -1;
  // Building the path string can throw bad_alloc, which becomes a result code here.
  try {
    std::string linuxPath;
    if (!platform::ResolveDevicePath(std::u16string_view(devicePath, length), &linuxPath)) {
      return CERR_FILE_NOT_FOUND;
    }
    do {
      descriptor = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
  } catch (const std::bad_alloc&) {
    return CERR_MEMORY_ALLOCATION_FAILED;
  }
  if (descriptor < 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? CERR_FILE_NOT_FOUND : CERR_IO_ERROR;
  }
  struct stat status {};
  // A directory can also be opened for reading, so the type is checked, on the descriptor itself.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return CERR_FILE_NOT_FOUND;
  }
  *source = ByteSource::FromFile(descriptor, static_cast<std::uint64_t>(status.st_size));
  return CERR_OK;
}

}  // namespace caps
