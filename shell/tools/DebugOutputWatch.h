// The last lines of the kernel debug output, numbered from the shell's start, and
// optionally every line in a log file. It receives them on whichever thread prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_output.h"

namespace shell {

class DebugOutputWatch final : public platform::DebugOutputObserver {
 public:
  static constexpr std::size_t kKeptLines = 65536;

  // The one watch, observing the output from its first use to the end of the process.
  static DebugOutputWatch& Instance();

  // Writes every later line to a new file at `path` in place of an earlier log file;
  // false, with the errno of the failed open in `error`, when it cannot be made, and
  // then no file is written.
  bool LogToFile(const std::string& path, int* error);
  // The number the next line gets: a mark for the lines printed from now on.
  unsigned long long Mark();
  // The lines from `mark` on that hold any of `texts`, in order.
  std::vector<std::string> Lines(unsigned long long mark, const std::vector<std::string>& texts);

 private:
  DebugOutputWatch();
  void OnDebugOutput(std::u16string_view text) override;
  std::mutex m_Lock;
  std::deque<std::string> m_Lines;
  unsigned long long m_Next = 0;
  std::FILE* m_File = nullptr;
};

}  // namespace shell
