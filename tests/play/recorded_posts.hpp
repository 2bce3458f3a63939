// A leaderboard that keeps what was posted to it, for tests of the game's end.
#pragma once
#include <utility>
#include <vector>

#include "game/leaderboard.hpp"

namespace zorbel::play {

struct Posts : game::Leaderboard {
  std::vector<std::pair<double, int>> posted;  // score, operation index
  void leaderboards_button(int) override {}
  void updateHighScore(double score, int operationIndex) override { posted.emplace_back(score, operationIndex); }
};

}  // namespace zorbel::play
