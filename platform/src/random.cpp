// The system random number source: a Mersenne Twister, seeded from the system's
// entropy unless a test seeds it.
#include <mutex>
#include <random>

#include "platform/clock.h"

namespace platform {
namespace {

struct RandomSource {
  std::mutex lock;
  std::mt19937 engine{std::random_device{}()};
};

RandomSource& Source() {
  static RandomSource* source = new RandomSource;  // outlives every static destructor
  return *source;
}

}  // namespace

namespace testing {

void SeedRandom(std::uint32_t seed) {
  RandomSource& source = Source();
  std::lock_guard<std::mutex> guard(source.lock);
  source.engine.seed(seed);
}

}  // namespace testing
}  // namespace platform

DWORD Random() {
  platform::RandomSource& source = platform::Source();
  std::lock_guard<std::mutex> guard(source.lock);
  return static_cast<DWORD>(source.engine());
}
