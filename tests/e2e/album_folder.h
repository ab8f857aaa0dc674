// A folder of photos and videos as a person's album holds them, made for the main
// job's tests: every format the album reads, a photo turned by its Exif orientation,
// a short video, and files that hold no picture.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct AlbumFile {
  std::string name;
  bool picture;  // false: the album must report and skip it
  bool video;
};

// The files WriteAlbumFolder writes, by name (the scanner's order).
const std::vector<AlbumFile>& AlbumFiles();

// Writes every file of AlbumFiles() into `folder` (made when missing); false when one
// cannot be written.
bool WriteAlbumFolder(const std::string& folder);

}  // namespace e2e
