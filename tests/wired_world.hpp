// The game's real wiring on a headless engine, for the scene tests.
#pragma once
// Its pieces go under the names the scene tests use.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/engine.hpp"
#include "shell/wiring.hpp"

namespace zorbel::testing {

class WiredWorld {
 public:
  // `options` gives the wiring's options once the engine is up; `beforeAssemble` runs after the
  // settings are read and before the rest is built (where the program opens its backend).
  WiredWorld(const engine::EngineOptions& engineOptions, engine::Device device,
             const std::function<shell::WiringOptions()>& options, const std::function<void()>& beforeAssemble)
      : engine(engineOptions),
        quiet_((engine.log.setSink({}), true)),
        device(std::move(device)),
        wiring(engine, this->device, options()),
        assembled_((beforeAssemble(), wiring.assemble(), true)),
        globals(wiring.globals()),
        settings(wiring.settings()),
        store(&wiring.store()),
        gui(wiring.gui()),
        alerts(wiring.alerts()),
        ads(wiring.ads()),
        network(wiring.gamenet()),
        events(wiring.systemEvents()),
        gcModule(wiring.gcModule()),
        particles(wiring.particles()),
        sprites(wiring.sprites()),
        ctx(wiring.context()),
        selection(wiring.selection()) {}

  ~WiredWorld() {
    // Widgets hold handlers into the scene modules; they go before the scene manager drops them.
    for (const auto& name : gui.names())
      if (gui.exists(name)) gui.destroy(name);
  }
  WiredWorld(const WiredWorld&) = delete;
  WiredWorld& operator=(const WiredWorld&) = delete;

  // Opens the headless backend (real text measures and screenshots).
  void startBackend() {
    std::string error;
    EXPECT_TRUE(engine.startBackend(error)) << error;
  }

  engine::Engine engine;
  bool quiet_;  // lines are kept, not printed, from the first one on
  engine::Device device;
  shell::Wiring wiring;
  bool assembled_;
  game::Globals& globals;
  engine::Settings& settings;
  engine::Store* store;
  engine::gui::Gui& gui;
  engine::Alerts& alerts;
  engine::AdClient& ads;
  engine::GameNetwork& network;
  engine::SystemEvents& events;
  services::gc& gcModule;
  engine::Particles& particles;
  engine::SpriteAnimator& sprites;
  game::GameContext& ctx;
  game::GameSelection& selection;
};

}  // namespace zorbel::testing
