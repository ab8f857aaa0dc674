// What libplatform.so exports: the interface its public headers declare, nothing of
// its internals. Every public header marks its declarations visible, since the
// library is compiled with hidden visibility.
#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/elf_symbols.h"
#include "support/temp_root.h"

namespace {

std::vector<std::filesystem::path> PublicHeaders() {
  std::vector<std::filesystem::path> headers;
  for (const auto& entry : std::filesystem::directory_iterator(PLATFORM_INCLUDE_DIR)) {
    if (entry.path().extension() == ".h") headers.push_back(entry.path());
  }
  return headers;
}

// Every identifier that the public headers spell.
std::set<std::string> PublicIdentifiers() {
  static const std::regex kIdentifier("[A-Za-z_][A-Za-z0-9_]*");
  std::set<std::string> words;
  for (const auto& header : PublicHeaders()) {
    const std::string text = ReadWholeFile(header);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kIdentifier); it != std::sregex_iterator(); ++it) {
      words.insert(it->str());
    }
  }
  return words;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !text) return name;
  std::string result(text);
  std::free(text);
  return result;
}

// The names a demangled symbol is made of, outside parameter lists and template
// arguments: "vtable for platform::RecordingDevice" gives platform and
// RecordingDevice; "platform::testing::UseTestClock(unsigned int, ...)" gives
// platform, testing and UseTestClock.
std::vector<std::string> NamesOf(std::string symbol) {
  for (std::string_view prefix : {"typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
                                  "guard variable for ", "construction vtable for "}) {
    if (symbol.starts_with(prefix)) symbol.erase(0, prefix.size());
  }
  std::string outer;
  int depth = 0;
  for (char c : symbol) {
    if (c == '<' || c == '(' || c == '[') {
      if (depth++ == 0 && c == '(') break;  // the parameters of a function
      continue;
    }
    if (c == '>' || c == ')' || c == ']') {
      --depth;
      continue;
    }
    if (depth == 0) outer += c;
  }
  static const std::regex kIdentifier("[A-Za-z_][A-Za-z0-9_]*");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(outer.begin(), outer.end(), kIdentifier); it != std::sregex_iterator(); ++it) {
    if (it->str() != "abi" && it->str() != "cxx11" && it->str() != "operator") names.push_back(it->str());
  }
  return names;
}

TEST(PlatformLibraryExportsTest, EveryPublicHeaderMarksItsDeclarationsVisible) {
  const std::vector<std::filesystem::path> headers = PublicHeaders();
  ASSERT_FALSE(headers.empty());
  for (const auto& header : headers) {
    std::string text = ReadWholeFile(header);
    const std::size_t once = text.find("#pragma once\n");
    ASSERT_NE(once, std::string::npos) << header;
    EXPECT_EQ(text.compare(once + 13, 38, "#pragma GCC visibility push(default)  "), 0)
        << header << ": the push must follow #pragma once";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_TRUE(text.ends_with("\n#pragma GCC visibility pop")) << header << ": the pop must be the last line";
  }
}

TEST(PlatformLibraryExportsTest, ExportsTheInterfaceOfThePublicHeadersOnly) {
  std::vector<std::string> exported;
  ASSERT_TRUE(DynamicSymbols(PLATFORM_LIBRARY, DynamicSymbolKind::kExported, &exported)) << PLATFORM_LIBRARY;
  const std::set<std::string> publicNames = PublicIdentifiers();
  std::set<std::string> demangledExports;
  for (const std::string& symbol : exported) {
    const std::string demangled = Demangled(symbol);
    demangledExports.insert(demangled.substr(0, demangled.find('(')));
    // The C++ runtime's own unique objects cannot be made local; they are the runtime's.
    if (demangled.starts_with("std::") || demangled.find(" std::") != std::string::npos) continue;
    for (const std::string& name : NamesOf(demangled)) {
      EXPECT_TRUE(publicNames.count(name)) << "libplatform.so exports " << demangled << ", and no public header names "
                                           << name;
    }
  }
  // The interface itself is there.
  for (const char* name : {"CreateFileW", "NKDbgPrintfW", "RegistryGetDWORD", "platform::testing::UseTestClock",
                           "platform::testing::RegistryValueSequence"}) {
    EXPECT_TRUE(demangledExports.count(name)) << name << " is not exported";
  }
}

}  // namespace
