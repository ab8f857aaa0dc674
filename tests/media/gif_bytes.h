// Small GIF files built byte by byte for the animated-GIF probe's tests.
#pragma once

#include <string>
#include <vector>

struct GifImage {
  // Before the image, in this order: a graphic control extension, a NETSCAPE2.0 extension.
  bool graphicControl = false;
  int graphicControlSize = 4;  // the graphic control's block size byte (4 in a valid file)
  bool applicationBlock = false;
  bool localColourTable = false;
};

struct GifFile {
  std::string signature = "GIF89a";
  bool globalColourTable = true;
  std::vector<GifImage> images;
  bool trailer = true;
};

inline void AppendWord(std::string* bytes, int value) {
  bytes->push_back(static_cast<char>(value & 0xFF));
  bytes->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The bytes of a 2 × 2 GIF holding the images described.
inline std::string BuildGif(const GifFile& file) {
  std::string bytes = file.signature;
  AppendWord(&bytes, 2);
  AppendWord(&bytes, 2);
  bytes.push_back(static_cast<char>(file.globalColourTable ? 0x81 : 0x00));  // table of 4 colours
  bytes.push_back(0);                                                      // background colour
  bytes.push_back(0);                                                      // aspect ratio
  if (file.globalColourTable) bytes.append(12, '\x7F');
  for (const GifImage& image : file.images) {
    if (image.graphicControl) {
      bytes += "\x21\xF9";
      bytes.push_back(static_cast<char>(image.graphicControlSize));
      bytes.append(static_cast<std::size_t>(image.graphicControlSize), '\x00');
      bytes.push_back(0);
    }
    if (image.applicationBlock) {
      bytes += std::string("\x21\xFF\x0B", 3) + "NETSCAPE2.0" + std::string("\x03\x01\x00\x00\x00", 5);
    }
    bytes.push_back(0x2C);
    AppendWord(&bytes, 0);
    AppendWord(&bytes, 0);
    AppendWord(&bytes, 2);
    AppendWord(&bytes, 2);
    bytes.push_back(static_cast<char>(image.localColourTable ? 0x80 : 0x00));  // table of 2 colours
    if (image.localColourTable) bytes.append(6, '\x10');
    bytes += std::string("\x02\x02\x44\x01\x00", 5);  // code size, one sub-block, terminator
  }
  if (file.trailer) bytes.push_back(0x3B);
  return bytes;
}

inline std::string StillGif() { return BuildGif(GifFile{"GIF87a", true, {GifImage{}}, true}); }
inline std::string AnimatedGif() { return BuildGif(GifFile{"GIF87a", true, {GifImage{}, GifImage{}}, true}); }
