// The engine's pictures written out as files a person can open: a 24-bit BMP or an
// 8-bit RGB PNG, each RGB565 channel widened by repeating its high bits.
#pragma once

namespace dravik {
class Image;
}

namespace shell {

// False, with a line in the debug output, when the file cannot be written whole (a
// folder that cannot be written, a full disk): a regular file begun at the path is
// removed, anything else there (a device, a link) is left. Nothing is printed on
// stdout or stderr. False without a line for an empty image or a null path. `path` is
// a Linux path in UTF-8.
bool WriteBmpFile(const dravik::Image& image, const char* path);
bool WritePngFile(const dravik::Image& image, const char* path);

}  // namespace shell
