// The loading screen: "Loading" for 4000 ms (and until the art is in), then the menu.
#pragma once
#include "engine/engine.hpp"
#include "game/globals.hpp"

namespace zorbel::shell {

// The loading screen: "Loading" for 4000 ms, then the menu; longer while art is still arriving.
class loadmenu : public engine::SceneModule {
 public:
  static constexpr double kShowMs = 4000;
  static constexpr double kArrivalCheckMs = 100;

  loadmenu(engine::Engine& engine, const game::Globals& globals) : engine_(engine), globals_(globals) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope& scope) override;
  void clean() override;

 private:
  engine::Engine& engine_;
  const game::Globals& globals_;
  engine::Group* group_ = nullptr;
  void leaveWhenReady(engine::Scope& scope);
};

}  // namespace zorbel::shell
