// One buffer of the decode buffer pool: a picture's data block with its sizes, the
// path of its item, the taken flag and the two codes by which a reader on another
// thread tells whether the buffer holds a finished picture of a given item.
//
// The decode thread fills a buffer without a lock. At set-up for item i it writes
// end code i + 1, then begin code i, before it touches the data; when the picture is
// complete it writes end code i last. A reader accepts the buffer for item i only when
// both codes equal i before and after its copy of the data; a copy torn by a writer
// that took the buffer over fails the second test. Between the two code stores of a
// fill for i - 1, a buffer left by an unfinished fill for i reads i and i; the reader
// tells this apart by the item's slot, which forgot the buffer before that fill began.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"

// The data block of every buffer: exactly a 512 x 256 or 256 x 512 RGB565 texture.
inline constexpr DWORD kDecodeBufferBytes = 0x40000;

struct DecodeBuffer {
  static constexpr DWORD kInitialBeginCode = 123;
  static constexpr DWORD kInitialEndCode = 456;

  std::atomic<DWORD> m_BeginCode{kInitialBeginCode};
  std::atomic<DWORD> m_EndCode{kInitialEndCode};
  WCHAR m_Path[MAX_PATH] = {};
  // Written by the decode thread when a picture is finished, read by readers between
  // their two code tests: atomic words, so that a reader never sees half a word.
  std::atomic<DWORD> m_TextureWidth{0};
  std::atomic<DWORD> m_TextureHeight{0};
  std::atomic<DWORD> m_SourceWidth{0};
  std::atomic<DWORD> m_SourceHeight{0};
  BYTE* m_Data = nullptr;  // kDecodeBufferBytes inside a pool chunk; not owned
  BYTE m_InUse = 0;

  // Writer, before the data is written for `index`: no reader takes the buffer for a
  // valid picture of any item until FinishFill.
  void BeginFill(DWORD index) {
    // Release: a reader that sees this end code also sees that the buffer's former slot
    // has let it go.
    m_EndCode.store(index + 1, std::memory_order_release);
    // A reader that sees this begin code sees the end code above or a later one.
    m_BeginCode.store(index, std::memory_order_release);
    // The data written from here on is ordered after both codes.
    std::atomic_thread_fence(std::memory_order_release);
  }

  // Writer, once the picture of `index` and its sizes are complete.
  void FinishFill(DWORD index) { m_EndCode.store(index, std::memory_order_release); }

  // Reader, before the copy: both codes name `index`; when the end code is that of the
  // finished fill, the data and sizes written before it are visible. The begin code is
  // read first: the other way round, the end code i + 1 of a fill for item i could pass
  // together with the begin code of a next fill for item i + 1.
  bool HoldsPictureOf(DWORD index) const {
    return m_BeginCode.load(std::memory_order_acquire) == index &&
           m_EndCode.load(std::memory_order_acquire) == index;
  }

  // Reader, after the copy: no writer has taken the buffer over since HoldsPictureOf,
  // so the copy is whole.
  bool StillHoldsPictureOf(DWORD index) const {
    // The copy's reads are ordered before the codes read below.
    std::atomic_thread_fence(std::memory_order_acquire);
    return m_BeginCode.load(std::memory_order_relaxed) == index &&
           m_EndCode.load(std::memory_order_relaxed) == index;
  }

  // Renumbers the buffer's item after an earlier item left the list; both codes drop by
  // one, so a finished picture stays valid and an unfinished one stays unfinished.
  // Only while no other thread works on the buffers.
  void LowerCodes() {
    m_BeginCode.fetch_sub(1, std::memory_order_relaxed);
    m_EndCode.fetch_sub(1, std::memory_order_relaxed);
  }
};
