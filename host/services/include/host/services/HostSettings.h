// The shell's settings: named texts read from a settings file and from the
// environment. A variable PARVEL_SETTING_<name> overrides the file's value.
#pragma once

#include <string>
#include <string_view>

namespace parvel {

class HostSettings {
 public:
  HostSettings();
  ~HostSettings();
  HostSettings(const HostSettings&) = delete;
  HostSettings& operator=(const HostSettings&) = delete;

  // Reads "name=value" lines (UTF-8; blank lines and lines starting with '#' are
  // skipped; blanks around the name and the value are dropped). False when the file
  // cannot be read; the settings read before stay.
  bool LoadFile(const std::string& path);
  void Set(std::u16string_view name, std::u16string_view value);
  // The value of `name`; false when it has none.
  bool Read(std::u16string_view name, std::u16string* value) const;

 private:
  struct Values;
  Values* m_Values;
};

}  // namespace parvel
