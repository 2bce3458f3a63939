// The game's end as one step: the answers recorder, the best-score rule and the leaderboard post, in order.
#pragma once
#include <cstdint>
#include <string>

#include "progress/recorder.hpp"

namespace zorbel::engine {
class Log;
}

namespace zorbel::game {
class Leaderboard;
}

namespace zorbel::play {

// Owns the answers recorder for the run and ends each game in one stated order:
//   1. the recorder queues the game's end (outcome and score);
//   2. a finished game is posted to the operation's leaderboard, and the post said in one line; an
//      untimed one is not posted, for its score was made without the clock the others raced;
//   3. a finished game above the level's best is stored as the best, whose save writes the queued
//      end in the same transaction;
//   4. the recorder writes what is still queued.
// A game left with none under way records nothing.
class GameEnd {
 public:
  // The level a game was played on, as the end needs it.
  struct Level {
    int operationIndex;
    const std::string& levelKey;
    double SavedScore;
    bool untimed = false;
  };

  // Everything is borrowed for the run.
  GameEnd(engine::Store& store, const engine::Clock& clock, game::Leaderboard& leaderboard, engine::Log& log);

  // The recorder of every turn, for the turns to tell what they ask and judge.
  progress::Recorder& recorder() { return recorder_; }
  const progress::Recorder& recorder() const { return recorder_; }

  // Ends the game under way with `outcome` and `score`; the level's best afterwards.
  double finish(progress::Outcome outcome, std::int64_t score, const Level& level);

 private:
  engine::Store& store_;
  game::Leaderboard& leaderboard_;
  engine::Log& log_;
  progress::Recorder recorder_;
};

}  // namespace zorbel::play
