// The media scanner's work: the media files of a device folder, and the media list
// file written from them under the list mutex.
#pragma once

#include <string>
#include <vector>

#include "shell/siblings/ScanFolder.h"

namespace siblings {

// The folder to scan, from the setting.
std::u16string ScanFolderSetting();

// The device paths of the photos and videos in `folder` and its subfolders, by
// name in each folder (case-insensitively), folders after files. Files whose device
// path would not fit the list (a colon, or 260 units and more) are left out.
std::vector<std::u16string> ScanMediaFiles(const std::u16string& folder);

// Writes the media list file, one line "path:0:0" per item (no pre-rendered
// pictures), UTF-16 with a byte-order mark, under "VISTOREL_MUTEX", then adds 1 to
// "tx_update". False when the file could not be written (nothing is announced).
bool WriteMediaList(const std::vector<std::u16string>& items);

}  // namespace siblings
