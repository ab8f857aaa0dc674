// The dynamic symbols of a shared library, read from its ELF file: what it imports
// from other libraries and what it exports.
#pragma once

#include <string>
#include <vector>

enum class DynamicSymbolKind { kImported, kExported };

// The mangled names of the library's undefined (imported) or defined (exported)
// dynamic symbols; false when the file is not an ELF file of this machine's word size.
bool DynamicSymbols(const std::string& path, DynamicSymbolKind kind, std::vector<std::string>* names);
