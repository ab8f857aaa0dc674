// What the separately started users of one image cache (the program cache_user)
// and the test or campaign that starts them tell each other: a board in a file that
// each of them maps, with the stores begun and completed per key and the outcome of
// every read.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace cache_users {

constexpr unsigned kOwnedKeys = 100;  // each written by one user only; more than the store holds
constexpr unsigned kSharedKeys = 3;   // written by every user, and read the most
constexpr unsigned kKeys = kOwnedKeys + kSharedKeys;
constexpr unsigned kStopKey = 500;    // the key a user stores when it stops inside a push

struct Board {
  std::atomic<unsigned> go;  // users asked to wait start once it is set
  std::atomic<unsigned> nextGeneration;
  std::atomic<unsigned> started[kKeys];    // the generation of the latest store begun
  std::atomic<unsigned> completed[kKeys];  // the generation of the latest store that returned true
  std::atomic<unsigned> goodReads;
  std::atomic<unsigned> wrongReads;  // another key's or generation's bytes, torn, or empty
  std::atomic<unsigned> staleReads;  // older than a store that had completed before the read
  std::atomic<unsigned> misses;
  std::atomic<unsigned> storesDone;
  std::atomic<unsigned> operationsDone;
  std::atomic<unsigned> startsDone;
  std::atomic<unsigned> failedStarts;
  std::atomic<unsigned> rebuilds;  // "Abnormal closed. Re-construct file cache"
  std::atomic<unsigned> resets;    // a table reset because a holder died or it was damaged
  std::atomic<unsigned> stopped;   // users stopped inside a push right after the table's Add
  std::atomic<unsigned> ended;     // users that ended normally
  std::atomic<unsigned> release;   // users asked to hold on end once it is set
};

// Maps the board file, creating it zero-filled when `create`; null on failure.
inline Board* MapBoard(const std::string& path, bool create) {
  const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0600);
  if (descriptor < 0) return nullptr;
  if (create && ftruncate(descriptor, sizeof(Board)) != 0) {
    close(descriptor);
    return nullptr;
  }
  void* memory = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  close(descriptor);
  return memory == MAP_FAILED ? nullptr : static_cast<Board*>(memory);
}

inline void UnmapBoard(Board* board) { munmap(board, sizeof(Board)); }

}  // namespace cache_users
