#include "WhyNotShown.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "ScriptArguments.h"
#include "caps/caps.h"
#include "platform/root.h"
#include "platform/wide.h"

namespace shell {
namespace {

// Enough of a file's start for every signature the kit checks.
constexpr std::size_t kHeadBytes = 16;
// The side of the picture rendered to learn whether the kit decodes the file.
constexpr int32_t kProbeSide = 8;

// The file's first bytes into `head`; false when it cannot be read.
bool ReadHead(const std::string& path, std::uint8_t (&head)[kHeadBytes], std::uint32_t* length) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  ssize_t got = 0;
  do {
    got = read(file, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  close(file);
  if (got < 0) return false;
  *length = static_cast<std::uint32_t>(got);
  return true;
}

// What a session on the file and a small render of it give.
CapsResult RenderProbe(const std::u16string& devicePath, int32_t format) {
  CapsSession* session = nullptr;
  CapsResult result = CapsSessionCreateFromFile(devicePath.c_str(), format, &session);
  if (result != CERR_OK) return result;
  CapsBuffer* pixels = nullptr;
  result = CapsBufferCreate(kProbeSide * kProbeSide * 2, &pixels);
  if (result == CERR_OK) {
    const CapsRawImage target{pixels, kProbeSide, kProbeSide, kProbeSide * 2, CAPS_COLOUR_RGB565};
    result = CapsSessionRenderToRawImage(session, &target, 1, nullptr);
  }
  CapsBufferDestroy(pixels);
  CapsSessionDestroy(session);
  return result;
}

int WhyNotShownFunction(lua_State* L) {
  const CapsResult result = WhyNotShown(platform::Utf8ToUtf16(StringArgument(L, 1)));
  if (result == CERR_OK) return 0;
  lua_pushstring(L, result);
  lua_pushstring(L, CapsResultDescription(result));
  return 2;
}

}  // namespace

CapsResult WhyNotShown(const std::u16string& devicePath) {
  std::string path;
  struct stat status {};
  if (!platform::ResolveDevicePath(devicePath, &path)) return CERR_FILE_NOT_FOUND;
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? CERR_FILE_NOT_FOUND : CERR_IO_ERROR;
  if (!S_ISREG(status.st_mode)) return CERR_FILE_NOT_FOUND;
  std::uint8_t head[kHeadBytes] = {};
  std::uint32_t length = 0;
  if (!ReadHead(path, head, &length)) return CERR_IO_ERROR;
  int32_t format = 0;
  if (CapsFormatFromFileName(devicePath.c_str(), &format) != CERR_OK) return CERR_UNSUPPORTED_IMAGE;
  const CapsResult result = RenderProbe(devicePath, format);
  // The kit finds bytes that do not begin as the format's files do damaged; they
  // are no such picture at all.
  const CapsBuffer start{length, head};
  if (result == CERR_CORRUPT_DATA && CapsCheckSignature(&start, format) != CERR_OK) return CERR_UNSUPPORTED_IMAGE;
  return result;
}

void AddWhyNotShown(lua_State* L) {
  lua_pushcfunction(L, WhyNotShownFunction);
  lua_setfield(L, -2, "why_not_shown");
}

}  // namespace shell
