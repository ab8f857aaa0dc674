// The begin and end codes of a decode buffer under a writer that keeps taking the
// buffer over while a reader copies it without a lock.
#include "engine/DecodeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/ValidatedReadScope.h"

namespace {

constexpr DWORD kRounds = 3000;

TEST(DecodeBufferTest, ACopyThatPassesBothCodeTestsIsAWholePictureOfItsItem) {
  std::vector<BYTE> block(kDecodeBufferBytes);
  DecodeBuffer buffer;
  buffer.m_Data = block.data();
  std::atomic<bool> writing{true};

  // Fills the buffer for item after item, in pieces, as a decode renders step by step.
  std::thread writer([&] {
    for (DWORD item = 0; item < kRounds; ++item) {
      buffer.BeginFill(item);
      for (DWORD at = 0; at < kDecodeBufferBytes; at += 0x4000) {
        std::memset(buffer.m_Data + at, static_cast<int>(item & 0xFF), 0x4000);
      }
      buffer.FinishFill(item);
      // Every other picture stays a moment, so that whole copies are made too.
      if (item % 2) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    writing = false;
  });

  std::vector<BYTE> copy(kDecodeBufferBytes);
  std::size_t accepted = 0;
  std::size_t torn = 0;
  DWORD tornAccepted = kRounds;  // the item of a torn copy that passed both tests
  while (writing && tornAccepted == kRounds) {
    const DWORD item = buffer.m_BeginCode.load();
    if (!buffer.HoldsPictureOf(item)) continue;
    {
      ValidatedReadScope copyMayBeTorn;
      std::memcpy(copy.data(), buffer.m_Data, kDecodeBufferBytes);
    }
    if (!buffer.StillHoldsPictureOf(item)) {
      ++torn;
      continue;
    }
    ++accepted;
    const BYTE expected = static_cast<BYTE>(item & 0xFF);
    if (!std::all_of(copy.begin(), copy.end(), [expected](BYTE b) { return b == expected; })) tornAccepted = item;
  }
  writer.join();
  EXPECT_EQ(tornAccepted, kRounds) << "accepted a torn copy of item " << tornAccepted;
  RecordProperty("accepted", static_cast<int>(accepted));
  RecordProperty("torn", static_cast<int>(torn));
  EXPECT_TRUE(buffer.HoldsPictureOf(kRounds - 1));
}

}  // namespace
