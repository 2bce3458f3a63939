// The whole program in-process for the benchmarks: saved data, start-up, reaching a level, CPU and memory figures.
#pragma once
// The whole program in-process for the benchmark programs: start-up, saved data made
// beforehand, reaching a play screen, and the process's own CPU and memory figures.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"

namespace zorbel::bench {

// CPU seconds used by this process so far, every thread counted.
inline double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

// A fresh folder under the temporary directory, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zorbel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Best scores (and, when given, the turn delay) saved before the run, as earlier runs would have.
inline void prepareSaved(const std::filesystem::path& data, const std::map<std::string, double>& scores,
                         std::optional<double> timerMs = std::nullopt) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  engine::Box box = store->openBox(data::scoresBox);
  for (const auto& [key, value] : scores) box.store(key, value);
  box.save();
  if (timerMs) {
    engine::Box settings = store->openBox(data::settingsBox);
    settings.store(data::timerKey, *timerMs);
    settings.store(data::onOffKey, true);
    settings.store(data::volumeKey, 1.0);
    settings.save();
  }
}

// The program built from a command line and booted; nullptr (and one line) when it cannot start.
inline std::unique_ptr<shell::App> bootApp(const std::vector<std::string>& args) {
  auto parsed = shell::parseCli(args);
  if (auto* err = std::get_if<shell::CliError>(&parsed)) {
    std::fprintf(stderr, "bench: %s\n", err->message.c_str());
    return nullptr;
  }
  auto app = std::make_unique<shell::App>(std::get<shell::CliOptions>(parsed));
  app->engine().log.setSink({});
  if (app->boot() != 0) return nullptr;
  // As the game does after its first frame; these runs time later frames only.
  app->startSound();
  return app;
}

// Runs automation lines; `wait` can be taken over (a window run waits in real time).
class Driver {
 public:
  using json = nlohmann::json;
  using WaitFn = std::function<void(double ms)>;

  explicit Driver(shell::App& app, WaitFn wait = {}) : app_(app), wait_(std::move(wait)) {}

  json run(const std::string& line) {
    if (wait_ && line.rfind("wait ", 0) == 0) {
      wait_(std::atof(line.c_str() + 5));
      return json{{"ok", true}, {"t", app_.engine().clock.nowMs()}};
    }
    auto answer = app_.automation().execute(line);
    return answer ? *answer : json();
  }
  json state() { return run("state"); }

  // Waits out the loading screen and closes any alert with its first button.
  void reachMenu() {
    run("wait 4400");
    for (int i = 0; i < 4 && !state()["alerts"].empty(); ++i) run("alert 1");
  }

  // From the menu through "Play" and the operation to a level; false (and one line) when a step fails.
  bool enterLevel(const std::string& operation, int level) {
    for (const std::string& line : {std::string("tap Play"), std::string("wait 400"), "tap " + operation,
                                    std::string("wait 400"), "tap Level" + std::to_string(level),
                                    std::string("wait 1000")}) {
      const json answer = run(line);
      if (!answer.value("ok", false)) {
        std::fprintf(stderr, "bench: %s -> %s\n", line.c_str(), answer.dump().c_str());
        return false;
      }
    }
    if (state()["scene"] != "level") {
      std::fprintf(stderr, "bench: the play screen did not come up\n");
      return false;
    }
    return true;
  }

 private:
  shell::App& app_;
  WaitFn wait_;
};

// Every level of every operation open, so that any level can be entered from the menu.
inline std::map<std::string, double> allLevelsOpen() {
  std::map<std::string, double> scores;
  for (const auto& op : game::kOperations)
    for (int n = 1; n <= 14; ++n) scores[data::levelKey(op.levelPrefix, n)] = 100;
  return scores;
}

}  // namespace zorbel::bench
