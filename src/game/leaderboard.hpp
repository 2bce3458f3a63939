// The leaderboard interface the scenes use and the services implement.
#pragma once

namespace zorbel::game {

// What the game's scenes ask of the game network: open a board and post a finished game's score.
// The services implement it; the scenes never see how.
class Leaderboard {
 public:
  virtual ~Leaderboard() = default;
  // Opens the leaderboard view of the operation (1 Add .. 4 Division).
  virtual void leaderboards_button(int operationIndex) = 0;
  // Posts a finished game's score to the operation's leaderboard.
  virtual void updateHighScore(double score, int operationIndex) = 0;
};

}  // namespace zorbel::game
