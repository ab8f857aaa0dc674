// Where the media scanner "\windows\Trawlix.exe" looks for photos: the REG_SZ value
// "scan_folder" of HKEY_LOCAL_MACHINE "\Software\ZAV\ZAVAlbum", a device path;
// kDefaultScanFolder when it is not set. The shell points it at a Linux folder through
// the link kScanFolderLink below the root.
#pragma once

#include <string>

namespace siblings {

inline constexpr char16_t kScanFolderKey[] = u"\\Software\\ZAV\\ZAVAlbum";
inline constexpr char16_t kScanFolderValue[] = u"scan_folder";
inline constexpr char16_t kDefaultScanFolder[] = u"\\My Documents\\My Pictures";
inline constexpr char16_t kScanFolderLink[] = u"\\Album Folder";
// A DWORD beside the setting: how many scans found the media list file already
// holding the folder's list, and so left it and "tx_update" as they were.
inline constexpr char16_t kListCurrentValue[] = u"tx_list_current";

// Makes the Linux `folder` the one the scanner scans: the root gets the link
// kScanFolderLink to it, in place of an earlier link, and the scanner's setting names
// that link. False, with what went wrong in `failure`, when `folder` is not a folder,
// something other than a link holds the link's place, or the link or the setting
// cannot be made.
bool PointScanFolderAt(const std::string& folder, std::string* failure);

}  // namespace siblings
