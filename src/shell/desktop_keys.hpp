// What the keyboard and a controller do on the game's screens.
#pragma once
#include <memory>

namespace zorbel::engine {
class Engine;
namespace gui {
class Gui;
}
}  // namespace zorbel::engine

namespace zorbel::shell {

// Lets the keys reach the board spaces, gives Escape its place (the front window's close
// button, else the play screen's Go_menu) and Ctrl+M the sound switch, for as long as `owner` lives.
void wireDesktopKeys(engine::Engine& engine, engine::gui::Gui& gui, const std::shared_ptr<void>& owner);

}  // namespace zorbel::shell
