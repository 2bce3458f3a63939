#include "data/boxes.hpp"

#include <optional>

namespace zorbel::data {

bool seedSettings(engine::Store& store) {
  engine::Box settings = store.openBox(settingsBox);
  // Only a missing switch means a first start; the three keys are seeded together.
  if (!settings.readBool(onOffKey)) {
    settings.storeIfNew(volumeKey, defaultVolume);
    settings.storeIfNew(onOffKey, defaultOnOff);
    settings.storeIfNew(timerKey, defaultTimer);
  }
  return settings.save();
}

bool seedScores(engine::Store& store, int levelCount) {
  engine::Box scores = store.openBox(scoresBox);
  for (const auto& op : operationKeys) scores.storeIfNew(op.totalKey, 0);
  for (int level = 1; level <= levelCount; ++level) {
    for (const auto& op : operationKeys) scores.storeIfNew(levelKey(op.levelPrefix, level), 0);
  }
  return scores.save();
}

bool updateBest(engine::Box& scores, std::string_view key, double score) {
  const double saved = scores.readNumber(key).value_or(0);
  if (!(score > saved)) return false;
  scores.store(key, score);  // a score that is not finite is refused there, with its line
  const std::optional<double> stored = scores.readNumber(key);
  if (!stored || *stored != score) return false;
  scores.save();
  return true;
}

}  // namespace zorbel::data
