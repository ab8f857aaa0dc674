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

// A folder that the walk takes past the decode thread's first window: kWalkPhotos small
// photos, then one file of each kind that the album cannot show (WalkBrokenFiles()),
// each followed by a photo, then a short video and a photo whose name has letters
// beyond ASCII (kWalkUtf8Name).
inline constexpr int kWalkPhotos = 14;
inline constexpr char kWalkUtf8Name[] = "c-\u00e9t\u00e9 \u00e0 Z\u00fcrich \u2014 caf\u00e9.jpg";

struct BrokenFile {
  std::string name;
  std::string reason;  // what the job says of it
};
const std::vector<BrokenFile>& WalkBrokenFiles();
inline constexpr int kWalkItems = kWalkPhotos + 4 * 2 + 2;

// Writes the walk's folder into `folder` (made when missing); false when a file cannot
// be written.
bool WriteWalkFolder(const std::string& folder);

// Writes `count` tiny photos "0000.jpg"... into `folder` (made when missing); false when
// one cannot be written.
bool WritePhotos(const std::string& folder, int count);

}  // namespace e2e
