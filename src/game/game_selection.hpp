// The operation and level the menu chose for the play scene.
#pragma once
#include <optional>

#include "game/operations.hpp"

namespace zorbel::game {

// The operation and level to play: written by the menu, read and stepped by the play scene.
struct GameSelection {
  std::optional<Operation> operation;  // none until the menu's operation buttons pick one
  int levelRange = 1;

  // Whether op is the one chosen.
  bool chose(Operation op) const { return operation == op; }
};

}  // namespace zorbel::game
