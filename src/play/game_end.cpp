// The game's end: recorded, posted and kept as the best, in that order.
#include "play/game_end.hpp"

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "game/leaderboard.hpp"

namespace zorbel::play {

GameEnd::GameEnd(engine::Store& store, const engine::Clock& clock, game::Leaderboard& leaderboard, engine::Log& log)
    : store_(store), leaderboard_(leaderboard), log_(log), recorder_(store, clock) {}

double GameEnd::finish(progress::Outcome outcome, std::int64_t score, const Level& level) {
  if (outcome == progress::Outcome::Left && !recorder_.playing()) return level.SavedScore;
  // Queued first, so that a new best's save writes the game's end in the same transaction.
  recorder_.endGame(outcome, score);
  double best = level.SavedScore;
  if (outcome == progress::Outcome::Finished) {
    if (level.untimed) {
      log_.line("a game without a timer: " + std::to_string(score) + " is not posted");
    } else {
      leaderboard_.updateHighScore(static_cast<double>(score), level.operationIndex);
      log_.line(std::to_string(score) + "\t" + std::to_string(level.operationIndex));
    }
    if (static_cast<double>(score) > best) {
      engine::Box scores = store_.openBox(data::scoresBox);
      best = data::updateBest(scores, level.levelKey, static_cast<double>(score)).best;
    }
  }
  recorder_.flush();
  return best;
}

}  // namespace zorbel::play
