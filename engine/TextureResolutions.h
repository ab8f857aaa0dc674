// The texture resolution word: which aspect classes get the larger texture.
#pragma once

#include "platform/types.h"

// The DWORD "radov_photo_texture_resolutions" under HKEY_LOCAL_MACHINE
// "Software\ZAV\ZAVAlbum", 0 when it cannot be read. Read and logged once per process
// (safe when two threads ask first at once); later calls return the stored word.
DWORD GetTextureResolutions();
