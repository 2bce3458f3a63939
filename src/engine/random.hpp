// The game's seeded random source of uniform whole numbers.
#pragma once
#include <cstdint>
#include <random>

namespace zorbel::engine {

// The game's one random source: uniform whole numbers, both ends included,
// reseeded from the clock's whole seconds wherever a scene asks for it.
class Random {
 public:
  // Starts a new sequence; the same seed gives the same draws.
  void seed(std::uint64_t value) { engine_.seed(value); }

  // A uniform whole number in [lo, hi]; lo when hi < lo.
  std::int64_t uniform(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
  }

  // A uniform fraction in [0, 1), for effects that need no exact sequence.
  double fraction() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937_64 engine_{0};
};

}  // namespace zorbel::engine
