/*
 * Keeps named UTF-16 settings in one map, filled from a UTF-8 file of name=value lines and by Set;
 * a later write of a name replaces the earlier one. Read asks the process environment before the
 * map, so a variable overrides both sources.
 */
#include "host/services/HostSettings.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/wide.h"

namespace parvel {

struct HostSettings::Values {
  std::map<std::u16string, std::u16string, std::less<>> byName;
};

namespace {

std::string Trim(const std::string& text) {
  // The carriage return counts as blank because getline leaves it on the lines of a CRLF file.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

HostSettings::HostSettings() : m_Values(new Values) {}

HostSettings::~HostSettings() { delete m_Values; }

bool HostSettings::LoadFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // The first '=' splits the line: "a = b=c" gives the name "a" and the value "b=c", and "a="
    // stores an empty value.
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = Trim(trimmed.substr(0, equals));
    if (name.empty()) continue;
    m_Values->byName[platform::Utf8ToUtf16(name)] = platform::Utf8ToUtf16(Trim(trimmed.substr(equals + 1)));
  }
  return true;
}

void HostSettings::Set(std::u16string_view name, std::u16string_view value) {
  m_Values->byName[std::u16string(name)] = std::u16string(value);
}

bool HostSettings::Read(std::u16string_view name, std::u16string* value) const {
  const std::string variable = "PARVEL_SETTING_" + platform::Utf16ToUtf8(name);
  // A variable that is set but empty still wins over the map.
  if (const char* text = std::getenv(variable.c_str())) {
    *value = platform::Utf8ToUtf16(text);
    return true;
  }
  const auto found = m_Values->byName.find(name);
  if (found == m_Values->byName.end()) return false;
  *value = found->second;
  return true;
}

}  // namespace parvel
