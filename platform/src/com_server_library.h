// Loads the shared library of an in-process COM server and finds its factory.
#pragma once

#include <string>

#include "com_class_table.h"

namespace platform {

// The factory named `entryPoint` in the server library `fileName` of class `clsid`:
// a path, or a file name taken from the folder that holds libplatform.so. Null when
// the library cannot be loaded or lacks the entry point, after a line of debug output
// that tells why. A loaded library stays loaded for the life of the process.
ComClassFactory LoadComServer(REFCLSID clsid, const std::string& fileName, const char* entryPoint);

}  // namespace platform
