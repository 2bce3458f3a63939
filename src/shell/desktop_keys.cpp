// The game's part of the keyboard: the board spaces, the advert, Escape and the sound shortcut.
#include "shell/desktop_keys.hpp"

#include "engine/ads/ad_client.hpp"
#include "engine/alerts.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"

namespace zorbel::shell {

void wireDesktopKeys(engine::Engine& engine, engine::gui::Gui& gui, engine::Alerts& alerts, engine::AdClient& ads,
                     const std::shared_ptr<void>& owner) {
  engine.focus.addSource(owner, [&engine, &ads](std::vector<engine::FocusTarget>& out) {
    // A full-screen advert covers everything but its own close button.
    if (auto c = ads.fullScreenCloseCentre()) {
      constexpr double kSide = 30;
      out.push_back(engine::FocusTarget{"advert.close", c->first - kSide / 2, c->second - kSide / 2, kSide, kSide,
                                        ads.fullScreenCloseNode()});
      return;
    }
    if (const auto* l = engine.scenes.module("level")) l->focusTargets(out);
  });
  engine.focus.addFronts(owner, [&ads](std::vector<engine::FocusFront>& out) {
    if (const auto* advert = ads.fullScreenNode()) out.push_back(engine::FocusFront{"advert", advert});
  });
  // Escape closes what is in front: the advert, the alert (its declining button), the window
  // with a close button; with none of them, the play screen goes home as its Home buttons do.
  engine.keys.setEscape(owner, [&engine, &gui, &alerts, &ads]() -> std::optional<engine::Point> {
    if (auto c = ads.fullScreenCloseCentre()) return engine::Point{c->first, c->second};
    if (auto c = alerts.cancelCentre()) return engine::Point{c->first, c->second};
    if (auto close = gui.frontCloseCentre()) return close;
    if (engine.scenes.current() != "level") return std::nullopt;
    // The bar's Go_menu during a game; after a failed one the bar is gone and WIN2's Home is there.
    for (const char* home : {"Go_menu", "Home"})
      if (gui.reachable(home)) return gui.centre(home);
    return std::nullopt;
  });
  engine.keys.bind("Ctrl+M", [&engine] {
    if (auto* m = engine.scenes.module("menu")) m->toggleSound();
  });
}

}  // namespace zorbel::shell
