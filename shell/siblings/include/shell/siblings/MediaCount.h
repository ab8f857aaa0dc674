// How many photos and videos the media scanner finds where its setting points it.
#pragma once

#include <cstddef>

namespace siblings {

// The photos and videos that the scanner lists for the folder of its "scan_folder"
// setting, counted as it lists them: the folder and its subfolders, without the
// files whose device path would not fit the list.
std::size_t CountScannedMedia();

}  // namespace siblings
