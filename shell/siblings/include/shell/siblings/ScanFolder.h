// Where the media scanner "\windows\Trawlix.exe" looks for photos: the REG_SZ value
// "scan_folder" of HKEY_LOCAL_MACHINE "\Software\ZAV\ZAVAlbum", a device path;
// kDefaultScanFolder when it is not set. The shell points it at a Linux folder through
// the link kScanFolderLink below the root.
#pragma once

namespace siblings {

inline constexpr char16_t kScanFolderKey[] = u"\\Software\\ZAV\\ZAVAlbum";
inline constexpr char16_t kScanFolderValue[] = u"scan_folder";
inline constexpr char16_t kDefaultScanFolder[] = u"\\My Documents\\My Pictures";
inline constexpr char16_t kScanFolderLink[] = u"\\Album Folder";

}  // namespace siblings
