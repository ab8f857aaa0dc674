// One entry of the media list.
#pragma once

#include "platform/types.h"

// What an item is, decided from its file name (CZAVAlbumModule::GetMediaType).
enum MediaType : LONG {
  kMediaImage = 0,
  kMediaVideo = 1,
  kMediaGif = 2,
};

// The longest path a MediaItem holds, without its terminator.
constexpr DWORD kMediaPathMaxUnits = MAX_PATH - 1;

struct MediaItem {
  WCHAR path[MAX_PATH];             // the photo or video
  WCHAR prerenderedPath[MAX_PATH];  // a pre-rendered picture of it; empty when none
  LONG width;                       // the size the list records with the item; 0 when absent
  LONG height;
  MediaType type;
  BYTE playable;  // 1 for a video and for a GIF of two or more images
};
