/*
 * Ties a descriptor's lifetime to its FileObject, which closes it on destruction, and lets other
 * code borrow the descriptor through a handle.
 */
#include "file_object.h"

#include <unistd.h>

namespace platform {

FileObject::FileObject(int descriptor, bool canRead, bool canWrite, std::string linuxPath)
    : m_descriptor(descriptor), m_canRead(canRead), m_canWrite(canWrite), m_linuxPath(std::move(linuxPath)) {}

FileObject::~FileObject() { close(m_descriptor); }

int FileDescriptorOf(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  return file ? file->Descriptor() : -1;
}

}  // namespace platform
