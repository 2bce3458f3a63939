// The loading screen scene.
#include "shell/loadmenu.hpp"

#include "engine/text/text.hpp"
#include "game/game_names.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

std::unique_ptr<Group> loadmenu::newScene(Scope& scope) {
  auto group = std::make_unique<Group>();
  // The caller gets ownership of the group on return; group_ only keeps a plain pointer to it for
  // clean.
  group_ = group.get();
  auto background = engine_.assets.newImage(globals_.backgroundImage);
  background->setAnchor(0, 0);
  auto text = engine_.assets.newText(tr("Loading"), game::kFont, 40);
  text->setColor({255, 255, 255, 255});
  text->setEmbossed(true);
  text->setPosition(Stage::kContentWidth / 2, Stage::kContentHeight / 2);
  text->setName("Loading");
  group->insert(std::move(background));
  group->insert(std::move(text));
  // The cast drops fractions, so two starts in the same second of the clock get the same seed.
  engine_.random.seed(static_cast<std::uint64_t>(engine_.clock.wallSeconds()));
  engine_.timers.after(kShowMs, [this, &scope] { leaveWhenReady(scope); }, &scope);
  return group;
}

void loadmenu::leaveWhenReady(Scope& scope) {
  // Art still on its way would make the menu of placeholders: the screen waits for it.
  if (engine_.assets.arriving()) {
    // Each check sets up the next one: art that is in at 4230 ms is noticed at the 4300 ms check.
    engine_.timers.after(kArrivalCheckMs, [this, &scope] { leaveWhenReady(scope); }, &scope);
    return;
  }
  engine_.scenes.gotoScene("menu", SceneEffect::Fade);
}

void loadmenu::clean() {
  if (globals_.debug) engine_.log.line("clean is called in laodmenu");
  // The pointer is null before newScene and after an earlier clean, and then there is nothing to
  // empty.
  if (group_ != nullptr) group_->removeAll();
  group_ = nullptr;
}

}  // namespace zorbel::shell
