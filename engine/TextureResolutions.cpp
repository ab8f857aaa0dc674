/*
 * Reads one registry word and keeps it in a function-local static, so a change in the registry
 * takes effect only after the process restarts.
 */
#include "engine/TextureResolutions.h"

#include "DebLog/DebLog.h"
#include "platform/registry.h"

namespace {

DWORD ReadTextureResolutions() {
  DWORD word = 0;
  const HRESULT result =
      RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"Software\\ZAV\\ZAVAlbum", u"radov_photo_texture_resolutions", &word);
  DEBLOG(u"radov_photo_texture_resolutions:%08X  %08X", word, static_cast<DWORD>(result));
  return word;
}

}  // namespace

DWORD GetTextureResolutions() {
  static const DWORD word = ReadTextureResolutions();
  return word;
}
