#include "foundation/BString.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/CountedAllocation.h"
#include "platform/debug_output.h"
#include "platform/wide.h"

namespace {

// The capacity an assignment or GetString gives a handle that has no record.
constexpr std::int32_t kAssignedCapacity = 8;
// Longest texts the constructor and the assignment take (lengths are signed 32-bit).
constexpr std::size_t kConstructorLimit = 0x7FFFFFFF;
constexpr std::size_t kAssignmentLimit = 0x7FFFFFFE;

const WCHAR kEmptyText[1] = {0};

std::size_t BytesFor(std::size_t units) { return units * sizeof(WCHAR); }

// A record with no text and a count of 1.
BStringData* NewRecord() {
  void* block = CountedAlloc(sizeof(BStringData));
  if (!block) throw std::bad_alloc();
  return new (block) BStringData{0, 0, nullptr, 1};
}

// Drops one handle's reference; the last one frees the text and the record.
void Drop(BStringData* record) {
  if (record->refs <= 1) {
    CountedFree(record->text);
    CountedFree(record);
  } else {
    --record->refs;
  }
}

// Drops the record a handle held before an assignment, once the new text is in.
struct DropOnExit {
  BStringData* record;
  ~DropOnExit() {
    if (record) Drop(record);
  }
};

}  // namespace

BString::BString(LPCWSTR text) {
  if (!text) {
    NKDbgPrintfW(u"BString::Failure in (char *) constructor\n");
    return;
  }
  const std::size_t length = wcslen(text);
  if (length >= kConstructorLimit) {
    NKDbgPrintfW(u"BString::Failure in (char *) constructor, string too large\n");
    return;
  }
  try {
    AllocData(static_cast<std::int32_t>(length) + 1);
  } catch (const std::bad_alloc&) {
    Release();  // no destructor runs for a constructor that throws
    throw;
  }
  std::memcpy(m_Data->text, text, BytesFor(length + 1));
  m_Data->length = static_cast<std::int32_t>(length);
}

BString::BString(const BString& other) : m_Data(other.m_Data) {
  if (m_Data) ++m_Data->refs;
}

BString::~BString() { Release(); }

BString& BString::operator=(LPCWSTR text) {
  // The old record goes only after the copy, so that a text taken from this very
  // string stays readable while it is copied.
  DropOnExit previous{m_Data};
  m_Data = nullptr;
  if (!text) text = kEmptyText;
  std::size_t length = wcslen(text);
  if (length >= kAssignmentLimit) {
    NKDbgPrintfW(u"BString::Failure in =(const char *) operator, string too large\n");
    text = kEmptyText;
    length = 0;
  }
  if (length > 0 && alloc(static_cast<std::int32_t>(length)) != 0) return *this;  // left empty
  if (!m_Data) AllocData(kAssignedCapacity);
  std::memcpy(m_Data->text, text, BytesFor(length + 1));
  m_Data->length = static_cast<std::int32_t>(length);
  return *this;
}

BString& BString::operator=(const BString& other) {
  if (m_Data == other.m_Data) return *this;
  Release();
  m_Data = other.m_Data;
  if (m_Data) ++m_Data->refs;
  return *this;
}

int BString::GetLength() const { return m_Data ? m_Data->length : 0; }

LPCWSTR BString::GetString() {
  if (!m_Data) AllocData(kAssignedCapacity);
  return m_Data->text ? m_Data->text : kEmptyText;
}

int BString::alloc(std::int32_t n) {
  MakeUnique();
  if (!m_Data) AllocData(kAssignedCapacity);
  if (m_Data->Grow(n) != 0) {
    NKDbgPrintfW(u"BString::Failure in alloc\n");
    return -1;
  }
  return 0;
}

void BString::MakeUnique() {
  if (!m_Data || m_Data->refs < 2) return;
  BStringData* copy = NewRecord();
  // Without memory for the text the copy stays empty, and so does the string.
  copy->Grow(5);
  copy->Assign(m_Data);
  --m_Data->refs;
  m_Data = copy;
}

void BString::Release() {
  if (!m_Data) return;
  Drop(m_Data);
  m_Data = nullptr;
}

void BString::AllocData(std::int32_t n) {
  Release();
  n = std::max<std::int32_t>(n, 1);  // room for the terminator
  m_Data = NewRecord();
  auto* text = static_cast<WCHAR*>(CountedAlloc(BytesFor(static_cast<std::size_t>(n))));
  if (!text) throw std::bad_alloc();  // the record stays, with capacity 0 and no text
  text[0] = 0;
  m_Data->text = text;
  m_Data->capacity = n;
}
