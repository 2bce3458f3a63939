// Costs of the engine's own machinery, measured with the virtual clock.
#include <benchmark/benchmark.h>

#include "engine/clock.hpp"
#include "engine/engine.hpp"
#include "engine/timers.hpp"

using namespace zorbel::engine;

// One million one-shot timers scheduled, then all fired.
static void MillionOneShotTimers(benchmark::State& state) {
  for (auto _ : state) {
    Clock clock;
    Timers timers(clock);
    std::int64_t fired = 0;
    for (int i = 0; i < 1'000'000; ++i) timers.after(i % 5000, [&fired] { ++fired; });
    clock.advanceTo(msToUs(6000));
    benchmark::DoNotOptimize(fired);
    if (fired != 1'000'000) state.SkipWithError("not every timer fired");
  }
}
BENCHMARK(MillionOneShotTimers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Ten virtual minutes of a still scene, stepped in 60 Hz frames as the headless run does.
static void TenIdleMinutesHeadless(benchmark::State& state) {
  for (auto _ : state) {
    EngineOptions o;
    Engine engine(o);
    engine.stage.sceneLayer().insert(std::make_unique<Group>());
    engine.advanceTo(msToUs(10 * 60 * 1000));
    benchmark::DoNotOptimize(engine.clock.now());
  }
}
BENCHMARK(TenIdleMinutesHeadless)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
