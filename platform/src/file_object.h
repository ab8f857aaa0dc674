// The kernel object behind a file handle: an open POSIX descriptor with the access
// the handle was opened for.
#pragma once

#include <string>

#include "kernel_object.h"

namespace platform {

class FileObject : public KernelObject {
 public:
  FileObject(int descriptor, bool canRead, bool canWrite, std::string linuxPath);
  ~FileObject() override;  // closing the descriptor also drops its share-mode locks
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  int Descriptor() const { return m_descriptor; }
  bool CanRead() const { return m_canRead; }
  bool CanWrite() const { return m_canWrite; }
  const std::string& LinuxPath() const { return m_linuxPath; }

 private:
  int m_descriptor;
  bool m_canRead;
  bool m_canWrite;
  std::string m_linuxPath;
};

// The descriptor of an open file handle, -1 (with ERROR_INVALID_HANDLE) when the
// handle is not a file. It stays valid only while the handle is open; dup it to
// keep it longer.
int FileDescriptorOf(HANDLE handle);

}  // namespace platform
