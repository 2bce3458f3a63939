/*
 * Builds one scene from a gradient background, an embossed title and a yellow box that slides and
 * turns between two places until the scope ends.
 */
#include "shell/demo_scene.hpp"

#include "engine/display/rect.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

std::unique_ptr<Group> DemoScene::newScene(Scope& scope) {
  auto group = std::make_unique<Group>();
  auto bg = std::make_unique<Rect>(320, 480);
  bg->setAnchor(0, 0);
  bg->setGradient({40, 30, 90, 255}, {10, 10, 30, 255});
  group->insert(std::move(bg));
  auto text = engine_.assets.newText("Zorbel", "Harrowprint", 40);
  text->setPosition(160, 200);
  text->setEmbossed(true);
  Text& t = group->insert(std::move(text));
  auto box = std::make_unique<Rect>(40, 40);
  box->setFill({240, 200, 60, 255});
  box->setCornerRadius(8);
  box->setPosition(60, 320);
  box->setName("demoBox");
  Rect& b = group->insert(std::move(box));
  // Back and forth for ever, each leg a pure function of the clock.
  auto leg = std::make_shared<std::function<void(bool)>>();
  *leg = [this, &b, &scope, leg](bool right) {
    // Going right ends at x 260 and a full turn, going left at x 60 and none; each finished leg
    // starts the opposite one.
    engine_.transitions.to(b, Tween{.x = right ? 260.0 : 60.0, .rotation = right ? 360.0 : 0.0}, 1500,
                           [leg, right] { (*leg)(!right); }, &scope);
  };
  (*leg)(true);
  // The function holds a shared pointer to itself; emptying it breaks that cycle, which would
  // otherwise never be freed.
  scope.onEnd([leg] { *leg = nullptr; });
  (void)t;
  return group;
}

}  // namespace zorbel::shell
