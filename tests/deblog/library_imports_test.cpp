// What libvistorel.so takes from the libraries it links: nothing of the C++
// runtime, which it carries itself, and no function whose arguments or result carry
// a standard container. Blocks behind either come from another library's runtime,
// and the service's own operator delete, over the fast heap, would abort on them.
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The names of the undefined dynamic symbols of the shared library at `path`;
// false when the file is not an ELF file of this machine's word size.
bool ImportedNames(const std::string& path, std::vector<std::string>* names) {
  std::ifstream file(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (image.size() < sizeof(ElfW(Ehdr))) return false;
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image.data());
  if (image.compare(0, SELFMAG, ELFMAG) != 0 || header->e_shentsize != sizeof(ElfW(Shdr)) ||
      header->e_shoff > image.size() || header->e_shnum > (image.size() - header->e_shoff) / sizeof(ElfW(Shdr))) {
    return false;
  }
  const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(image.data() + header->e_shoff);
  bool found = false;
  for (unsigned i = 0; i < header->e_shnum; ++i) {
    const ElfW(Shdr)& symbols = sections[i];
    if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header->e_shnum) continue;
    const ElfW(Shdr)& strings = sections[symbols.sh_link];
    if (symbols.sh_offset > image.size() || symbols.sh_size > image.size() - symbols.sh_offset ||
        strings.sh_offset > image.size() || strings.sh_size > image.size() - strings.sh_offset) {
      return false;
    }
    const auto* entries = reinterpret_cast<const ElfW(Sym)*>(image.data() + symbols.sh_offset);
    const std::string_view table(image.data() + strings.sh_offset, strings.sh_size);
    for (std::size_t k = 0; k < symbols.sh_size / sizeof(ElfW(Sym)); ++k) {
      if (entries[k].st_shndx != SHN_UNDEF || entries[k].st_name == 0 || entries[k].st_name >= table.size()) {
        continue;
      }
      const std::string_view rest = table.substr(entries[k].st_name);
      names->emplace_back(rest.substr(0, rest.find('\0')));
    }
    found = true;
  }
  return found;
}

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
  ASSERT_TRUE(ImportedNames(VISTOREL_LIBRARY, &names)) << VISTOREL_LIBRARY;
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
