// The play scene's fire in steady state: how many particles live at once and what
// one frame of the particle facility costs.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/assets.hpp"
#include "engine/clock.hpp"
#include "engine/display/canvas.hpp"
#include "engine/display/group.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/particles/particles.hpp"
#include "engine/random.hpp"

#include "play/effects.hpp"

using namespace zorbel::engine;

namespace {

// Measures one 60 Hz step of the particle facility once births and deaths have settled. Fire joins
// clock, frame listeners, random source and particles, hangs three kinds on one emitter and runs
// 600 frames while it is built, so the timed loops start from a burning fire. Each benchmark steps
// frame(), samples the living count and hands the sum, extremes and frame count to report(). The
// drawing variant also sends the emitter to a canvas that only counts images.
ParticleKind fireKind() { return zorbel::play::fireParticles(); }
ParticleKind sparkKind() { return zorbel::play::sparkParticles(); }
ParticleKind smokeKind() { return zorbel::play::smokeParticles(); }

// Counts what would be drawn, so drawing costs only the facility's own work.
class NullCanvas : public Canvas {
 public:
  std::size_t images = 0;
  void image(const std::string&, const Affine&, double, double, double, Color, BlendMode) override { ++images; }
  void imagePart(const std::string&, double, double, double, double, const Affine&, double, double, double,
                 Color) override {}
  void rect(const Affine&, double, double, Color, Color, double, double, Color, double) override {}
  void text(const std::string&, const std::string&, double, Color, bool, const Affine&, double) override {}
};

struct Fire {
  Fire() {
    log.setSink({});
    // A fixed seed, so that repeated runs draw the same random numbers.
    random.seed(1);
    particles.createEmitter("E1", 100, 100, 0, false, true);
    particles.createKind("FireParticles", fireKind());
    particles.createKind("SparkParticles", sparkKind());
    particles.createKind("SmokeParticles", smokeKind());
    particles.attach("FireParticles", "E1", 3, 99999, 0);
    particles.attach("SparkParticles", "E1", 6, 99999, 0);
    particles.attach("SmokeParticles", "E1", 2, 99999, 0);
    particles.setEmitterScale("E1", 0.2);
    particles.startEmitter("E1");
    emitter = particles.insertEmitter("E1", scene);
    emitter->setPosition(160, 240);
    emitter->setAlpha(1);
    particles.startUpdates();
    for (int i = 0; i < 60 * 10; ++i) frame();  // past the longest life: steady state
  }
  void frame() {
    ++index;
    // Worked out from the frame number instead of adding a rounded step, so the rounding never
    // builds up: frames 1, 2 and 3 land on 16666, 33333 and 50000 microseconds.
    clock.advanceTo(index * 1'000'000 / 60);
    frames.run(1000.0 / 60);
  }

  Log log;
  Clock clock;
  FrameListeners frames;
  Random random;
  Assets assets{"", log};
  // Takes the five members above by name, so they must stay declared before it: members are built
  // in the order they are declared.
  Particles particles{clock, frames, random, assets, log};
  Group scene;
  ParticleEmitter* emitter = nullptr;
  std::int64_t index = 0;
};

void report(benchmark::State& state, double livingSum, std::size_t lo, std::size_t hi, std::int64_t n) {
  state.counters["living"] = n > 0 ? livingSum / static_cast<double>(n) : 0;
  state.counters["living_min"] = static_cast<double>(lo);
  state.counters["living_max"] = static_cast<double>(hi);
}

}  // namespace

// One 60 Hz frame of the particle facility: births, the pass over the living, deaths.
static void FireSteadyStateUpdate(benchmark::State& state) {
  // Built outside the loop, so the warm-up frames are not timed.
  Fire fire;
  double livingSum = 0;
  std::size_t lo = SIZE_MAX, hi = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    fire.frame();
    const std::size_t living = fire.particles.livingCount();
    livingSum += static_cast<double>(living);
    lo = std::min(lo, living);
    hi = std::max(hi, living);
    ++n;
  }
  report(state, livingSum, lo, hi, n);
}
BENCHMARK(FireSteadyStateUpdate)->MinTime(2.0);

// The same frame plus the emitter's own share of drawing (transforms and draw calls).
static void FireSteadyStateUpdateAndDraw(benchmark::State& state) {
  Fire fire;
  NullCanvas canvas;
  double livingSum = 0;
  std::size_t lo = SIZE_MAX, hi = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    fire.frame();
    // Called straight on the emitter, so no walk over the scene group is timed.
    fire.emitter->draw(canvas, fire.emitter->worldTransform(), fire.emitter->worldAlpha());
    const std::size_t living = fire.particles.livingCount();
    livingSum += static_cast<double>(living);
    lo = std::min(lo, living);
    hi = std::max(hi, living);
    ++n;
  }
  // Keeps the count in use, so the compiler cannot drop the counting as dead work.
  benchmark::DoNotOptimize(canvas.images);
  report(state, livingSum, lo, hi, n);
}
BENCHMARK(FireSteadyStateUpdateAndDraw)->MinTime(2.0);
