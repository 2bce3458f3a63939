// Tests of the player's settings: seeding of keys added later, each reader's words, saving one key.
#include "data/player_settings.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace zorbel::data {
namespace {

using engine::Log;
using engine::Store;
using engine::toJson;

// Puts the settings table and its readers to work on a real store in a temporary directory, so an
// expected value has been through a save and a reopening. A case writes a box with put, reopens
// the store, builds a PlayerSettings on it, then compares the values read with the lines logged
// meanwhile. Each reopening destroys the store before it, so a PlayerSettings built on the old one
// is left alone from then on. The log lives through the whole test, and a shared position in its
// history separates one step's lines from the next.
class PlayerSettingsTest : public ::testing::Test {
 protected:
  // Only the output is silenced: the history still collects the lines that lines() compares.
  PlayerSettingsTest() { log.setSink(nullptr); }
  Store& restart() {
    // The assignment alone would open the second store while the first was still open on the same
    // path, so the old one goes first.
    store.reset();
    store = Store::open(dir.path() / "saved.db", log);
    return *store;
  }
  void put(const std::map<std::string, engine::Value>& values) {
    // An empty map stores nothing but still saves the box, and seeding must take that as a first
    // start.
    engine::Box box = restart().openBox(settingsBox);
    for (const auto& [key, value] : values) box.store(key, value);
    ASSERT_TRUE(box.save());
  }
  // Reopens the store so that the text comes from what was saved, not from memory. Keys come out
  // in byte order, capitals first, hence OnOff before hints in the expected strings.
  std::string onDisk() { return toJson(restart().snapshot()[std::string(settingsBox)]).dump(); }
  // The lines said since the last call.
  std::vector<std::string> lines() {
    std::vector<std::string> out(log.history().begin() + static_cast<std::ptrdiff_t>(seen), log.history().end());
    // Moving the mark makes each line count once; a bare call to lines() therefore throws away
    // what opening the store said.
    seen = log.history().size();
    return out;
  }

  // Members are destroyed in reverse order, so the store closes before the log and its directory
  // go.
  testing::TempDir dir{"player-settings"};
  Log log;
  std::unique_ptr<Store> store;
  std::size_t seen = 0;
};

// A table as it would read once a key is added after players have started: the new row is not
// one of the first start's, so it reaches them.
constexpr PlayerSettingInfo kLater[] = {
    kPlayerSettings[0], kPlayerSettings[1], kPlayerSettings[2],
    {Setting::Timer, "hints", true, true, 0, 0, false},
};

// An empty box gets the whole table, while a box with something in it gets only the rows outside
// the first start: {OnOff: false} gains hints but neither timer nor volume.
TEST_F(PlayerSettingsTest, AKeyAddedLaterReachesPlayersWhoStartedBefore) {
  const struct {
    const char* name;
    std::map<std::string, engine::Value> before;
    const char* after;
  } cases[] = {
      {"first start: every key", {}, R"({"OnOff":true,"hints":true,"timer":5000,"volume":1})"},
      {"started before: the new key alone", {{"OnOff", false}}, R"({"OnOff":false,"hints":true})"},
      {"started before, new key held: kept", {{"OnOff", true}, {"hints", false}}, R"({"OnOff":true,"hints":false})"},
      {"new key of another type: left to its readers", {{"OnOff", true}, {"hints", 3.0}}, R"({"OnOff":true,"hints":3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys left from the row before would turn a first start into a later one.
    std::filesystem::remove_all(dir.path() / "saved.db");
    store.reset();
    put(c.before);
    // True is expected in the last two rows as well, where nothing is added, so the result does
    // not tell whether a key was written.
    EXPECT_TRUE(seedSettings(restart(), kLater));
    EXPECT_EQ(onDisk(), c.after);
  }
}

TEST_F(PlayerSettingsTest, EachReaderSaysAMissingKeyInItsOwnWordsAndTakesTheFallback) {
  put({{"volume", 7.0}});  // out of range: the store says so, the reader takes the fallback
  PlayerSettings menu(restart(), log);
  lines();
  menu.read(PlayerSettings::Reader::Menu, {Setting::Sound, Setting::Volume, Setting::Timer});
  const auto said = lines();
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0], "menu: settings key OnOff is missing; the default false serves");
  EXPECT_NE(said[1].find("volume"), std::string::npos);
  EXPECT_EQ(said[2], "menu: settings key timer is missing; the default 5000 serves");
  // A missing OnOff reads as false although a first start seeds it as true: the fallback and the
  // seed are separate values.
  EXPECT_FALSE(menu.sound());
  EXPECT_EQ(menu.volume(), 1);
  EXPECT_EQ(menu.timer(), 5000);

