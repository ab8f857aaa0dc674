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

enum class ListWrite { kWritten, kUnchanged, kFailed };

// The media list file, one line "path:0:0" per item (no pre-rendered pictures),
// UTF-16 with a byte-order mark. Under "VISTOREL_MUTEX" it compares the file on disk
// with the list: when they differ it writes the file and then adds 1 to "tx_update",
// the announcement that makes the album reload its list; when they are the same it
// writes and announces nothing (a reload would drop every decoded picture) and adds 1
// to kListCurrentValue instead, for whoever waits for the scan. kFailed when the file
// could not be written (nothing is announced).
ListWrite WriteMediaList(const std::vector<std::u16string>& items);

}  // namespace siblings
