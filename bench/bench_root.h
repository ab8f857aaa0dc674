// A fresh root for a benchmark program: a folder made under the temporary folder,
// set as the service's root, and removed with everything in it when this ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/root.h"

class BenchRoot {
 public:
  BenchRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vistorel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_path = pattern;
    platform::SetRootDirectory(m_path);
  }
  ~BenchRoot() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;

  // False when the folder could not be made; the root is then left as it was.
  bool Made() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
