// What the keyboard and a controller do on the game's screens.
#pragma once
#include <memory>

namespace zorbel::engine {
class Engine;
class AdClient;
namespace gui {
class Gui;
}
}  // namespace zorbel::engine

namespace zorbel::shell {

// Lets the keys reach the board spaces and a full-screen advert's close button, gives Escape
// its place (that close button, the front window's, else the play screen's Go_menu) and
// Ctrl+M the sound switch, for as long as `owner` lives.
void wireDesktopKeys(engine::Engine& engine, engine::gui::Gui& gui, engine::AdClient& ads,
                     const std::shared_ptr<void>& owner);

}  // namespace zorbel::shell
