/*
 * Serves positioned reads from borrowed memory or an owned file descriptor, and sequential reads
 * on top of them. ReadAt keeps no position, so ByteReader tracks its own and passes it down. A
 * descriptor has one owning ByteSource: moves empty the old object, and the destructor closes what
 * is left.
 */
#include "byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace caps {

ByteSource::ByteSource(ByteSource&& other) noexcept
    : memory_(other.memory_), descriptor_(other.descriptor_), size_(other.size_) {
  // Emptied so that the other object's destructor does not close the descriptor now held here.
  other.memory_ = nullptr;
  other.descriptor_ = -1;
  other.size_ = 0;
}

ByteSource& ByteSource::operator=(ByteSource&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor and then keep its number.
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    memory_ = other.memory_;
    descriptor_ = other.descriptor_;
    size_ = other.size_;
    other.memory_ = nullptr;
    other.descriptor_ = -1;
    other.size_ = 0;
  }
  return *this;
}

ByteSource::~ByteSource() {
  if (descriptor_ >= 0) close(descriptor_);
}

ByteSource ByteSource::FromMemory(const std::uint8_t* data, std::size_t size) {
  ByteSource source;
  source.memory_ = data;
  source.size_ = size;
  return source;
}

ByteSource ByteSource::FromFile(int descriptor, std::uint64_t size) {
  ByteSource source;
  source.descriptor_ = descriptor;
  source.size_ = size;
  return source;
}

CapsResult ByteSource::Duplicate(ByteSource* copy) const {
  // The copy borrows the same block, which must outlive both sources.
  if (descriptor_ < 0) {
    *copy = FromMemory(memory_, size_);
    return CERR_OK;
  }
  int descriptor = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return CERR_IO_ERROR;
  *copy = FromFile(descriptor, size_);
  return CERR_OK;
}

std::size_t ByteSource::ReadAt(std::uint64_t offset, void* into, std::size_t length) const {
  if (offset >= size_) return 0;
  // Comparing with the remainder avoids an overflow in offset + length. With size 100, offset 90
  // and length 20, 10 bytes are copied.
  if (length > size_ - offset) length = static_cast<std::size_t>(size_ - offset);
  if (memory_) {
    std::memcpy(into, memory_ + offset, length);
    return length;
  }
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = pread(descriptor_, static_cast<char*>(into) + done, length - done,
                        static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // An error, or a file shorter than size_, ends the loop; the caller sees a short count.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t ByteReader::Read(void* into, std::size_t length) {
  // Memory needs no buffering, and a large read would gain nothing from it. The buffered range
  // stays valid for later small reads.
  if (source_->Memory() || length >= kBufferBytes) {
    std::size_t got = source_->ReadAt(position_, into, length);
    position_ += got;
    return got;
  }
  auto* out = static_cast<std::uint8_t*>(into);
  std::size_t done = 0;
  while (done < length) {
    // The position is checked against the buffered range on each round, so Seek and Skip need not
    // reset the buffer. A 10-byte read at 16380 takes 4 bytes from a full first buffer, refills it
    // at 16384 and takes 6 more.
    if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferBytes_) {
      bufferStart_ = position_;
      bufferBytes_ = source_->ReadAt(position_, buffer_, kBufferBytes);
      if (bufferBytes_ == 0) break;
    }
    std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
    std::size_t piece = bufferBytes_ - offset < length - done ? bufferBytes_ - offset : length - done;
    std::memcpy(out + done, buffer_ + offset, piece);
    done += piece;
    position_ += piece;
  }
  return done;
}

}  // namespace caps
