// Reading, defaulting, seeding and saving the player's settings.
#include "data/player_settings.hpp"

#include <variant>

#include "engine/number_text.hpp"

namespace zorbel::data {

namespace {

// The type held by the fallback decides whether read() takes a row as a switch or as a number, so
// a row's fallback must hold the type its getter asks for.
bool isSwitch(const PlayerSettingInfo& row) { return std::holds_alternative<bool>(row.fallback); }

std::string valueText(const engine::Value& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return engine::numberText(std::get<double>(v));
}

// The line a reader says for a key that is not in the box at all.
std::string missingLine(PlayerSettings::Reader who, const PlayerSettingInfo& row) {
  const std::string key(row.key);
  if (who == PlayerSettings::Reader::Menu)
    return "menu: settings key " + key + " is missing; the default " + valueText(row.fallback) + " serves";
  return "saved data: box settings key " + key + " is missing; " + std::string(row.meaning) + " is " +
         valueText(row.fallback) + std::string(row.unit);
}

}  // namespace

bool seedSettings(engine::Store& store, std::span<const PlayerSettingInfo> rows) {
  engine::Box settings = store.openBox(settingsBox);
  // Only a missing switch means a first start; its keys are seeded together.
  const bool firstStart = !settings.readBool(onOffKey);
  // The first-start test comes before this loop because the loop itself stores OnOff. With OnOff
  // saved but volume and motion missing, motion is seeded and volume is left to its fallback.
  for (const PlayerSettingInfo& row : rows)
    if (firstStart || !row.firstStart) settings.storeIfNew(row.key, row.seed);
  return settings.save();
}

bool seedSettings(engine::Store& store) { return seedSettings(store, kPlayerSettings); }

// Opens the box on first use, so set() works without an earlier read().
engine::Box& PlayerSettings::box() {
  if (!box_) box_.emplace(store_.openBox(settingsBox));
  return *box_;
}

// Settings not named in keys keep the value they held. The newly opened box replaces the old one,
// and later set() calls write through it.
void PlayerSettings::read(Reader who, std::initializer_list<Setting> keys) {
  box_.emplace(store_.openBox(settingsBox));
  for (const Setting s : keys) {
    const PlayerSettingInfo& row = info(s);
    engine::Value& held = values_[static_cast<std::size_t>(s)];
    bool absent = false;
    if (isSwitch(row)) {
      const auto r = box_->readBool(row.key);
      absent = r.absent();
      held = r.value_or(std::get<bool>(row.fallback));
    } else {
      // An unusable number takes the fallback, not the nearest limit: a timer saved as 20000 is
      // outside 5000 to 15000 and becomes 5000.
      const auto r = box_->readNumberIn(row.key, row.lo, row.hi);
      absent = r.absent();
      held = r.value_or(std::get<double>(row.fallback));
    }
    if (absent && (who == Reader::Menu || !row.meaning.empty())) log_.line(missingLine(who, row));
  }
}

// These getters throw std::bad_variant_access on the other type, so set() must be given a bool for
// a switch and a double for a number.
bool PlayerSettings::sound() const { return std::get<bool>(value(Setting::Sound)); }
double PlayerSettings::volume() const { return std::get<double>(value(Setting::Volume)); }
double PlayerSettings::timer() const { return std::get<double>(value(Setting::Timer)); }
bool PlayerSettings::untimed() const { return std::get<bool>(value(Setting::Untimed)); }
bool PlayerSettings::motion() const { return std::get<bool>(value(Setting::Motion)); }
bool PlayerSettings::largeText() const { return std::get<bool>(value(Setting::LargeText)); }

bool PlayerSettings::set(Setting s, engine::Value v) {
  // Kept before the save, so the getters answer with the new value even when saving fails. The
  // row's range is not applied here.
  values_[static_cast<std::size_t>(s)] = v;
  engine::Box& b = box();
  b.store(info(s).key, v);
  return b.save();
}

}  // namespace zorbel::data