  // Built on the menu's store without reopening it, so the same key is missing and only the
  // reader's wording differs.
  PlayerSettings play(*store, log);
  play.read(PlayerSettings::Reader::Play, {Setting::Timer});
  EXPECT_EQ(lines(), std::vector<std::string>{"saved data: box settings key timer is missing; the turn delay is 5000 ms"});
}

TEST_F(PlayerSettingsTest, ValuesInRangeAreReadAndASetIsSavedAtOnce) {
  put({{"OnOff", true}, {"volume", 0.25}, {"timer", 15000.0}});
  PlayerSettings s(restart(), log);
  s.read(PlayerSettings::Reader::Menu, {Setting::Sound, Setting::Volume, Setting::Timer});
  EXPECT_TRUE(s.sound());
  EXPECT_EQ(s.volume(), 0.25);
  EXPECT_EQ(s.timer(), 15000);
  // Nothing has called lines() yet, so this covers the opening and the saving as well as the read.
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(s.set(Setting::Timer, 9000.0));
  EXPECT_EQ(s.timer(), 9000);
  // The whole box is compared, to show that setting one key leaves the others as they were.
  EXPECT_EQ(onDisk(), R"({"OnOff":true,"timer":9000,"volume":0.25})");
}

// The switches of More settings: each reaches players who started before, and a saved value that is
// not a boolean reads as the default with the store's line, as the sound's switch does.
TEST_F(PlayerSettingsTest, EachLaterSwitchIsSeededReadAndSavedUnderItsKey) {
  const struct {
    Setting setting;
    const char* key;
    bool byDefault;
    bool (PlayerSettings::*read)() const;
  } cases[] = {
      {Setting::Untimed, "untimed", false, &PlayerSettings::untimed},
      {Setting::Motion, "motion", true, &PlayerSettings::motion},
      {Setting::LargeText, "largeText", false, &PlayerSettings::largeText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PlayerSettings::info(c.setting).key, c.key);
    EXPECT_FALSE(PlayerSettings::info(c.setting).firstStart);

    std::filesystem::remove_all(dir.path() / "saved.db");
    store.reset();
    // One key is enough to make this a player who started before, so seeding adds the later
    // switches but no timer.
    put({{"OnOff", true}});
    ASSERT_TRUE(seedSettings(restart()));
    const std::string seeded = onDisk();
    EXPECT_NE(seeded.find(std::string("\"") + c.key + "\":" + (c.byDefault ? "true" : "false")), std::string::npos)
        << seeded;
    EXPECT_EQ(seeded.find("timer"), std::string::npos) << "not a first start";

    // Missing: the menu says so, the play screen says nothing; both take the default.
    std::filesystem::remove_all(dir.path() / "saved.db");
    store.reset();
    put({{"OnOff", true}});
    for (const auto who : {PlayerSettings::Reader::Menu, PlayerSettings::Reader::Play}) {
      PlayerSettings s(restart(), log);
      lines();
      s.read(who, {c.setting});
      EXPECT_EQ((s.*c.read)(), c.byDefault);
      const std::string menuLine = std::string("menu: settings key ") + c.key + " is missing; the default " +
                                   (c.byDefault ? "true" : "false") + " serves";
      EXPECT_EQ(lines(), who == PlayerSettings::Reader::Menu ? std::vector<std::string>{menuLine}
                                                             : std::vector<std::string>{});
    }

    // 0 and 1 are the numbers easiest to mistake for booleans; they must be refused like 7.5.
    for (const engine::Value notABoolean : {engine::Value{0.0}, engine::Value{1.0}, engine::Value{7.5}}) {
      put({{c.key, notABoolean}});
      PlayerSettings s(restart(), log);
      lines();
      s.read(PlayerSettings::Reader::Menu, {c.setting});
      EXPECT_EQ((s.*c.read)(), c.byDefault);
      const auto said = lines();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(std::string(" ") + c.key + " "), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("a number, not a boolean"), std::string::npos) << said[0];
    }

    // The opposite of the default is stored, so a value read from the box cannot be confused with
    // the fallback.
    put({{c.key, !c.byDefault}});
    PlayerSettings s(restart(), log);
    s.read(PlayerSettings::Reader::Play, {c.setting});
    EXPECT_EQ((s.*c.read)(), !c.byDefault);
    EXPECT_TRUE(s.set(c.setting, c.byDefault));
    EXPECT_EQ((s.*c.read)(), c.byDefault);
    // Had set() changed only the object in memory, the reopened store would still give the
    // opposite value.
    PlayerSettings again(restart(), log);
    again.read(PlayerSettings::Reader::Menu, {c.setting});
    EXPECT_EQ((again.*c.read)(), c.byDefault);
  }
}

}  // namespace
}  // namespace zorbel::data
