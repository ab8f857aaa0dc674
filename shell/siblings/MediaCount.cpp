#include "shell/siblings/MediaCount.h"

#include "MediaScan.h"

namespace siblings {

std::size_t CountScannedMedia() { return ScanMediaFiles(ScanFolderSetting()).size(); }

}  // namespace siblings
