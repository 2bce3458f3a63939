#pragma once
#include "engine/engine.hpp"

namespace zorbel::shell {

// A small screen that shows the engine at work: a background, a text and a tween.
class DemoScene : public engine::SceneModule {
 public:
  explicit DemoScene(engine::Engine& engine) : engine_(engine) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope& scope) override;

 private:
  engine::Engine& engine_;
};

}  // namespace zorbel::shell
