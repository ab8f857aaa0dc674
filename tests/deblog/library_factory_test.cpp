// libvistorel.so exports its factory, the one symbol the shell looks up in it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/elf_symbols.h"

namespace {

TEST(LibraryFactoryTest, TheLibraryExportsCreateServiceInstance) {
  std::vector<std::string> exported;
  ASSERT_TRUE(DynamicSymbols(VISTOREL_LIBRARY, DynamicSymbolKind::kExported, &exported)) << VISTOREL_LIBRARY;
  EXPECT_NE(std::find(exported.begin(), exported.end(), "createServiceInstance"), exported.end());
  // Everything else stays inside (the dynamic linker's own entries aside).
  for (const std::string& name : exported) {
    EXPECT_TRUE(name == "createServiceInstance" || name.starts_with("_init") || name.starts_with("_fini"))
        << "libvistorel.so also exports " << name;
  }
}

}  // namespace
