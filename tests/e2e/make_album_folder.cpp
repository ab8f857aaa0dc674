// make_album_folder FOLDER: writes the main job's test album (every format the album
// reads, a turned photo, a short video and two files that hold no picture).
#include <cstdio>

#include "album_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  if (!e2e::WriteAlbumFolder(argv[1])) {
    std::fprintf(stderr, "%s: cannot write the album into %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
