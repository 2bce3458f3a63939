// The play scene on the game's real wiring, with a stand-in menu, driven like the automation.
#pragma once
// Driven by the same commands as the automation ("wait", "tap", "tapspace", "touch", "state").
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "data/boxes.hpp"
#include "engine/automation.hpp"
#include "play/level.hpp"
#include "shell/wiring.hpp"
#include "wired_world.hpp"

namespace zorbel::testing {

using nlohmann::json;

inline std::filesystem::path playAssetRoot() {
  if (const char* env = std::getenv("ZORBEL_ASSET_DIR"); env != nullptr && env[0] != '\0') return env;
  return ZORBEL_ASSET_DIR;
}

// Whether a state's log holds `line`.
inline bool logged(const json& state, const std::string& line) {
  for (const auto& l : state["log"])
    if (l == line) return true;
  return false;
}

// A folder under the temporary directory, removed with the object.
class PlayDir {
 public:
  PlayDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zorbel-play-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~PlayDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PlayDir(const PlayDir&) = delete;
  PlayDir& operator=(const PlayDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The menu's place in the scene chain: it counts its builds and what it was built with.
class MenuStandIn : public engine::SceneModule {
 public:
  explicit MenuStandIn(int& builds) : builds_(builds) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope&) override {
    ++builds_;
    auto g = std::make_unique<engine::Group>();
    g->clean = [p = g.get()] { p->removeAll(); };
    return g;
  }

 private:
  int& builds_;
};

struct PlaySetup {
  bool debug = true;
  double GUIScale = 1;
  bool withBackend = true;  // real text measures and screenshots
  bool seed = true;         // seed settings and scores as start-up does
  engine::GameNetwork::Mode gamenet = engine::GameNetwork::Mode::Ok;
};

// What the play world is set up with, made before the wiring that reads it.
struct PlayWorldBasis {
  explicit PlayWorldBasis(PlaySetup setup) : setup_(setup) {}
  PlaySetup setup_;
  PlayDir dir;
  int menuBuilds = 0;
};

class PlayWorld : public PlayWorldBasis, public WiredWorld {
 public:
  explicit PlayWorld(PlaySetup setup = {})
      : PlayWorldBasis(setup),
        WiredWorld(options(), engine::Device{}, [this] { return wiringOptions(); },
                   [this] {
                     if (setup_.withBackend) startBackend();
                   }) {
    globals.debug = setup_.debug;
    globals.GUIScale = setup_.GUIScale;
    globals.isTablet = setup_.GUIScale != 1;
    engine.log.drain();
    ads.drainEvents();
  }

  PlayWorld(const PlayWorld&) = delete;
  PlayWorld& operator=(const PlayWorld&) = delete;

  // Chooses the operation (1 Add .. 4 Division) and level, as the menu does, and enters the play scene.
  void enter(int operation, int level) {
    selection = game::GameSelection{};
    selection.operation = game::operationByIndex(operation).op;
    selection.levelRange = level;
    engine.scenes.gotoScene("level");
    engine.scenes.processPending();
  }

  // The application start: Game Center logs in, and its "Success!" alert is closed.
  void logIn() {
    events.post(services::gc::kApplicationStart);
    wait(engine::GameNetwork::kLoginDelayMs + 100);
    alerts.press(1);
    network.drainEvents();
  }

  play::level* module() { return dynamic_cast<play::level*>(engine.scenes.module("level")); }

  // Stores a value in a box as a hand-edited store would hold it.
  void storeValue(std::string_view box, std::string_view key, engine::Value v) {
    engine::Box b = store->openBox(box);
    b.store(key, v);
    b.save();
  }
  void setBest(std::string_view key, double best) { storeValue(data::scoresBox, key, best); }
  void setTimer(double ms) { storeValue(data::settingsBox, data::timerKey, ms); }

