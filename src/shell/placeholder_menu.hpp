#pragma once
#include "engine/engine.hpp"
#include "shell/globals.hpp"

namespace zorbel::shell {

// Stands in for the menu until it is built: the background and a title.
class PlaceholderMenu : public engine::SceneModule {
 public:
  PlaceholderMenu(engine::Engine& engine, const Globals& globals) : engine_(engine), globals_(globals) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope& scope) override;

 private:
  engine::Engine& engine_;
  const Globals& globals_;
};

}  // namespace zorbel::shell
