// The player's settings in the `settings` box: every key's default, range and seeding, read and saved in one place.
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"

namespace zorbel::data {

// The keys of `settings`, in the order of kPlayerSettings.
enum class Setting { Sound, Volume, Timer, Untimed, Motion, LargeText };

struct PlayerSettingInfo {
  Setting setting;
  std::string_view key;
  engine::Value seed;          // what a start stores when the key is missing
  engine::Value fallback;      // what a reader takes when the key is missing or unusable
  double lo = 0, hi = 0;       // a number's range (a switch has none)
  bool firstStart = false;     // seeded only with the first start's keys, when OnOff is missing
  std::string_view meaning{};  // what the play screen calls it when it is missing; unsaid there without one
  std::string_view unit{};     // ... and the unit it says it in
};

// Saved names: never change them. A key added later sets firstStart false, so that it reaches
// the players who have already started once.
inline constexpr PlayerSettingInfo kPlayerSettings[] = {
    // A sound state other than true counts as off.
    {Setting::Sound, onOffKey, defaultOnOff, false, 0, 0, true},
    {Setting::Volume, volumeKey, defaultVolume, defaultVolume, minVolume, maxVolume, true},
    {Setting::Timer, timerKey, defaultTimer, defaultTimer, minTimer, maxTimer, true, "the turn delay", " ms"},
    // The switches of More settings. Missing, the play screen says nothing of them, so that a timed
    // game says what it always said.
    {Setting::Untimed, untimedKey, defaultUntimed, defaultUntimed, 0, 0, false},
    {Setting::Motion, motionKey, defaultMotion, defaultMotion, 0, 0, false},
    {Setting::LargeText, largeTextKey, defaultLargeText, defaultLargeText, 0, 0, false},
};

constexpr bool playerSettingsInOrder() {
  for (std::size_t i = 0; i < std::size(kPlayerSettings); ++i)
    if (kPlayerSettings[i].setting != static_cast<Setting>(i)) return false;
  return true;
}
static_assert(playerSettingsInOrder(), "row i describes setting i");

inline constexpr std::size_t kPlayerSettingCount = std::size(kPlayerSettings);

// seedSettings() over any table of rows: the first start's rows together when OnOff reads nothing,
// every other row on its own when its key is missing; saves. Whether the save was written.
bool seedSettings(engine::Store& store, std::span<const PlayerSettingInfo> rows);

// The `settings` box as the player's screens use it: each key read, checked against its range,
// defaulted and stored on its own. Each screen makes its own and reads what it shows.
class PlayerSettings {
 public:
  // Who reads: each screen says a missing key in its own words.
  enum class Reader { Menu, Play };

  // Both are borrowed and must outlive it; nothing is read until read().
  PlayerSettings(engine::Store& store, engine::Log& log) : store_(store), log_(log) {}

  // Opens the box afresh and reads `keys` in order: a missing one is said once in the reader's
  // words (the play screen only of a row with a meaning; the store says why a value it holds is
  // unusable) and takes its fallback.
  void read(Reader who, std::initializer_list<Setting> keys);

  // The value read or set last; the fallback before.
  const engine::Value& value(Setting s) const { return values_[static_cast<std::size_t>(s)]; }
  bool sound() const;
  double volume() const;
  double timer() const;
  bool untimed() const;
  bool motion() const;
  bool largeText() const;

  // Stores one key and saves at once; the value is kept in either case. Whether the save was written.
  bool set(Setting s, engine::Value v);

  // The row of a setting.
  static const PlayerSettingInfo& info(Setting s) { return kPlayerSettings[static_cast<std::size_t>(s)]; }

 private:
  engine::Box& box();

  engine::Store& store_;
  engine::Log& log_;
  std::optional<engine::Box> box_;
  std::array<engine::Value, kPlayerSettingCount> values_ = fallbacks();

  static constexpr std::array<engine::Value, kPlayerSettingCount> fallbacks() {
    std::array<engine::Value, kPlayerSettingCount> out{};
    for (std::size_t i = 0; i < kPlayerSettingCount; ++i) out[i] = kPlayerSettings[i].fallback;
    return out;
  }
};

}  // namespace zorbel::data
