// Starting programs with posix_spawn: the program named by a device path, the
// arguments split from a command text, the environment of the caller. A thread per
// started program reaps it when it ends.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "file_paths.h"
#include "platform/handles.h"
#include "platform/processes.h"
#include "platform/root.h"
#include "platform/wide.h"

extern char** environ;

namespace platform {
namespace {

// Splits at blanks outside quotes, with the Windows rules for quotes and backslashes: a "b c" d
// gives the three arguments a, b c and d.
std::vector<std::u16string> SplitCommandLine(std::u16string_view text) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  const std::size_t n = text.size();
  for (;;) {
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    // Checked after the blanks are skipped, so trailing blanks add no argument, while a pair of
    // quotes alone still adds an empty one.
    if (i >= n) break;
    std::u16string argument;
    bool quoted = false;
    while (i < n) {
      const char16_t c = text[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        std::size_t slashes = 0;
        while (i < n && text[i] == u'\\') {
          ++slashes;
          ++i;
        }
        // Backslashes are special only in front of a quote, where each pair gives one. Two and a
        // quote give one backslash, and the quote is left for the next pass to open or close
        // quoting; three and a quote give one backslash and a literal quote.
        if (i < n && text[i] == u'"') {
          argument.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            argument.push_back(u'"');
            ++i;
          }
        } else {
          argument.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        // Inside quotes a doubled quote stands for one literal quote, and quoting goes on.
        if (quoted && i + 1 < n && text[i + 1] == u'"') {
          argument.push_back(u'"');
          i += 2;
          continue;
        }
        // A quote does not end the argument, so a"b c"d is the single argument ab cd.
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(c);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

// Starts `program` with `arguments`; false with the last error set.
bool Spawn(LPCWSTR program, LPCWSTR commandLine, DWORD* processId) {
  if (!program || !*program) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string path;
  if (!ResolveFilePath(program, &path)) return false;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    SetLastError(Win32ErrorForPath(errno, path));
    return false;
  }
  // The execute bit on a directory means search permission, so access alone would let a directory
  // through.
  if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The resolved path becomes argv[0], so the command text supplies only the arguments after it.
  std::vector<std::string> texts{path};
  for (const std::u16string& argument : SplitCommandLine(commandLine ? std::u16string_view(commandLine) : u""))
    texts.push_back(Utf16ToUtf8(argument));
  // Pointers are taken only once texts is complete, since growing the vector could move the
  // strings. The same holds for envp.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // The program works on the caller's root.
  std::vector<std::string> environment{"VISTOREL_ROOT=" + RootDirectory()};
  // An inherited entry is skipped so that the child sees one value; 14 is the length of the prefix
  // with its equals sign.
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "VISTOREL_ROOT=", 14) != 0) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  // posix_spawn returns the error number itself, so errno is not read here.
  const int result = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (result != 0) {
    SetLastError(result == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(result));
    return false;
  }
  // The thread outlives this call and so captures the process id by value. A wait interrupted by a
  // signal is repeated.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  if (processId) *processId = static_cast<DWORD>(child);
  return true;
}

}  // namespace
}  // namespace platform

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  return platform::Spawn(info->lpFile, info->lpParameters, nullptr) ? TRUE : FALSE;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPCWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD, LPVOID, LPCWSTR, STARTUPINFOW*, PROCESS_INFORMATION* processInformation) {
  DWORD processId = 0;
  if (!platform::Spawn(applicationName, commandLine, &processId)) return FALSE;
  // The caller receives the process id but no handles, so it has nothing to wait on or close.
  if (processInformation) *processInformation = PROCESS_INFORMATION{nullptr, nullptr, processId, 0};
  return TRUE;
}
