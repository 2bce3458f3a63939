// The operation and level the menu chose for the play scene.
#pragma once

namespace zorbel::game {

// The operation and level to play: written by the menu, read and stepped by the play scene.
struct GameSelection {
  bool plusVar = false;
  bool minusVar = false;
  bool multiplication = false;
  bool division = false;
  int levelRange = 1;
};

}  // namespace zorbel::game
