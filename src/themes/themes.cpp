// The five widget themes of the game.
#include "themes/themes.hpp"

#include "game/game_names.hpp"

namespace zorbel::themes {

using engine::Color;
using engine::gui::Theme;

namespace {

// What the five share; the colours follow each theme's sheet.
Theme base(int n) {
  // These are starting values that a theme function may overwrite after the call. The eight
  // colours for text, slider ticks and the switch are not set here, so a new theme has to set them
  // itself. The number goes into both name and folder: base(3) gives "theme_3" and
  // "themes/theme_3/".
  Theme t;
  t.name = "theme_" + std::to_string(n);
  t.folder = "themes/theme_" + std::to_string(n) + "/";
  t.captionFont = game::kFont;
  t.controlFont = game::kFont;
  t.captionSize = 18;
  t.controlTextSize = 16;
  t.captionOffset = -2;
  t.windowIconOffset = 0;
  t.frameOpacity = 1;
  // The colour is fully opaque black; the shadow's strength comes from the separate opacity of
  // 0.32.
  t.windowShadow = {.offset = 10, .radius = 8, .color = {0, 0, 0, 255}, .opacity = 0.32};
  t.windowIconSize = 32;
  t.buttonIconSize = 26;
  t.textMargin = 4;
  t.disabledOpacity = 0.5;
  return t;
}

}  // namespace

// Grape: violet frames, light text.
Theme theme_1() {
  Theme t = base(1);
  t.captionSize = 18;
  // Larger than the shared 16; the caption and icon offsets stay as base() set them.
  t.controlTextSize = 20;
  t.captionColor = {255, 255, 255, 255};
  t.captionShadowColor = {46, 18, 92, 255};
  t.controlTextColor = {255, 250, 240, 255};
  t.buttonTextColor = {255, 255, 255, 255};
  t.bubbleTextColor = {52, 22, 100, 255};
  t.sliderTickStroke = {58, 26, 110, 255};
  t.sliderTickFill = {255, 255, 255, 255};
  t.switchOnColor = {118, 216, 92, 255};
  return t;
}

// Sunshine: yellow and orange frames, dark text.
Theme theme_2() {
  Theme t = base(2);
  t.captionSize = 20;
  t.controlTextSize = 18;
  t.captionColor = {96, 50, 0, 255};
  // A pale shadow under a dark caption, the reverse of the other four themes, which put a dark
  // shadow under white.
  t.captionShadowColor = {255, 247, 214, 255};
  t.controlTextColor = {78, 42, 6, 255};
  // Nearly black: the play screen's buttons let the board show through them.
  t.buttonTextColor = {48, 22, 0, 255};
  t.bubbleTextColor = {84, 44, 0, 255};
  t.sliderTickStroke = {150, 88, 0, 255};
  t.sliderTickFill = {255, 240, 196, 255};
  t.switchOnColor = {82, 204, 96, 255};
  return t;
}

// Sky: blue frames, light text.
Theme theme_3() {
  Theme t = base(3);
  t.captionSize = 18;
  t.controlTextSize = 16;
  t.captionColor = {255, 255, 255, 255};
  t.captionShadowColor = {12, 40, 92, 255};
  t.controlTextColor = {255, 255, 255, 255};
  t.buttonTextColor = {255, 255, 255, 255};
  t.bubbleTextColor = {16, 52, 112, 255};
  t.sliderTickStroke = {14, 48, 110, 255};
  t.sliderTickFill = {226, 242, 255, 255};
  t.switchOnColor = {96, 214, 110, 255};
  return t;
}

// Leaf: green frames, light text.
Theme theme_4() {
  Theme t = base(4);
  t.captionSize = 18;
  t.controlTextSize = 16;
  // This caption offset and the icon offset below replace the shared -2 and 0, so they must come
  // after base().
  t.captionOffset = -8;
  t.windowIconOffset = 30;
  t.captionColor = {255, 255, 255, 255};
  t.captionShadowColor = {16, 70, 30, 255};
  t.controlTextColor = {255, 255, 255, 255};
  t.buttonTextColor = {255, 255, 255, 255};
  t.bubbleTextColor = {20, 76, 34, 255};
  t.sliderTickStroke = {20, 76, 34, 255};
  t.sliderTickFill = {230, 255, 232, 255};
  // Yellow, where the other four switch to a green: the frames of this theme are green already.
  t.switchOnColor = {255, 200, 60, 255};
  return t;
}

// Berry: pink frames, light text.
Theme theme_5() {
  Theme t = base(5);
  t.captionSize = 18;
  t.controlTextSize = 16;
  t.captionOffset = -2;
  // The one layout value that differs from base() here; the sizes and the caption offset repeat
  // the shared ones.
  t.windowIconOffset = 6;
  t.captionColor = {255, 255, 255, 255};
  t.captionShadowColor = {96, 10, 54, 255};
  t.controlTextColor = {255, 255, 255, 255};
  t.buttonTextColor = {255, 255, 255, 255};
  t.bubbleTextColor = {110, 14, 64, 255};
  t.sliderTickStroke = {110, 14, 64, 255};
  t.sliderTickFill = {255, 232, 244, 255};
  t.switchOnColor = {96, 214, 110, 255};
  return t;
}

// The records are built anew on each call, and theme_N sits at index N - 1.
std::vector<Theme> allThemes() { return {theme_1(), theme_2(), theme_3(), theme_4(), theme_5()}; }

void loadThemes(engine::gui::Gui& gui) {
  // The temporary list lives until the loop ends, so a reference to t must not be kept after that.
  for (const Theme& t : allThemes()) gui.loadTheme(t);
}

}  // namespace zorbel::themes
