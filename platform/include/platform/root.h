// The root directory that stands for the device's file system, and the mapping
// of device paths ("\Application Data\ZAV\ZAV Album\Cache\PG_IC_C") onto it.
#pragma once
#pragma GCC visibility push(default)  // exported by libplatform.so: see types.h

#include <string>
#include <string_view>

namespace platform {

// For the hosts and the tests only: these functions hand standard strings across,
// allocated or filled by this library, which the service's own operator delete
// (libvistorel.so carries a C++ runtime of its own) cannot release. The service
// names files by device path through the file functions instead.

// The Linux path of the root: the one set by SetRootDirectory, else the
// environment setting VISTOREL_ROOT, else $XDG_DATA_HOME/vistorel or
// $HOME/.local/share/vistorel. The folder is created when missing.
std::string RootDirectory();

// Makes `linuxPath` the root for the rest of the process (tests and hosts).
void SetRootDirectory(const std::string& linuxPath);

// Resolves a device path below the root. The leading backslash is optional and
// slashes count as backslashes. Each component is matched case-insensitively
// against what exists on disk ("ZAV Album" finds an existing "ZAV ALBUM"); the
// components from the first that does not exist on keep their own spelling.
// "." is ignored and ".." goes up one level. Fails, with ERROR_INVALID_NAME as
// the last error, for an empty path, a ".." that would leave the root and a
// component holding a character that file names cannot hold (control
// characters and < > : " | ? *), which rejects device names such as "LED1:".
bool ResolveDevicePath(std::u16string_view devicePath, std::string* linuxPath);

}  // namespace platform

#pragma GCC visibility pop
