// The saved-data boxes of the game: their names, keys, defaults and the seeding of a first run.
#pragma once
#include <string>
#include <string_view>

#include "engine/store/store.hpp"
#include "game/operations.hpp"

namespace zorbel::data {

// Box names.
inline constexpr std::string_view settingsBox = "settings";
inline constexpr std::string_view scoresBox = "scores";
inline constexpr std::string_view myRateBox = "myRate";

// Keys of `settings`, with their defaults and ranges.
inline constexpr std::string_view onOffKey = "OnOff";
inline constexpr std::string_view volumeKey = "volume";
inline constexpr std::string_view timerKey = "timer";
inline constexpr std::string_view untimedKey = "untimed";
inline constexpr std::string_view motionKey = "motion";
inline constexpr std::string_view largeTextKey = "largeText";
inline constexpr bool defaultOnOff = true;
inline constexpr double defaultVolume = 1;
inline constexpr double defaultTimer = 5000;
inline constexpr bool defaultUntimed = false;
inline constexpr bool defaultMotion = true;
inline constexpr bool defaultLargeText = false;
inline constexpr double minVolume = 0;
inline constexpr double maxVolume = 1;
inline constexpr double minTimer = 5000;
inline constexpr double maxTimer = 15000;

// The range of a level's best score: a saved best outside it is unusable and counts as missing.
inline constexpr double minBest = 0;
inline constexpr double maxBest = 1e9;

// Key of `myRate`.
inline constexpr std::string_view rateTimeKey = "time";

// A level's best: the prefix followed by the level in decimal ("addLevel3").
using game::levelKey;

// Opens `settings`; stores if new the first start's keys (volume, OnOff, timer) only when `OnOff` reads
// nothing, and every key added since on its own when it is missing; saves in either case. Returns whether
// the save was written. The keys are those of data/player_settings.hpp.
bool seedSettings(engine::Store& store);

// Opens `scores`; stores if new 0 for the four totals, then for each level the four level keys; saves.
// Returns whether the save was written.
bool seedScores(engine::Store& store, int levelCount);

// The saved best of a level, read as every reader of a best reads it: in [minBest, maxBest] or missing.
engine::Read<double> readBest(const engine::Box& scores, std::string_view key);

// What the best-score rule did.
struct BestUpdate {
  bool stored = false;  // the score is the new best
  double best = 0;      // the best now: the score when stored, else the saved best (0 when missing or unusable)
  explicit operator bool() const { return stored; }
};

// Stores score under key only when strictly greater than the saved best as readBest() gives it (a
// missing or unusable one counts as 0), then saves the box. The save keeps a higher best that another
// process wrote meanwhile. A save that fails is said in its own line and the value stays in memory
// for the next successful save or retry.
BestUpdate updateBest(engine::Box& scores, std::string_view key, double score);

}  // namespace zorbel::data
