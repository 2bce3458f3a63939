// The play screen in the real program, headless: building and leaving it, and whole
// games played by the automatic player.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

#include "../tests/play/auto_player.hpp"
#include "data/boxes.hpp"
#include "engine/store/store.hpp"
#include "game/operations.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"

namespace {

using nlohmann::json;
using zorbel::testing::AutoPlayer;

// Resident memory of this process in kB.
double residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// One run of the program on a fresh data folder, at the play screen of an operation and level.
class PlayRun {
 public:
  PlayRun(const std::string& operation, int level, double timerMs = 5000) {
    dir_ = std::filesystem::temp_directory_path() / ("zorbel-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    {
      zorbel::engine::Log log;
      log.setSink({});
      auto store = zorbel::engine::Store::open(dir_ / "zorbel.db", log);
      auto scores = store->openBox(zorbel::data::scoresBox);
      std::string_view prefix = zorbel::game::operationInfo(zorbel::game::Operation::Division).levelPrefix;
      for (const auto& op : zorbel::game::kOperations)
        if (op.name == operation) prefix = op.levelPrefix;
      for (int l = 1; l < level; ++l) scores.store(zorbel::game::levelKey(prefix, l), 5);
      scores.save();
      auto settings = store->openBox(zorbel::data::settingsBox);
      settings.store(zorbel::data::onOffKey, true);
      settings.store(zorbel::data::volumeKey, 1.0);
      settings.store(zorbel::data::timerKey, timerMs);
      settings.save();
    }
    // Not the simulator: no developer diagnostics, as on a device.
    auto parsed = zorbel::shell::parseCli({"--headless", "--epoch", "1700000000", "--data", dir_.string(), "--device",
                                           "iphone", "--ads", "off", "--gamenet", "silent", "--debug", "on"});
    app_ = std::make_unique<zorbel::shell::App>(std::get<zorbel::shell::CliOptions>(parsed));
    app_->engine().log.setSink({});
    app_->boot();
    for (const std::string& line : {std::string("wait 4400"), std::string("tap Play"), std::string("wait 400"),
                                    "tap " + operation, std::string("wait 400"), "tap Level" + std::to_string(level),
                                    std::string("wait 1000")})
      run(line);
    state();
  }
  ~PlayRun() {
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  json run(const std::string& line) {
    auto answer = app_->automation().execute(line);
    return answer ? *answer : json();
  }
  json state() { return run("state"); }
  std::size_t logLines() const { return app_->engine().log.lineCount(); }
  // Closes what a finished game may open on a device that is not logged in: "Game Network Offline".
  void closeAlerts() {
    while (!state()["alerts"].empty()) run("alert 1");
  }
  AutoPlayer player() {
    return AutoPlayer([this] { return state(); }, [this](const std::string& l) { return run(l); });
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<zorbel::shell::App> app_;
};

// Leaving the play screen of level 15, Division, and building it again (Reload), then
// the 450 ms until the flip is over and the old screen's clean hook has run.
void BM_ReloadLevel15Division(benchmark::State& state) {
  PlayRun run("Division", 15);
  std::int64_t n = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    run.run("tap Reload");
    run.run("wait 450");
    // The records the automation keeps until asked (cues played, advert requests).
    state.PauseTiming();
    run.state();
    state.ResumeTiming();
    if (++n == 10) {
      state.counters["rss_kB_after_10"] = residentKb();
      lines = run.logLines();
    }
  }
  state.counters["rss_kB_at_end"] = residentKb();
  // The diagnostic console keeps every line of the run; its share of the growth.
  state.counters["log_lines_added"] = static_cast<double>(run.logLines() - lines);
  if (run.state()["game"]["level"] != 15) state.SkipWithError("not on level 15");
}
BENCHMARK(BM_ReloadLevel15Division)->Unit(benchmark::kMillisecond)->Iterations(1000)->Repetitions(5);

// The same 450 ms on a play screen left alone, to take off the figure above.
void BM_IdlePlayScreen450ms(benchmark::State& state) {
  PlayRun run("Division", 15);
  for (auto _ : state) run.run("wait 450");
}
BENCHMARK(BM_IdlePlayScreen450ms)->Unit(benchmark::kMillisecond)->Iterations(200);

// A perfect game: five hits and the bonus question, about 26 virtual seconds.
void BM_PerfectGameAutoPlayer(benchmark::State& state) {
  PlayRun run("Add", 1);
  auto player = run.player();
  AutoPlayer::Options o;
  o.keepStates = false;
  double virtualMs = 0;
  for (auto _ : state) {
    const auto g = player.playGame(o);
    if (!g.finished) state.SkipWithError("the game did not finish");
    virtualMs = g.endT - g.beginT;
    run.run("wait 400");
    run.closeAlerts();
  }
  state.counters["virtual_s"] = virtualMs / 1000;
}
BENCHMARK(BM_PerfectGameAutoPlayer)->Unit(benchmark::kMillisecond);

// A game with no marks at a 7 s turn: every cube walks down until one on row 8 is
// picked, about five virtual minutes of 60 Hz frames.
void BM_LongGameNoMarks(benchmark::State& state) {
  PlayRun run("Multiply", 3, 7000);
  auto player = run.player();
  AutoPlayer::Options o;
  o.keepStates = false;
  o.maxTurns = 100;
  o.mark = [](int) { return AutoPlayer::Mark::None; };
  double virtualMs = 0;
  for (auto _ : state) {
    const auto g = player.playGame(o);
    if (!g.failed) state.SkipWithError("the game did not fail");
    virtualMs = g.endT - g.beginT;
    run.run("wait 400");
  }
  state.counters["virtual_s"] = virtualMs / 1000;
}
BENCHMARK(BM_LongGameNoMarks)->Unit(benchmark::kMillisecond);

}  // namespace