  double nowMs() const { return engine.clock.nowMs(); }
  void wait(double ms) { engine.advanceTo(engine.clock.now() + engine::msToUs(ms)); }
  void waitUntil(double ms) { engine.advanceTo(engine::msToUs(ms)); }

  void touch(engine::TouchPhase phase, double x, double y) {
    engine.dispatch(engine::InputEvent{engine::InputEvent::Kind::Touch, phase, x, y, 0});
  }

  // A finger down and up at a point; the name of what it reached first.
  json tapAt(double x, double y) {
    engine.sampleNow();
    // Named before the touch: what it reaches may be gone once it has ended.
    const engine::DisplayObject* hit = engine.stage.hitTest(x, y);
    const json name = hit == nullptr ? json(nullptr) : json(hit->name());
    touch(engine::TouchPhase::Began, x, y);
    touch(engine::TouchPhase::Ended, x, y);
    return json{{"ok", true}, {"hit", name}, {"x", x}, {"y", y}};
  }

  // Runs one automation-like line.
  json run(const std::string& line) {
    const auto args = engine::Automation::split(line);
    if (args.empty()) return json{{"ok", false}};
    const std::string& cmd = args[0];
    if (cmd == "wait" && args.size() == 2) {
      wait(std::stod(args[1]));
      return json{{"ok", true}};
    }
    if (cmd == "tap" && args.size() == 2) {
      engine.sampleNow();
      auto p = gui.centre(args[1]);
      if (!p) return json{{"ok", false}, {"error", "no widget named " + args[1]}};
      return tapAt(p->x, p->y);
    }
    if (cmd == "tapspace" && args.size() == 2) {
      auto* m = module();
      auto p = m == nullptr ? std::nullopt : m->spaceCentre(std::stoi(args[1]));
      if (!p) return json{{"ok", false}, {"error", "no space " + args[1]}};
      return tapAt(p->x, p->y);
    }
    if (cmd == "state") return state();
    return json{{"ok", false}, {"error", "unknown " + line}};
  }

  // The parts of the automation's state that the play scene's tests read.
  json state() {
    engine.sampleNow();
    json s;
    s["t"] = engine.clock.nowMs();
    s["scene"] = engine.scenes.current();
    s["widgets"] = gui.snapshot();
    auto* m = module();
    s["game"] = m == nullptr ? json(nullptr) : m->stateJson();
    s["log"] = engine.log.drain();
    s["ads"] = ads.drainEvents();
    s["gamenet"] = network.drainEvents();
    s["sounds"] = engine.audio.drainPlayed();
    json boxes = json::object();
    for (const auto& [name, values] : store->snapshot()) boxes[name] = engine::toJson(values);
    s["boxes"] = boxes;
    s["selection"] = {{"levelRange", selection.levelRange}};
    return s;
  }

  // Lines logged since the last call.
  std::vector<std::string> lines() { return engine.log.drain(); }

  // The game's own wiring with a stand-in menu, no platform rules and the fixture's advert ids.
  shell::WiringOptions wiringOptions() {
    shell::WiringOptions o;
    o.dataDir = dir.path();
    o.getenv = [](const char* var) -> std::optional<std::string> {
      if (std::string_view(var) == "ZORBEL_AD_APP_ID_ANDROID") return "android-app";
      if (std::string_view(var) == "ZORBEL_AD_APP_ID_IOS") return "ios-app";
      return std::nullopt;
    };
    o.adverts = false;
    o.gamenet = setup_.gamenet;
    o.platformRules = false;
    o.debug = setup_.debug;
    o.seed = setup_.seed;
    o.standIns["menu"] = [this] { return std::make_unique<MenuStandIn>(menuBuilds); };
    return o;
  }

  static engine::EngineOptions options() {
    engine::EngineOptions o;
    o.headless = true;
    o.epochSeconds = 1700000000;
    o.assetRoot = playAssetRoot();
    o.backend.headless = true;
    return o;
  }
};

}  // namespace zorbel::testing
