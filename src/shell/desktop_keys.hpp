// What the keyboard and a controller do on the game's screens.
#pragma once
#include <memory>

namespace zorbel::engine {
class Engine;
class Alerts;
class AdClient;
namespace gui {
class Gui;
}
}  // namespace zorbel::engine

namespace zorbel::shell {

// Lets the keys reach the board spaces and a full-screen advert's close button (the advert
// holds them while it shows), gives Escape its place (that close button, the front alert's
// last button, the front window's close button, else the play screen's way home) and Ctrl+M
// the sound switch, for as long as `owner` lives.
void wireDesktopKeys(engine::Engine& engine, engine::gui::Gui& gui, engine::Alerts& alerts, engine::AdClient& ads,
                     const std::shared_ptr<void>& owner);

}  // namespace zorbel::shell
