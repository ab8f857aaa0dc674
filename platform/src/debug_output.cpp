// The kernel debug output: stderr as UTF-8 and the list of observers.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/wide.h"

namespace platform {
namespace {

// One lock guards the switch and the list. It is also held while a text goes out, so the texts of
// different threads do not mix.
struct DebugOutput {
  std::mutex lock;
  bool toStderr = true;
  std::vector<DebugOutputObserver*> observers;

  DebugOutput() {
    const char* setting = std::getenv("VISTOREL_DEBUG_OUTPUT");
    // Just the exact value "0" turns stderr off; an unset variable or "00" leaves it on.
    toStderr = !(setting && std::strcmp(setting, "0") == 0);
  }
};

DebugOutput& Output() {
  static DebugOutput* output = new DebugOutput;  // outlives every static destructor
  return *output;
}

// write may take a part of the bytes, so the loop goes on from what is done.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nothing more can be done about a broken stderr
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

void SetDebugOutputToStderr(bool enabled) {
  DebugOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.lock);
  output.toStderr = enabled;
}

void AddDebugOutputObserver(DebugOutputObserver* observer) {
  if (!observer) return;
  DebugOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.lock);
  auto& observers = output.observers;
  // Adding an observer twice has no effect, so it hears a text once and one removal is enough.
  if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

// Observers are called under this same lock, so once this returns no other thread is still inside
// a call to the removed one.
void RemoveDebugOutputObserver(DebugOutputObserver* observer) {
  DebugOutput& output = Output();
  std::lock_guard<std::mutex> guard(output.lock);
  auto& observers = output.observers;
  observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

}  // namespace platform

void NKDbgPrintfW(LPCWSTR format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::u16string text = platform::FormatWideStringV(format, args);
  va_end(args);

  platform::DebugOutput& output = platform::Output();
  std::lock_guard<std::mutex> guard(output.lock);
  if (output.toStderr) platform::WriteAll(STDERR_FILENO, platform::Utf16ToUtf8(text));
  // Runs in order of registration, also when stderr is off. The lock is held and not recursive: an
  // observer must not print, add or remove observers from within this call.
  for (platform::DebugOutputObserver* observer : output.observers) observer->OnDebugOutput(text);
}
