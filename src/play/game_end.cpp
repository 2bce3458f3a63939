// The game's end: recorded, posted and kept as the best, in that order.
#include "play/game_end.hpp"

#include "data/boxes.hpp"
#include "game/game_context.hpp"

namespace zorbel::play {

GameEnd::GameEnd(game::GameContext& ctx) : ctx_(ctx), recorder_(ctx.store, ctx.engine.clock) {}

double GameEnd::finish(progress::Outcome outcome, std::int64_t score, const Level& level) {
  if (outcome == progress::Outcome::Left && !recorder_.playing()) return level.SavedScore;
  // Queued first, so that a new best's save writes the game's end in the same transaction.
  recorder_.endGame(outcome, score);
  double best = level.SavedScore;
  if (outcome == progress::Outcome::Finished) {
    ctx_.gc.updateHighScore(static_cast<double>(score), level.operationIndex);
    ctx_.engine.log.line(std::to_string(score) + "\t" + std::to_string(level.operationIndex));
    if (static_cast<double>(score) > best) {
      engine::Box scores = ctx_.store.openBox(data::scoresBox);
      best = data::updateBest(scores, level.levelKey, static_cast<double>(score)).best;
    }
  }
  recorder_.flush();
  return best;
}

}  // namespace zorbel::play
