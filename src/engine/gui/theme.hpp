// A theme: fonts, colours, frames and the art folder windows and controls are drawn with.
#pragma once
#include <array>
#include <string>

#include "engine/display/color.hpp"
#include "engine/gui/frames.hpp"

namespace zorbel::engine::gui {

// The drop shadow behind a window that asks for one.
struct WindowShadow {
  double offset = 10;  // right and down
  double radius = 8;
  Color color{0, 0, 0, 255};
  double opacity = 0.32;
};

// Everything a window or control is drawn with; windows and controls name it.
struct Theme {
  std::string name;    // what windows and controls name it by
  std::string folder;  // its art, relative to the asset root, ending in "/"
  std::string captionFont;  // font names, as the game installed them
  std::string controlFont;
  double captionSize = 18;
  double controlTextSize = 16;
  double captionOffset = -2;     // vertical shift of caption and window icon from the bar's middle
  double windowIconOffset = 0;   // horizontal shift of the window icon from the bar's left end
  Color captionColor{255, 255, 255, 255};
  Color captionShadowColor{0, 0, 0, 255};
  Color controlTextColor{255, 255, 255, 255};
  Color buttonTextColor{255, 255, 255, 255};
  Color bubbleTextColor{0, 0, 0, 255};
  Color sliderTickStroke{0, 0, 0, 255};
  Color sliderTickFill{255, 255, 255, 255};
  Color switchOnColor{80, 200, 80, 255};
  double frameOpacity = 1;
  WindowShadow windowShadow;
  double windowIconSize = 32;
  double buttonIconSize = 26;
  double textMargin = 4;
  double disabledOpacity = 0.5;
  // Cue n (from 1) is cues[n - 1], a file of the folder.
  std::array<std::string, 5> cues{"snd_button.mp3", "snd_release.mp3", "snd_slidertick.mp3", "snd_type.mp3",
                                  "snd_switch.mp3"};
  std::string widgetSheet = "gfx_widgets.png";
  FrameTable frames = kFrameTable;
  std::string iconSheet = "gfx_icons.png";
  std::string maskImage = "gfx_mask.png";  // only lists and progress bars would use it

  // A file of the theme's folder, relative to the asset root.
  std::string file(const std::string& name) const { return folder + name; }
};

}  // namespace zorbel::engine::gui
