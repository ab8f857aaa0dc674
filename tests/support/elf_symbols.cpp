/*
 * Loads a whole ELF file into memory and goes from its section headers to the dynamic symbol table
 * and the string table linked to it. Table bounds are checked against the file's size before
 * entries are read. Names are appended, so what the caller's vector held before stays.
 */
#include "support/elf_symbols.h"

#include <elf.h>
#include <link.h>

#include <fstream>
#include <iterator>
#include <string_view>

bool DynamicSymbols(const std::string& path, DynamicSymbolKind kind, std::vector<std::string>* names) {
  std::ifstream file(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (image.size() < sizeof(ElfW(Ehdr))) return false;
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image.data());
  // Dividing the room left after e_shoff avoids the overflow that multiplying e_shnum could bring,
  // and the test of e_shoff before it keeps the subtraction from wrapping.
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
      const ElfW(Sym)& entry = entries[k];
      // Offset 0 is the empty name, which the reserved first symbol has.
      if (entry.st_name == 0 || entry.st_name >= table.size()) continue;
      const bool undefined = entry.st_shndx == SHN_UNDEF;
      // Skips the symbol when its side is not the one asked for.
      if (undefined != (kind == DynamicSymbolKind::kImported)) continue;
      // Exported: global or weak, and not hidden from other modules.
      if (!undefined && (ELF64_ST_BIND(entry.st_info) == STB_LOCAL ||
                         ELF64_ST_VISIBILITY(entry.st_other) == STV_HIDDEN ||
                         ELF64_ST_VISIBILITY(entry.st_other) == STV_INTERNAL)) {
        continue;
      }
      const std::string_view rest = table.substr(entry.st_name);
      // Without a terminator find gives npos, and the name runs to the table's end.
      names->emplace_back(rest.substr(0, rest.find('\0')));
    }
    found = true;
  }
  return found;
}
