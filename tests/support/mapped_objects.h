// The shared objects mapped into a probe program of the tests. The probe prints a
// line "LABEL NAME" for each (PrintMappedObjects, header-only, as probes link no test
// support); the test runs it and reads its lines back by label (RunProbe).
#pragma once

#include <link.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace test_support {

// Prints "label NAME" for every shared object mapped into this process, by file name.
inline void PrintMappedObjects(const char* label) {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* prefix) {
        const char* path = info->dlpi_name;
        if (!path || !*path) return 0;  // the program itself and the vDSO
        const char* slash = std::strrchr(path, '/');
        std::printf("%s %s\n", static_cast<const char*>(prefix), slash ? slash + 1 : path);
        return 0;
      },
      const_cast<char*>(label));
}

// The values of a probe's lines "LABEL VALUE", by label.
using ProbeLines = std::map<std::string, std::set<std::string>>;

// Runs the shell command `command` and collects its lines; false when it could not
// run or did not exit with 0.
bool RunProbe(const std::string& command, ProbeLines* lines);

bool HasObjectStartingWith(const std::set<std::string>& objects, const std::string& prefix);

}  // namespace test_support
