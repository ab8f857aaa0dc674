// BString: the service's reference-counted, copy-on-write UTF-16 string. Copies
// share one BStringData record; assigning a wide string gives the handle a fresh
// record; the last handle to let go frees it. Memory comes from the counted heap.
// A record or text block that cannot be allocated raises std::bad_alloc; every
// other failure is printed to the kernel debug output.
#pragma once

#include <cstdint>

#include "foundation/BStringData.h"
#include "platform/types.h"

class BString {
 public:
  BString() = default;
  // A record of capacity exactly L + 1 holding the L units. Null: the empty string.
  BString(LPCWSTR text);
  // Shares the other's record.
  BString(const BString& other);
  ~BString();

  // A fresh record: capacity 8 below 8 units, else the smallest power of two above
  // the length. Null assigns the empty text.
  BString& operator=(LPCWSTR text);
  // Shares the other's record.
  BString& operator=(const BString& other);

  int GetLength() const;
  // The text, for reading only (it may be shared); never null. An empty handle is
  // first given an empty record of capacity 8.
  LPCWSTR GetString();
  // The record, for inspection; null for an empty handle.
  const BStringData* GetData() const { return m_Data; }

  // Makes the record private and gives it room for n units and the terminator.
  // 0 on success, -1 when the growth failed (printed).
  int alloc(std::int32_t n);
  // Gives a shared record's handle a private copy of the text.
  void MakeUnique();
  // Lets go of the record; the handle becomes empty.
  void Release();
  // Points the handle, released first, to a new empty record of capacity n (at least 1).
  void AllocData(std::int32_t n);

 private:
  BStringData* m_Data = nullptr;
};
