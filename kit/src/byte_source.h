// The bytes of an encoded image: a block in memory (borrowed) or an open file
// (owned). Reads are positioned, so copies of one file never disturb each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "caps/caps_types.h"

namespace caps {

class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(ByteSource&& other) noexcept;
  ByteSource& operator=(ByteSource&& other) noexcept;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ~ByteSource();

  static ByteSource FromMemory(const std::uint8_t* data, std::size_t size);
  // Takes over the descriptor.
  static ByteSource FromFile(int descriptor, std::uint64_t size);

  // A second source on the same bytes (a file gets a descriptor of its own).
  CapsResult Duplicate(ByteSource* copy) const;

  std::uint64_t Size() const { return size_; }
  // The bytes themselves for a source in memory; null for a file.
  const std::uint8_t* Memory() const { return memory_; }

  // Copies up to `length` bytes from `offset`; fewer at the end of the data or when
  // the file cannot be read.
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t length) const;

 private:
  const std::uint8_t* memory_ = nullptr;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

// Sequential reading from a ByteSource; a file is read through a buffer of the
// reader's own, so that the small reads of the codecs cost no system call each.
class ByteReader {
 public:
  explicit ByteReader(const ByteSource& source, std::uint64_t position = 0) : source_(&source), position_(position) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Bytes read; fewer than asked at the end of the data.
  std::size_t Read(void* into, std::size_t length);
  bool ReadAll(void* into, std::size_t length) { return Read(into, length) == length; }
  bool ReadByte(std::uint8_t* value) { return ReadAll(value, 1); }

  std::uint64_t Position() const { return position_; }
  void Seek(std::uint64_t position) { position_ = position; }
  void Skip(std::uint64_t count) { position_ += count; }

 private:
  static constexpr std::size_t kBufferBytes = 16384;

  const ByteSource* source_;
  std::uint64_t position_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferBytes_ = 0;
  std::uint8_t buffer_[kBufferBytes];
};

}  // namespace caps
