// The values start-up sets once and every part reads, and the looks the player's settings choose.
#pragma once
#include <string>

namespace zorbel::game {

// The values start-up sets once; every other part only reads them.
struct Globals {
  bool isTablet = false;
  double GUIScale = 1;
  bool gc_or_else = true;
  bool debug = true;
  int levelCount = 15;
  std::string backgroundImage = "background.png";
};

// How large text draws every caption.
inline constexpr double kLargeTextScale = 1.25;

// What the player's settings make of every screen: start-up reads it from them, and the switches
// that show them change it while the game runs (a screen built later follows).
struct Looks {
  bool motion = true;    // shimmers, spinning cubes and particles; off, the screen keeps still between events
  double textScale = 1;  // every caption's size times this: kLargeTextScale with large text
};

}  // namespace zorbel::game
