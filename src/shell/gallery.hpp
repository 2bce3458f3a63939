// The review screen of every kind of control (--gallery).
#pragma once
#include <memory>

#include "engine/display/group.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"

namespace zorbel::shell {

// The review screen: creates windows and controls of every kind in theme_1, theme_2
// and theme_3 (names start with "gallery_") and returns the background group for
// the scene layer. The themes must be loaded. `scale` is the GUI scale the widgets are drawn at.
std::unique_ptr<engine::Group> buildGallery(engine::Engine& engine, engine::gui::Gui& gui, double scale = 1);

// Destroys every widget the gallery made.
void destroyGallery(engine::gui::Gui& gui);

}  // namespace zorbel::shell
