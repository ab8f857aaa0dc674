// The texture the imaging kit itself renders for a photo by the album's texture rules,
// the reference that the main job's textures are checked and timed against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Picture {
  int width = 0, height = 0;
  int sourceWidth = 0, sourceHeight = 0;  // of the file's picture, turned
  std::vector<std::uint16_t> pixels;  // RGB565, top row first
};

// The Exif turn, the aspect class with its centred crop, the class's texture size and
// the white frame, for the file at a device path; an empty picture when the kit
// cannot render it.
Picture KitTexture(const std::u16string& devicePath);

// The whole picture as the album decodes it for showing: turned, uncropped, at the
// texture size of its aspect class, without the frame.
Picture KitWholePicture(const std::u16string& devicePath);

}  // namespace e2e
