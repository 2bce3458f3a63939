/*
 * Builds a still scene, the background with a title near the top, and gives the group a clean
 * callback that empties it.
 */
#include "shell/placeholder_menu.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

std::unique_ptr<Group> PlaceholderMenu::newScene(Scope&) {
  auto group = std::make_unique<Group>();
  auto background = engine_.assets.newImage(globals_.backgroundImage);
  background->setAnchor(0, 0);
  group->insert(std::move(background));
  auto title = engine_.assets.newText("Zorbel", "Harrowprint", 40);
  title->setPosition(Stage::kContentWidth / 2, 120);
  title->setEmbossed(true);
  group->insert(std::move(title));
  // The callback is stored in the group it points to, so a raw pointer is enough.
  group->clean = [g = group.get()] { g->removeAll(); };
  return group;
}

}  // namespace zorbel::shell
