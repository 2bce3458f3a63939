// The game's part of the keyboard: the board spaces, Escape and the sound shortcut.
#include "shell/desktop_keys.hpp"

#include "engine/ads/ad_client.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "menus/menu.hpp"
#include "play/level.hpp"

namespace zorbel::shell {

void wireDesktopKeys(engine::Engine& engine, engine::gui::Gui& gui, engine::AdClient& ads,
                     const std::shared_ptr<void>& owner) {
  engine.focus.addSource(owner, [&engine, &ads](std::vector<engine::FocusTarget>& out) {
    // A full-screen advert covers everything but its own close button.
    if (auto c = ads.fullScreenCloseCentre()) {
      constexpr double kSide = 30;
      // The target is given by its top left corner, so half the side is taken off: a centre of
      // (300, 20) gives (285, 5).
      out.push_back(engine::FocusTarget{"advert.close", c->first - kSide / 2, c->second - kSide / 2, kSide, kSide});
      return;
    }
    if (auto* l = dynamic_cast<play::level*>(engine.scenes.module("level"))) l->focusTargets(out);
  });
  // The front-most thing is tried first: an advert's close button, then the one the gui offers,
  // then the level's "Go_menu" target. Elsewhere there is no point to press.
  engine.keys.setEscape(owner, [&engine, &gui, &ads]() -> std::optional<engine::Point> {
    if (auto c = ads.fullScreenCloseCentre()) return engine::Point{c->first, c->second};
    if (auto close = gui.frontCloseCentre()) return close;
    if (engine.scenes.current() != "level") return std::nullopt;
    for (const auto& t : engine.focus.targets())
      if (t.name == "Go_menu") return t.centre();
    return std::nullopt;
  });
  // Bound without the owner, as it uses only the engine; when no menu module is found, the
  // shortcut does nothing.
  engine.keys.bind("Ctrl+M", [&engine] {
    if (auto* m = dynamic_cast<menus::menu*>(engine.scenes.module("menu"))) m->toggleSound();
  });
}

}  // namespace zorbel::shell
