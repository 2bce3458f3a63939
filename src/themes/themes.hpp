// The five widget themes and their loading into the toolkit.
#pragma once
#include <vector>

#include "engine/gui/gui.hpp"
#include "engine/gui/theme.hpp"

namespace zorbel::themes {

// The five theme records; each names its folder "themes/theme_N/".
engine::gui::Theme theme_1();
engine::gui::Theme theme_2();
engine::gui::Theme theme_3();
engine::gui::Theme theme_4();
engine::gui::Theme theme_5();

// All five, in load order.
std::vector<engine::gui::Theme> allThemes();

// Loads theme_1 to theme_5 into the toolkit, in this order, each with its five cues.
void loadThemes(engine::gui::Gui& gui);

}  // namespace zorbel::themes
