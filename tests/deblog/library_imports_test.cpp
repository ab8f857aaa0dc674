// What libvistorel.so takes from the libraries it links: nothing of the C++
// runtime, which it carries itself, and no function whose arguments or result carry
// a standard container. Blocks behind either come from another library's runtime,
// and the service's own operator delete, over the fast heap, would abort on them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/elf_symbols.h"

namespace {

// How the mangled names of the C++ runtime's own symbols begin: members and free
// functions of namespace std, and the vtables, VTTs and type information of its classes.
constexpr std::string_view kRuntimePrefixes[] = {
    "_ZNSt", "_ZNKSt", "_ZSt", "_ZTVNSt", "_ZTINSt", "_ZTSNSt", "_ZTTNSt", "_ZTVSt", "_ZTISt", "_ZTSSt", "_ZTTSt",
};

// Pieces of a mangled name that stand for a standard container or string: the
// runtime's ABI tag of std::string and std::list, and the other containers and
// owners by their mangled names.
constexpr std::string_view kContainerMarks[] = {
    "cxx11", "St6vector", "St3map", "St3set", "St5deque", "St13unordered_map", "St10shared_ptr", "St10unique_ptr",
    "St8function",
};

TEST(LibraryImportsTest, NothingOfTheCxxRuntimeAndNoStandardContainerComesFromAnotherLibrary) {
  std::vector<std::string> names;
  ASSERT_TRUE(DynamicSymbols(VISTOREL_LIBRARY, DynamicSymbolKind::kImported, &names)) << VISTOREL_LIBRARY;
  const auto isDebugOutput = [](const std::string& name) { return name.find("NKDbgPrintfW") != std::string::npos; };
  ASSERT_TRUE(std::any_of(names.begin(), names.end(), isDebugOutput)) << "the platform's functions are imports";
  for (const std::string& name : names) {
    for (std::string_view prefix : kRuntimePrefixes) {
      EXPECT_FALSE(name.starts_with(prefix)) << "libvistorel.so takes a runtime symbol from elsewhere: " << name;
    }
    for (std::string_view mark : kContainerMarks) {
      EXPECT_EQ(name.find(mark), std::string::npos) << "libvistorel.so imports " << name;
    }
  }
}

}  // namespace
