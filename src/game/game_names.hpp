// The names the game hands the engine: product, font, game network theme, house advert link.
#pragma once

namespace zorbel::game {

// The names the game hands to the engine, which holds none of its own.
inline constexpr const char* kProductName = "Zorbel";   // the window title
inline constexpr const char* kWindowClass = "zorbel";   // the desktop entry's StartupWMClass
inline constexpr const char* kFont = "Harrowprint";     // installed by the build under this name
inline constexpr const char* kSecondFont = "Comfortaa";  // Cyrillic and Greek, in the same rounded style
inline constexpr const char* kGameNetworkTheme = "theme_3";  // the game network's windows
inline constexpr const char* kHouseAdvertLink = "https://zorbel.example/more-games";

}  // namespace zorbel::game
