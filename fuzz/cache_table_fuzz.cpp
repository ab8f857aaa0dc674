// The image cache table as another process or a damaged file may leave it: a valid
// table with entries, patched with words from the input, then table operations
// chosen by the input. No operation may reach outside the table, and a table that
// passes the check stays sound through the operations as the cache calls them (a
// key is added only when it is absent, with a size that fits a slot).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/FileCacheManager.h"
#include "engine/FileCacheTable.h"
#include "platform/debug_output.h"

namespace {

using file_cache_table::kTableBytes;
using file_cache_table::Table;

struct Input {
  const std::uint8_t* data;
  std::size_t size;

  bool Empty() const { return size == 0; }
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::uint32_t Word() {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return word;
  }
};

void KeyFor(std::uint32_t number, WCHAR (&key)[33]) {
  static const char digits[] = "0123456789ABCDEF";
  const std::uint32_t mixed = number * 2654435761u;
  for (int i = 0; i < 32; ++i) {
    const unsigned digit = ((mixed >> ((i % 8) * 4)) & 15) ^ static_cast<unsigned>(i / 8);
    key[i] = static_cast<WCHAR>(digits[digit]);
  }
  key[32] = 0;
}

}  // namespace

// The rejections are logged; the output would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugOutputToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  auto table = std::make_unique<Table>();  // exactly the table's size, so overruns are caught
  table->header.slotSize = file_cache_table::kSlotSize;
  table->header.maxFileCount = file_cache_table::kMaxFileCount;
  FileCacheManager manager;
  manager.Attach(table.get());

  DWORD slot = 0, value = 0;
  WCHAR key[33];
  const unsigned entries = input.Byte() % 100;
  for (unsigned n = 0; n < entries; ++n) {
    KeyFor(n, key);
    manager.Add(key, n, &slot);
  }

  // Damage: words written anywhere in the table.
  const unsigned patches = input.Byte() % 16;
  for (unsigned p = 0; p < patches; ++p) {
    const std::uint32_t offset = input.Word() % (kTableBytes - 3);
    const std::uint32_t word = input.Word();
    std::memcpy(reinterpret_cast<std::uint8_t*>(table.get()) + offset, &word, sizeof word);
  }
  const bool sound = manager.CheckTable();

  while (!input.Empty()) {
    const std::uint8_t operation = input.Byte();
    KeyFor(input.Byte() % 128, key);
    if (sound && (operation % 8 == 0 || operation % 8 == 6)) {
      if (!manager.Modify(key)) manager.Add(key, input.Word() % (file_cache_table::kSlotSize + 1), &slot);
      if (!manager.CheckTable()) __builtin_trap();
      continue;
    }
    switch (operation % 8) {
      case 0: manager.Add(key, input.Word(), &slot); break;
      case 1: manager.Modify(key); break;
      case 2: manager.GetCacheSizeAndIndex(key, &slot); break;
      case 3: manager.WriteVersion(key, operation & 1, &value); break;
      case 4: manager.GetVersion(key, &value); break;
      case 5: manager.CheckVersion(key, input.Word()); break;
      case 6: {
        file_cache_table::FileEntry entry{};
        std::memcpy(entry.key, key, sizeof key);
        entry.slot = input.Word();
        manager.InsertSorted(entry, input.Word() % 200);
        break;
      }
      default: manager.CheckTable(); break;
    }
    if (sound && !manager.CheckTable()) __builtin_trap();
  }
  return 0;
}
