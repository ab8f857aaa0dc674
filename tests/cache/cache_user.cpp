// One user of the shared image cache, started as a program of its own by the tests
// and the campaigns: it starts the cache on the root it is given, stores and reads
// at random, checks every read byte for byte, notes everything on the board, and
// ends normally, or stops inside a push for its starter to kill it.
//
//   cache_user ROOT BOARD [name=value...]
//     id, users         this user's number and how many share the owned keys (0, 1)
//     operations        mixed stores and reads before the end (1000); 0 with forever=1
//     seed              of the random choices (id)
//     wait=1            start only once the board's go is set
//     after=N           start only once the board counts N stores
//     forever=1         store and read until killed
//     hold=1            after the operations, end only once the board's release is set
//     check=1           first read every key and kStopKey
//     fill=N            then store keys 0 to N - 1 (before the operations)
//     ended=N           before stopping, wait until the board counts N normal ends
//     stop=1            after the operations, stop inside a push of kStopKey right after
//                       the table's Add, and wait there to be killed
// Exit status: 0 after a normal end, 2 when the cache could not be started, 3 when
// the board never came to a point waited for.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DebLog/DebLoggerInstance.h"
#include "cache_keys.h"
#include "cache_user_board.h"
#include "engine/FileCache.h"
#include "foundation/CountedAllocation.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/root.h"

namespace {

using namespace cache_keys;
using namespace cache_users;

cache_users::Board* g_board = nullptr;

// Counts the lines that tell of a rebuild or a reset.
class Watch final : public platform::DebugOutputObserver {
 public:
  void OnDebugOutput(std::u16string_view text) override {
    if (text.find(u"Abnormal closed. Re-construct file cache") != std::u16string_view::npos) g_board->rebuilds++;
    if (text.find(u"table reset !") != std::u16string_view::npos) g_board->resets++;
  }
};

// Waits for the board to reach a point that its starter is sure to bring; false when
// it never comes (the starter or another user failed).
template <class Reached>
bool AwaitBoard(Reached reached) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reached()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

void StopHere() {
  g_board->stopped++;
  for (;;) pause();
}

class User {
 public:
  User(FileCache& cache, Board& board, unsigned id, unsigned users, unsigned seed)
      : cache_(cache), board_(board), id_(id), users_(users), random_(seed) {}

  void Store(unsigned key, DWORD size) {
    const unsigned generation = board_.nextGeneration.fetch_add(1) + 1;
    if (key < kOwnedKeys) board_.started[key].store(generation);
    const auto bytes = Pattern(key, generation, size);
    const bool stored = cache_.Push(PathFor(key).c_str(), TimeFor(key), bytes.data(), size);
    if (stored && key < kOwnedKeys) board_.completed[key].store(generation);
    board_.storesDone++;
  }

  // A successful read must hold the bytes of one store of that key, whole, and for a
  // key with one writer no older than the store completed before the read began.
  void ReadAndCheck(unsigned key) {
    const unsigned completedBefore = key < kOwnedKeys ? board_.completed[key].load() : 0;
    BYTE* block = nullptr;
    DWORD size = 0;
    const bool read = cache_.GetCacheDirect(PathFor(key).c_str(), TimeFor(key), &block, &size);
    std::vector<BYTE> bytes;
    if (read) bytes.assign(block, block + size);
    CountedFree(block);
    if (!read) {
      board_.misses++;
      return;
    }
    const unsigned startedAfter = key < kOwnedKeys ? board_.started[key].load() : ~0u;
    unsigned storedKey = ~0u, generation = 0;
    if (bytes.size() >= 8) {
      std::memcpy(&storedKey, bytes.data(), 4);
      std::memcpy(&generation, bytes.data() + 4, 4);
    }
    if (storedKey != key || bytes != Pattern(key, generation, size)) {
      board_.wrongReads++;
    } else if (generation < completedBefore || generation > startedAfter) {
      board_.staleReads++;
    } else {
      board_.goodReads++;
    }
  }

  DWORD SizeFor() {
    std::uniform_int_distribution<DWORD> small(16, 20000), any(16, 73728);
    return random_() % 8 == 0 ? any(random_) : small(random_);
  }

  // Stores its own keys and the shared ones and reads any key, at random.
  void Operate() {
    const unsigned choice = random_() % 10;
    if (choice < 3) {
      unsigned key = random_() % kOwnedKeys;
      key -= key % users_;
      key += id_;
      if (key < kOwnedKeys) Store(key, SizeFor());
    } else if (choice < 5) {
      Store(kOwnedKeys + random_() % kSharedKeys, 40000 + random_() % 30000);
    } else if (choice < 8) {
      ReadAndCheck(kOwnedKeys + random_() % kSharedKeys);
    } else {
      ReadAndCheck(random_() % kKeys);
    }
    board_.operationsDone++;
  }

 private:
  FileCache& cache_;
  Board& board_;
  unsigned id_, users_;
  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cache_user ROOT BOARD [name=value...]\n");
    return 64;
  }
  std::map<std::string, unsigned long> options = {{"users", 1}, {"operations", 1000}};
  for (int i = 3; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (!equals) return 64;
    options[std::string(argv[i], static_cast<std::size_t>(equals - argv[i]))] = std::strtoul(equals + 1, nullptr, 10);
  }
  auto option = [&](const char* name) { return options.count(name) ? options[name] : 0ul; };

  platform::SetRootDirectory(argv[1]);
  platform::SetDebugOutputToStderr(false);
  g_board = MapBoard(argv[2], false);
  if (!g_board) return 65;
  Board& board = *g_board;
  static Watch watch;  // for the life of the process
  platform::AddDebugOutputObserver(&watch);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZAV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegCloseKey(key);
  }
  DebLoggerInstance::Restart();

  if (!AwaitBoard([&] { return !option("wait") || board.go.load(); }) ||
      !AwaitBoard([&] { return board.storesDone.load() >= option("after"); })) {
    return 3;
  }

  const unsigned id = static_cast<unsigned>(option("id"));
  int status = 0;
  {
    auto cache = std::make_unique<FileCache>();
    if (!cache->Init()) {
      board.failedStarts++;
      status = 2;
    } else {
      board.startsDone++;
      User user(*cache, board, id, static_cast<unsigned>(option("users")),
                static_cast<unsigned>(options.count("seed") ? option("seed") : id));
      if (option("check")) {
        for (unsigned key = 0; key < kKeys; ++key) user.ReadAndCheck(key);
        user.ReadAndCheck(kStopKey);
      }
      for (unsigned key = 0; key < option("fill"); ++key) user.Store(key, 1000 + key);
      for (unsigned long done = 0; option("forever") || done < option("operations"); ++done) user.Operate();
      if (!AwaitBoard([&] { return board.ended.load() >= option("ended"); })) status = 3;
      if (option("stop") && status == 0) {
        file_cache_testing::SetAfterAddHook(&StopHere);
        user.Store(kStopKey, 5000);
      }
      if (!AwaitBoard([&] { return !option("hold") || board.release.load(); })) status = 3;
      cache.reset();  // the normal end
      board.ended++;
    }
  }
  DebLoggerInstance::Stop();
  return status;
}
