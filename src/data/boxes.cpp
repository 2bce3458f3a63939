// Seeding and key names of the saved-data boxes scores and myRate.
#include "data/boxes.hpp"


namespace zorbel::data {

bool seedScores(engine::Store& store, int levelCount) {
  engine::Box scores = store.openBox(scoresBox);
  for (const auto& op : game::kOperations) scores.storeIfNew(op.totalKey, 0);
  for (int level = 1; level <= levelCount; ++level) {
    for (const auto& op : game::kOperations) scores.storeIfNew(levelKey(op.levelPrefix, level), 0);
  }
  return scores.save();
}

engine::Read<double> readBest(const engine::Box& scores, std::string_view key) {
  return scores.readNumberIn(key, minBest, maxBest);
}

BestUpdate updateBest(engine::Box& scores, std::string_view key, double score) {
  const double saved = readBest(scores, key).value_or(0);
  if (!(score > saved)) return {false, saved};
  // A score that is not finite is refused there, with its line.
  if (!scores.storeMax(key, score, minBest, maxBest)) return {false, saved};
  scores.save();
  return {true, score};
}

}  // namespace zorbel::data
