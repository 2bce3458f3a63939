// The menu scene on the game's real wiring, with a probe for the play scene.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/boxes.hpp"
#include "menus/menu.hpp"
#include "shell/wiring.hpp"
#include "wired_world.hpp"

namespace zorbel::testing {

// How one run of the world is set up.
struct WorldSetup {
  std::string platform = "Linux";
  bool debug = true;
  // Settings by environment variable name, e.g. ZORBEL_STORE_APP_HOST.
  std::map<std::string, std::string> env = {{"ZORBEL_STORE_APP_HOST", "apps.example.test"},
                                            {"ZORBEL_STORE_WEB_HOST", "store.example.test"},
                                            {"ZORBEL_SOCIAL_WEB_HOST", "social.example.test"},
                                            {"ZORBEL_SOCIAL_PAGE_ID", "123456789012345"}};
  std::vector<std::string> failingSchemes;
};

inline WorldSetup withDebug(bool debug) {
  WorldSetup s;
  s.debug = debug;
  return s;
}

inline WorldSetup onPlatform(std::string platform) {
  WorldSetup s;
  s.platform = std::move(platform);
  return s;
}

// A scene that stands in for the play scene: it records the selection it was built with.
class LevelProbe : public engine::SceneModule {
 public:
  explicit LevelProbe(const game::GameSelection& selection, std::vector<game::GameSelection>& builds)
      : selection_(selection), builds_(builds) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope&) override {
    builds_.push_back(selection_);
    return std::make_unique<engine::Group>();
  }

 private:
  const game::GameSelection& selection_;
  std::vector<game::GameSelection>& builds_;
};

inline std::filesystem::path assetRoot() {
  if (const char* env = std::getenv("ZORBEL_ASSET_DIR"); env != nullptr && env[0] != '\0') return env;
  return ZORBEL_ASSET_DIR;
}

inline engine::EngineOptions headlessOptions() {
  engine::EngineOptions o;
  o.headless = true;
  o.epochSeconds = 1700000000;
  o.assetRoot = assetRoot();
  o.backend.headless = true;
  return o;
}

// What the menu world is set up with, made before the wiring that reads it.
struct MenuWorldBasis {
  explicit MenuWorldBasis(WorldSetup setup) : setup_(std::move(setup)) {}
  WorldSetup setup_;
  std::vector<game::GameSelection> levelBuilds;
};

// One run of the game's menu on real engine pieces, over a data folder that outlives it,
// so that a second world on the same folder is the next run.
class MenuWorld : public MenuWorldBasis, public WiredWorld {
 public:
  MenuWorld(const std::filesystem::path& data, WorldSetup setup = {})
      : MenuWorldBasis(std::move(setup)),
        WiredWorld(headlessOptions(), deviceFor(setup_), [this, data] { return wiringOptions(data); },
                   [this] {
                     startBackend();
                     for (const auto& scheme : setup_.failingSchemes) engine.urls.failScheme(scheme);
                   }) {
    globals.debug = setup_.debug;
  }

  // Enters the menu scene at once, as the loading screen's hand-over does.
  void enterMenu() {
    engine.scenes.gotoScene("menu");
    engine.scenes.processPending();
  }
  menus::menu* module() { return dynamic_cast<menus::menu*>(engine.scenes.module("menu")); }

  void wait(double ms) { engine.advanceTo(engine.clock.now() + engine::msToUs(ms)); }

  void touch(engine::TouchPhase phase, double x, double y) {
    engine.dispatch(engine::InputEvent{engine::InputEvent::Kind::Touch, phase, x, y, 0});
  }
  // A finger down and up on the centre of a widget (or "NAME.close"); false when it is not there.
  bool tap(const std::string& name) {
    engine.sampleNow();
    auto p = gui.centre(name);
    if (!p) return false;
    touch(engine::TouchPhase::Began, p->x, p->y);
    touch(engine::TouchPhase::Ended, p->x, p->y);
    return true;
  }
  // Presses a slider, moves it to `value` and, when asked, lets go.
  void slideTo(const std::string& name, double value, bool release = true) {
    engine.sampleNow();
    auto* sl = gui.find(name);
    ASSERT_NE(sl, nullptr) << name;
    const auto b = sl->bounds();
    const double x0 = b.x + b.h / 2, x1 = b.x + b.w - b.h / 2;
    const double y = b.y + b.h / 2;
    touch(engine::TouchPhase::Began, b.x + b.w / 2, y);
    touch(engine::TouchPhase::Moved, x0 + (value / 100) * (x1 - x0), y);
    if (release) touch(engine::TouchPhase::Ended, x0 + (value / 100) * (x1 - x0), y);
  }
  // Presses a widget at its centre, moves sideways by dx in `steps` moves, lets go.
  void dragBy(const std::string& name, double dx, int steps = 10) {
    engine.sampleNow();
    auto p = gui.centre(name);
    ASSERT_TRUE(p.has_value()) << name;
    touch(engine::TouchPhase::Began, p->x, p->y);
    for (int i = 1; i <= steps; ++i) touch(engine::TouchPhase::Moved, p->x + dx * i / steps, p->y);
    touch(engine::TouchPhase::Ended, p->x + dx, p->y);
  }
  // The settings box as saved on disk.
  std::map<std::string, engine::Value> savedSettings() {
    auto snap = store->snapshot();
    return snap[std::string(data::settingsBox)];
  }
  // Taps and lets the fades run out.
  void tapAndSettle(const std::string& name) {
    ASSERT_TRUE(tap(name)) << name;
    wait(400);
  }

  engine::gui::Widget& widget(const std::string& name) {
    auto* w = gui.find(name);
    if (w == nullptr) throw std::runtime_error("no widget " + name);
    return *w;
  }
  // Lines logged since the last call.
  std::vector<std::string> lines() { return engine.log.drain(); }

  // Stores bests into `scores` as the play scene would.
  void setBests(std::string_view prefix, const std::map<int, double>& bests) {
    engine::Box box = store->openBox(data::scoresBox);
    for (auto [level, best] : bests) box.store(data::levelKey(prefix, level), best);
    box.save();
  }

 private:
  static engine::Device deviceFor(const WorldSetup& setup) {
    engine::Device d;
    d.platformName = setup.platform;
    return d;
  }
  // The game's own wiring with a probe for the play scene, no platform rules and fixed advert ids.
  shell::WiringOptions wiringOptions(const std::filesystem::path& data) {
    shell::WiringOptions o;
    o.dataDir = data;
    o.getenv = [this](const char* var) -> std::optional<std::string> {
      if (auto it = setup_.env.find(var); it != setup_.env.end()) return it->second;
      if (std::string_view(var) == "ZORBEL_AD_APP_ID_ANDROID") return "0123456789abcdef01234567";
      if (std::string_view(var) == "ZORBEL_AD_APP_ID_IOS") return "89abcdef0123456789abcdef";
      return std::nullopt;
    };
    o.adverts = false;
    o.gamenet = engine::GameNetwork::Mode::Silent;
    o.platformRules = false;
    o.debug = setup_.debug;
    o.standIns["level"] = [this] { return std::make_unique<LevelProbe>(wiring.selection(), levelBuilds); };
    return o;
  }
};

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

inline int countOf(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines)
    if (l == line) ++n;
  return n;
}

}  // namespace zorbel::testing
