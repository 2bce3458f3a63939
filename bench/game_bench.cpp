// The whole program headless, in-process: a still menu, building and leaving the play
// screen, and whole games played by the automatic player.
#include <benchmark/benchmark.h>

#include "../tests/play/auto_player.hpp"
#include "bench_app.hpp"
#include "engine/engine.hpp"

namespace zorbel::bench {
namespace {

using nlohmann::json;
using testing::AutoPlayer;

std::vector<std::string> headlessArgs(const std::filesystem::path& data) {
  return {"--headless", "--epoch", "1700000000", "--data", data.string(), "--ads", "off", "--gamenet", "silent", "--debug", "on"};
}

// Ten virtual minutes at the menu, stepped in 60 Hz frames as a headless run does.
void IdleMenuTenVirtualMinutes(benchmark::State& state) {
  TempFolder data;
  auto app = bootApp(headlessArgs(data.path()));
  if (!app) return state.SkipWithError("the program did not start");
  Driver d(*app);
  d.reachMenu();
  d.run("wait 1000");
  if (d.state()["scene"] != "menu") return state.SkipWithError("the menu did not come up");
  for (auto _ : state) {
    const json answer = d.run("wait 600000");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(IdleMenuTenVirtualMinutes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// The play screen of level 15, Division, reached through the menu.
struct LevelFifteen {
  TempFolder data;
  std::unique_ptr<shell::App> app;
  std::unique_ptr<Driver> driver;

  explicit LevelFifteen(std::optional<double> timerMs = std::nullopt) {
    prepareSaved(data.path(), allLevelsOpen(), timerMs);
    app = bootApp(headlessArgs(data.path()));
    if (!app) return;
    driver = std::make_unique<Driver>(*app);
    driver->reachMenu();
    if (!driver->enterLevel("Division", 15)) driver.reset();
  }
  bool ok() const { return driver != nullptr; }
};

// One build and departure: "Reload" leaves the screen and builds it anew; the wait
// lets the scene change finish, so the old screen is cleaned away too.
constexpr const char* kReload = "tap Reload";
constexpr const char* kReloadSettle = "wait 417";

bool reload(Driver& d) {
  const json hit = d.run(kReload);
  d.run(kReloadSettle);
  return hit.value("hit", json()) == json("Reload");
}

// Building the play screen (level 15, Division) and leaving it. Headless nothing is
// drawn, so no image is decoded; the first builds warm every cache before timing.
void PlaySceneBuildAndLeave(benchmark::State& state) {
  LevelFifteen level;
  if (!level.ok()) return state.SkipWithError("level 15 did not come up");
  Driver& d = *level.driver;
  for (int i = 0; i < 20; ++i)
    if (!reload(d)) return state.SkipWithError("Reload was not hit");
  double tapCpu = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const double before = processCpuSeconds();
    const json hit = d.run(kReload);
    tapCpu += processCpuSeconds() - before;
    d.run(kReloadSettle);
    benchmark::DoNotOptimize(hit);
    ++n;
  }
  // The build and the departure alone, without the frames of the scene change.
  state.counters["build_leave_ms"] = n > 0 ? tapCpu * 1000.0 / static_cast<double>(n) : 0;
  if (level.app->engine().scenes.current() != "level") state.SkipWithError("the play screen went away");
}
BENCHMARK(PlaySceneBuildAndLeave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);

// Resident memory after 10 and after 1000 builds of the play screen.
void PlaySceneMemory(benchmark::State& state) {
  LevelFifteen level;
  if (!level.ok()) return state.SkipWithError("level 15 did not come up");
  Driver& d = *level.driver;
  long after10 = 0, after1000 = 0;
  for (auto _ : state) {
    for (int i = 1; i <= 1000; ++i) {
      if (!reload(d)) return state.SkipWithError("Reload was not hit");
      if (i == 10) after10 = statusKb("VmRSS");
    }
    after1000 = statusKb("VmRSS");
  }
  state.counters["rss_after_10_kb"] = static_cast<double>(after10);
  state.counters["rss_after_1000_kb"] = static_cast<double>(after1000);
  state.counters["growth_kb"] = static_cast<double>(after1000 - after10);
}
BENCHMARK(PlaySceneMemory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

// A whole game by the automatic player at level 15, Division, with the longest turn
// delay: it answers every fourth question and lets the others pass, so cubes fall for a
// while before the bonus question ends the game (about five virtual minutes).
void AutomaticGameHeadless(benchmark::State& state) {
  LevelFifteen level(15000.0);
  if (!level.ok()) return state.SkipWithError("level 15 did not come up");
  Driver& d = *level.driver;
  AutoPlayer player([&d] { return d.state(); }, [&d](const std::string& l) { return d.run(l); });
  AutoPlayer::Options o;
  o.keepStates = false;
  o.mark = [](int turn) { return turn % 4 == 3 ? AutoPlayer::Mark::Answer : AutoPlayer::Mark::None; };
  AutoPlayer::Game g;
  for (auto _ : state) {
    g = player.playGame(o);
    benchmark::DoNotOptimize(g.score);
  }
  if (!g.finished && !g.failed) state.SkipWithError("the game did not end");
  state.counters["virtual_s"] = (g.endT - g.beginT) / 1000.0;
  state.counters["turns"] = static_cast<double>(g.turns.size());
  state.counters["bonus"] = g.finished ? 1 : 0;
}
BENCHMARK(AutomaticGameHeadless)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

}  // namespace
}  // namespace zorbel::bench
