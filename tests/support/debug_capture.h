// Captures the kernel debug output (NKDbgPrintfW) for the life of the object.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_output.h"

class DebugOutputCapture final : public platform::DebugOutputObserver {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  // One entry per NKDbgPrintfW call, exactly as printed (line ends included).
  std::vector<std::u16string> Lines() const;
  std::vector<std::string> Utf8Lines() const;
  // The entries that contain `piece`.
  std::vector<std::u16string> LinesContaining(std::u16string_view piece) const;
  bool Contains(std::u16string_view piece) const { return !LinesContaining(piece).empty(); }
  void Clear();

 private:
  void OnDebugOutput(std::u16string_view text) override;

  mutable std::mutex lock_;
  std::vector<std::u16string> lines_;
};
