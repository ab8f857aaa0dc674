/*
 * Keeps the newest debug output lines in a bounded queue under running numbers and copies each new
 * one to a log file while one is open. Printing threads enter through OnDebugOutput, readers
 * through Mark and then Lines. One mutex guards the queue, the counter and the file together, so a
 * line's number and its place in the queue always agree.
 */
#include "DebugOutputWatch.h"

#include <algorithm>
#include <cerrno>

#include "platform/wide.h"

namespace shell {

DebugOutputWatch& DebugOutputWatch::Instance() {
  static DebugOutputWatch* watch = new DebugOutputWatch();  // outlives every printing thread
  return *watch;
}

DebugOutputWatch::DebugOutputWatch() { platform::AddDebugOutputObserver(this); }

bool DebugOutputWatch::LogToFile(const std::string& path, int* error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  *error = file ? 0 : errno;
  std::lock_guard<std::mutex> hold(m_Lock);
  if (m_File) std::fclose(m_File);
  m_File = file;
  return file != nullptr;
}

unsigned long long DebugOutputWatch::Mark() {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Next;
}

std::vector<std::string> DebugOutputWatch::Lines(unsigned long long mark, const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  std::lock_guard<std::mutex> hold(m_Lock);
  const unsigned long long oldest = m_Next - m_Lines.size();
  for (unsigned long long n = std::max(mark, oldest); n < m_Next; ++n) {
    const std::string& line = m_Lines[n - oldest];
    if (std::any_of(texts.begin(), texts.end(),
                    [&line](const std::string& text) { return line.find(text) != std::string::npos; }))
      lines.push_back(line);
  }
  return lines;
}

void DebugOutputWatch::OnDebugOutput(std::u16string_view text) {
  std::string line = platform::Utf16ToUtf8(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::lock_guard<std::mutex> hold(m_Lock);
  if (m_File) std::fprintf(m_File, "%s\n", line.c_str());
  m_Lines.push_back(std::move(line));
  if (m_Lines.size() > kKeptLines) m_Lines.pop_front();
  // Dropped lines stay counted, so earlier marks remain valid.
  ++m_Next;
}

}  // namespace shell
