// The state of one play screen, shared by the files of the level module.
#pragma once
// The state of one play screen, shared by the files that make up the level module.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "play/level.hpp"

namespace zorbel::play {

struct level::Scene {
  std::uint64_t generation = 0;
  engine::Scope* scope = nullptr;
  engine::Group* group = nullptr;

  // Taken when the screen is built.
  double T = 5000;
  Operation operation = Operation::Add;
  int operationIndex = 1;
  int L = 1;
  std::string levelKey;
  double SavedScore = 0;
  std::vector<std::int64_t> composites;
  std::optional<QuestionGenerator> gen;

  // The board: background, squares and numbers in one baked group, the shimmers over it.
  engine::Group* board = nullptr;
  engine::Group* shimmers = nullptr;
  int levelStepper = 1;
  std::vector<Space> spaces;
  engine::DisplayObject* marker = nullptr;
  engine::Rect* bar = nullptr;

  // The game.
  std::array<Cube, 6> cubes{};
  bool cubesMade = false;
  std::int64_t score = 0;
  int cubesLeft = 0;
  bool canMark = false;
  int lastSpaceSelected = 1;
  double nextDist = 0;
  std::int64_t answer = 0;
  engine::TimerHandle theTimer;
  engine::TimerHandle move_Cube_Timer;
  engine::TransitionHandle cellTween1;
  std::array<std::int64_t, 4> bonusCaptions{};
  Phase phase = Phase::Waiting;
  // Counts games and departures; a callback made for an older count does nothing.
  int game = 0;

  // The bottom bar's slots: Go_menu, Previous (when there is one), Reload, Next_Level.
  int reloadSlot() const { return L > 1 ? 2 : 1; }
};

}  // namespace zorbel::play
