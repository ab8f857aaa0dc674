#include "debug_capture.h"

#include "platform/wide.h"

DebugOutputCapture::DebugOutputCapture() { platform::AddDebugOutputObserver(this); }

DebugOutputCapture::~DebugOutputCapture() { platform::RemoveDebugOutputObserver(this); }

void DebugOutputCapture::OnDebugOutput(std::u16string_view text) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.emplace_back(text);
}

std::vector<std::u16string> DebugOutputCapture::Lines() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

std::vector<std::string> DebugOutputCapture::Utf8Lines() const {
  std::vector<std::string> lines;
  // The lock is already released here: the loop walks a copy, so output printed meanwhile is not
  // held up.
  for (const std::u16string& line : Lines()) lines.push_back(platform::Utf16ToUtf8(line));
  return lines;
}

std::vector<std::u16string> DebugOutputCapture::LinesContaining(std::u16string_view piece) const {
  std::vector<std::u16string> found;
  for (const std::u16string& line : Lines()) {
    if (line.find(piece) != std::u16string::npos) found.push_back(line);
  }
  return found;
}

void DebugOutputCapture::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}
