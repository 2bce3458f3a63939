// Benchmarks of the question and board arithmetic: composite lists, divisors and question draws.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "play/numbers.hpp"

namespace {

using zorbel::play::Operation;

// The whole list the last level needs; it is built on every scene build.
void BM_BuildCompositeListLevel15(benchmark::State& state) {
  for (auto _ : state) {
    auto list = zorbel::play::buildCompositeList(15);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_BuildCompositeListLevel15)->Unit(benchmark::kMicrosecond);

// Every prime test that building the level 15 list makes.
void BM_IsPrimeUpTo871(benchmark::State& state) {
  for (auto _ : state) {
    int primes = 0;
    for (std::int64_t n = 2; n <= 871; ++n) primes += zorbel::play::isPrime(n) ? 1 : 0;
    benchmark::DoNotOptimize(primes);
  }
}
BENCHMARK(BM_IsPrimeUpTo871)->Unit(benchmark::kMicrosecond);

// One question on the largest answer of the game.
void BM_MathEqGenDivision871(benchmark::State& state) {
  zorbel::engine::Random random;
  zorbel::engine::Log log;
  log.setSink({});
  zorbel::play::QuestionGenerator gen(Operation::Division, random, log, false);
  for (auto _ : state) {
    auto pair = gen.mathEqGen(871);
    benchmark::DoNotOptimize(pair);
  }
}
BENCHMARK(BM_MathEqGenDivision871);

}  // namespace
