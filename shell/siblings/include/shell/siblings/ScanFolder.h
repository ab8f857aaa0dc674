// Where the media scanner "\windows\Trawlix.exe" looks for photos: the REG_SZ value
// "scan_folder" of HKEY_LOCAL_MACHINE "\Software\ZAV\ZAVAlbum", a device path;
// kDefaultScanFolder when it is not set. The shell points it at a Linux folder through
// a link of its own below kScanFolderLinks, one link a folder.
#pragma once

#include <string>

namespace siblings {

inline constexpr char16_t kScanFolderKey[] = u"\\Software\\ZAV\\ZAVAlbum";
inline constexpr char16_t kScanFolderValue[] = u"scan_folder";
inline constexpr char16_t kDefaultScanFolder[] = u"\\My Documents\\My Pictures";
// The folder of the shell's links to Linux folders.
inline constexpr char16_t kScanFolderLinks[] = u"\\Album Folders";
// The one link that earlier shells pointed at every folder in turn.
inline constexpr char16_t kSharedScanFolderLink[] = u"\\Album Folder";
// The most UTF-16 units a link takes from the folder's name.
inline constexpr std::size_t kMaxLinkNameUnits = 64;

// The device path of the link to the Linux folder `folder`: kScanFolderLinks, then the
// folder's name (cut to kMaxLinkNameUnits, each character a file name cannot hold made
// '_'), '-' and 16 hex digits of a 64-bit hash of its canonical path. Distinct folders
// get distinct paths, so that their files never share the image cache's entries; the
// same folder, by whatever path it is named, always the same one. Empty when the
// folder's canonical path cannot be found.
std::u16string ScanFolderDevicePath(const std::string& folder);
// A DWORD beside the setting: how many scans found the media list file already
// holding the folder's list, and so left it and "tx_update" as they were.
inline constexpr char16_t kListCurrentValue[] = u"tx_list_current";

// Makes the Linux `folder` the one the scanner scans: the root gets the link
// ScanFolderDevicePath(folder) to it and the scanner's setting names that link. The
// shell's other links (those below kScanFolderLinks named as above, and an earlier
// shell's kSharedScanFolderLink) are removed; nothing else is. False, with what went
// wrong in `failure`, when `folder` is not a folder, something other than a link holds
// the link's place, or the link or the setting cannot be made.
bool PointScanFolderAt(const std::string& folder, std::string* failure);

}  // namespace siblings
