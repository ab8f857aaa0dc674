// The base of the decoders whose rows lie uncompressed at fixed places in the data
// (BMP, WBMP): rows are read by position, a step's worth at a time, from the
// region's top on, so the rows above it are never read. Rows or pixels the data does
// not hold show the fixed background; a row with no stored byte costs only a fill.
#pragma once

#include "decoder.h"

namespace caps {

class StoredRowDecoder : public Decoder {
 public:
  CapsResult Start(const DecodeRegion& region, ImageSize* decoded) final;
  CapsResult Step(RowReceiver& receiver, bool* finished) final;

 protected:
  StoredRowDecoder(ByteSource source, MemoryBudget& budget);

  // Converts row_, of which the data held the first `storedBytes` bytes, into rgb_.
  virtual void ConvertRow(std::size_t storedBytes) = 0;

  // Set by the derived ReadHeader.
  ByteSource source_;
  bool headerRead_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool bottomUp_ = false;         // the data holds the bottom row first
  std::uint64_t pixelOffset_ = 0;  // of the first stored row
  std::uint64_t rowBytes_ = 0;     // from one stored row to the next

  BudgetArray<std::uint8_t> row_;  // one stored row
  BudgetArray<std::uint8_t> rgb_;  // the row as RGB triplets

 private:
  MemoryBudget& budget_;
  bool started_ = false;
  std::uint32_t nextRow_ = 0;
};

}  // namespace caps
