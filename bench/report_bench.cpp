// The progress report of a store holding 100,000 answers: the page and the CSV, read-only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

#include "bench_app.hpp"
#include "engine/clock.hpp"
#include "engine/store/store.hpp"
#include "progress/recorder.hpp"
#include "report/report.hpp"

namespace zorbel::bench {
namespace {

// Times writing a progress report from a large store, and sets one recorded answer beside one
// small box save. The two report benchmarks share a single FilledStore, reached through filled()
// and built on first use; report() runs the writer on its file and adds the counters. The two
// single-write benchmarks each open a store in a folder of their own. All four are measured in
// real time, so waiting on the disk counts.
constexpr int kAnswers = 100'000;

// Games of eight questions over 120 days, every operation and level, through the game's own recorder.
class FilledStore {
 public:
  // Two clocks are at work: the engine's clock is moved by hand to date the answers, while
  // steady_clock measures how long the filling takes. The fixed seed repeats the same games on
  // each run.
  FilledStore() {
    engine::Log log;
    log.setSink({});
    const auto start = std::chrono::steady_clock::now();
    engine::Clock clock(1'700'000'000);
    auto store = engine::Store::open(file(), log);
    progress::Recorder recorder(*store, clock);
    std::mt19937 random(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* signs[] = {"+", "-", "x", "\xC3\xB7"};
    const char* names[] = {"Add", "Subtract", "Multiply", "Division"};
    int answers = 0;
    for (int game = 0; answers < kAnswers; ++game) {
      const int op = pick(0, 3);
      recorder.beginGame(names[op], pick(1, 15));
      for (int q = 0; q < 8 && answers < kAnswers; ++q, ++answers) {
        const std::int64_t a = pick(2, 40), b = pick(2, 40);
        const std::int64_t answer = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a * b : a;
        // For division the product is shown first, so the answer is always whole: a = 6 and b = 7
        // ask 42 by 7, answer 6.
        recorder.questionShown(op == 3 ? a * b : a, signs[op], b, answer);
        // The pick is in milliseconds and the clock in microseconds: 0.4 to 4 seconds of thought.
        clock.advanceTo(clock.now() + pick(400, 4000) * 1000);
        // Rolls 0 to 6 are hits, 7 and 8 are misses marked one too high, and 9 leaves the question
        // unmarked: 70, 20 and 10 percent.
        const int roll = pick(0, 9);
        if (roll < 9) recorder.marked(roll < 7 ? answer : answer + 1);
        clock.advanceTo(clock.now() + 500'000);
        recorder.judged(roll < 7 ? progress::Result::Hit : roll < 9 ? progress::Result::Miss : progress::Result::None);
      }
      recorder.endGame(game % 3 == 0 ? progress::Outcome::Failed : progress::Outcome::Finished, pick(0, 400));
      recorder.flush();
      // About a hundred games a day.
      clock.advanceTo(clock.now() + 860'000'000);
    }
    fillSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::filesystem::path file() const { return folder_.path() / "zorbel.db"; }
  std::filesystem::path out(const char* name) const { return folder_.path() / name; }
  double fillSeconds() const { return fillSeconds_; }

 private:
  TempFolder folder_;
  double fillSeconds_ = 0;
};

// The library may call a benchmark function several times to settle its iteration count; the
// static keeps the store from being filled again each time.
FilledStore& filled() {
  static FilledStore store;
  return store;
}

void report(benchmark::State& state, const char* name) {
  FilledStore& s = filled();
  for (auto _ : state) {
    std::ostringstream err;
    if (report::writeReport(s.file(), s.out(name), err) != 0) return state.SkipWithError(err.str().c_str());
  }
  state.counters["answers"] = kAnswers;
  state.counters["fill_s"] = s.fillSeconds();
  // Read after the loop, when the output has been written at least once.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(s.out(name)));
}

void HtmlReportOf100kAnswers(benchmark::State& state) { report(state, "report.html"); }
void CsvReportOf100kAnswers(benchmark::State& state) { report(state, "report.csv"); }
BENCHMARK(HtmlReportOf100kAnswers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(CsvReportOf100kAnswers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// What a landing costs the event thread, beside a save of the settings box in the same folder.
void AnswerRowAtALanding(benchmark::State& state) {
  TempFolder folder;
  engine::Log log;
  log.setSink({});
  engine::Clock clock(1'700'000'000);
  auto store = engine::Store::open(folder.path() / "zorbel.db", log);
  progress::Recorder recorder(*store, clock);
  recorder.beginGame("Add", 1);
  std::int64_t i = 0;
  for (auto _ : state) {
    recorder.questionShown(3, "+", 4, 7);
    clock.advanceTo(clock.now() + 1000);
    recorder.marked(7);
    recorder.judged(progress::Result::Hit);
    // A write still in the queue would not be part of the measured time, so the benchmark stops
    // with an error.
    if (store->queuedWrites() != 0) return state.SkipWithError("the row was not written");
    ++i;
  }
}
BENCHMARK(AnswerRowAtALanding)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BoxSaveOfThreeKeys(benchmark::State& state) {
  TempFolder folder;
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(folder.path() / "zorbel.db", log);
  progress::Recorder::createTables(*store);
  engine::Box box = store->openBox("settings");
  std::int64_t i = 0;
  for (auto _ : state) {
    // Values change from pass to pass, so no save repeats the one before: i = 12345 stores false,
    // 0.45 and 7345.
    box.store("OnOff", i % 2 == 0);
    box.store("volume", static_cast<double>(i % 100) / 100.0);
    box.store("timer", 5000 + i % 10000);
    if (!box.save()) return state.SkipWithError("the save failed");
    ++i;
  }
}
BENCHMARK(BoxSaveOfThreeKeys)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace
}  // namespace zorbel::bench
