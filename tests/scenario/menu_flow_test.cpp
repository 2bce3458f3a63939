// Scenario tests of the menu: operation flags and level unlocking.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "menu_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Widgets from the first menu screen and from the three windows opened from it, used to check that
// leaving the menu removes them all.
const char* const kMenuWidgets[] = {"Play", "WIN1", "Settings_Window", "LVL_MENU", "Level1", "Add", "SLIDER"};

TEST(MenuScenario, EntryShowsPlayAndTheBannerWhileTheLevelsWindowFades) {
  Harness h({"--gamenet", "silent", "--debug", "on"});
  runAll(h, {"wait 4000"});
  json s = h.state();
  ASSERT_EQ(s["scene"], "menu");
  // Compares the whole object, so an added or missing key fails as well as a changed value.
  EXPECT_EQ(s["menu"], (json{{"plusVar", false}, {"minusVar", false}, {"multiplication", false},
                             {"division", false}, {"levelRange", 1}}));
  const json& w = s["widgets"];
  EXPECT_EQ(w["Play"]["visible"], true);
  for (const char* hidden : {"WIN1", "Settings_Window"}) {
    EXPECT_EQ(w[hidden]["visible"], false) << hidden;
    EXPECT_EQ(w[hidden]["alpha"], 0.0) << hidden;
    EXPECT_EQ(w[hidden]["fading"], false) << hidden;
  }
  // `visible` is already false while the fade still runs, so the alpha is above one half here and
  // reaches 0 only after the further wait below.
  EXPECT_EQ(w["LVL_MENU"]["visible"], false);
  EXPECT_EQ(w["LVL_MENU"]["fading"], true);
  EXPECT_GT(w["LVL_MENU"]["alpha"].get<double>(), 0.5);
  // An ASSERT, because the lines below index the first banner.
  ASSERT_EQ(s["ads"]["banners"].size(), 1u);
  const json& banner = s["ads"]["banners"][0];
  EXPECT_EQ(banner["x"], 160.0);
  EXPECT_EQ(banner["y"], 460.0);
  EXPECT_EQ(banner["w"], 300.0);
  EXPECT_EQ(banner["h"], 40.0);
  EXPECT_TRUE(logged(s, "page is complete"));

  runAll(h, {"wait 400"});
  s = h.state();
  EXPECT_EQ(s["widgets"]["LVL_MENU"]["fading"], false);
  EXPECT_EQ(s["widgets"]["LVL_MENU"]["alpha"], 0.0);
}

struct FlagCase {
  const char* button;
  const char* flag;
  // Lets GoogleTest print the button's name for a failing parameter in place of the struct's raw
  // bytes.
  friend void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.button; }
};

class MenuFlags : public ::testing::TestWithParam<FlagCase> {};

// Runs once for each operation button. The levels window takes the place of `WIN1`, and closing it
// must bring `WIN1` back with all four flags cleared, so that the next choice starts from none.
TEST_P(MenuFlags, AnOperationSetsOnlyItsFlagAndClosingClearsIt) {
  Harness h({"--gamenet", "silent"});
  reachMenu(h);
  openGameMenu(h);
  runAll(h, {std::string("tap ") + GetParam().button, "wait 400"});
  json s = h.state();
  // With Add, `plusVar` must be true and the other three false.
  for (const char* flag : {"plusVar", "minusVar", "multiplication", "division"})
    EXPECT_EQ(s["menu"][flag], std::string(flag) == GetParam().flag) << flag;
  EXPECT_EQ(s["widgets"]["LVL_MENU"]["visible"], true);
  EXPECT_EQ(s["widgets"]["WIN1"]["visible"], false);
  runAll(h, {"tap LVL_MENU.close", "wait 400"});
  s = h.state();
  for (const char* flag : {"plusVar", "minusVar", "multiplication", "division"}) EXPECT_EQ(s["menu"][flag], false);
  EXPECT_EQ(s["widgets"]["WIN1"]["visible"], true);
}

INSTANTIATE_TEST_SUITE_P(Scenario, MenuFlags,
                         ::testing::Values(FlagCase{"Add", "plusVar"}, FlagCase{"Subtract", "minusVar"},
                                           FlagCase{"Multiply", "multiplication"}, FlagCase{"Division", "division"}),
                         [](const auto& info) { return std::string(info.param.button); });

// Level states: 'L' locked, 'O' open, 'C' completed, level 1 first; `unlocked` enabled though locked.
struct UnlockCase {
  std::string name;
  std::string device;
  // Level number to saved best; a level without an entry counts as not done.
  std::map<int, double> bests;
  // One character for each of the 15 levels, as the test indexes it with n - 1.
  std::string states;
  std::vector<int> unlocked;
  // Extra command-line options. The default lets the cases that need none leave it out.
  std::vector<std::string> options = {};
  friend void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }
};

class MenuUnlocking : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(MenuUnlocking, LevelsOpenByTheSavedBests) {
  const UnlockCase& c = GetParam();
  TempDir data;
  // The bests are saved under the prefix of Multiply because that is the operation opened below.
  // They must be on disk before the Harness starts.
  prepareBests(data.path(), game::operationInfo(game::Operation::Multiply).levelPrefix, c.bests);
  std::vector<std::string> args{"--device", c.device, "--gamenet", "silent"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  Harness h(args, data.path());
  reachMenu(h);
  openGameMenu(h);
  runAll(h, {"tap Multiply", "wait 400"});
  const json w = h.state()["widgets"];
  for (int n = 1; n <= 15; ++n) {
    const json& b = w["Level" + std::to_string(n)];
    const char want = c.states[static_cast<std::size_t>(n - 1)];
    // The icon follows the state letter alone: 20 for locked, 9 for open, 15 for completed. A
    // level listed in `unlocked` therefore still shows the locked icon though it is enabled.
    EXPECT_EQ(b["icon"], want == 'L' ? 20 : want == 'O' ? 9 : 15) << "Level" << n;
    const bool unlocked = std::find(c.unlocked.begin(), c.unlocked.end(), n) != c.unlocked.end();
    EXPECT_EQ(b["enabled"], want != 'L' || unlocked) << "Level" << n;
    EXPECT_EQ(b["caption"], "Level " + std::to_string(n));
  }
}

// A level opens when the one before it has a best, and level 1 is open from the start. With a best
// for level 6 only, 6 is completed and 7 open, while 2 to 5 stay locked. Debug enables 10 and 15
// on the simulator but changes nothing on an iPhone.
INSTANTIATE_TEST_SUITE_P(
    Scenario, MenuUnlocking,
    ::testing::Values(UnlockCase{"FreshInstall", "iphone", {}, "OLLLLLLLLLLLLLL", {}},
                      UnlockCase{"LevelsOneToThreeDone", "iphone", {{1, 44}, {2, 9}, {3, 31}}, "CCCOLLLLLLLLLLL", {}},
                      UnlockCase{"DoneOutOfOrder", "android", {{6, 18}}, "OLLLLCOLLLLLLLL", {}},
                      UnlockCase{"DebugOnTheSimulator", "simulator", {}, "OLLLLLLLLLLLLLL", {10, 15},
                                 {"--debug", "on"}},
                      UnlockCase{"NoDebugOnAnIphone", "iphone", {{9, 20}}, "OLLLLLLLCOLLLLL", {}},
                      UnlockCase{"AnIphoneRefusesDebug", "iphone", {}, "OLLLLLLLLLLLLLL", {}, {"--debug", "on"}}),
    [](const auto& info) { return info.param.name; });

// Without --debug the simulator is a player's device: levels 10 and 15 open only when the level
// before them is done, and a touch on them while locked starts nothing.
TEST(MenuScenario, WithoutDebugLevelsTenAndFifteenWaitToBeEarned) {
  TempDir data;
  const auto addLevels = [&](Harness& h) {
    reachMenu(h);
    openGameMenu(h);
    runAll(h, {"tap Add", "wait 400"});
    return h.state();
  };
  {
    // Scoped so that this run has ended before the bests are written to the same directory and the
    // second run starts on it.
    Harness h({"--gamenet", "silent"}, data.path());
    const json s = addLevels(h);
    EXPECT_EQ(s["globals"]["debug"], false);
    for (const char* level : {"Level10", "Level15"}) {
      EXPECT_EQ(s["widgets"][level]["enabled"], false) << level;
      EXPECT_EQ(s["widgets"][level]["icon"], 20) << level;
    }
    runAll(h, {"tap Level10", "wait 600"});
    EXPECT_EQ(h.state()["scene"], "menu");
  }
  // Bests for 9 and 14 open 10 and 15. Level 11 stays locked, since 10 has none.
  prepareBests(data.path(), game::operationInfo(game::Operation::Add).levelPrefix, {{9, 20}, {14, 31}});
  Harness h({"--gamenet", "silent"}, data.path());
  const json s = addLevels(h);
  for (const char* level : {"Level10", "Level15"}) {
    EXPECT_EQ(s["widgets"][level]["enabled"], true) << level;
    EXPECT_EQ(s["widgets"][level]["icon"], 9) << level;
  }
  EXPECT_EQ(s["widgets"]["Level11"]["enabled"], false);
  runAll(h, {"tap Level10", "wait 1000"});
  const json played = h.state();
  ASSERT_EQ(played["scene"], "level");
  EXPECT_EQ(played["game"]["level"], 10);
}

TEST(MenuScenario, LockedLevelIgnoresTheTouch) {
  Harness h({"--device", "iphone", "--gamenet", "silent"});
  reachMenu(h);
  openGameMenu(h);
  runAll(h, {"tap Add", "wait 400"});
  // Read only to empty the record of sounds: a read takes what it gives, so the next one holds
  // just what the touch on the locked level caused.
  h.state();
  runAll(h, {"tap Level2", "wait 600"});
  const json s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_TRUE(s["sounds"].empty()) << s["sounds"].dump();
  EXPECT_EQ(s["menu"]["levelRange"], 1);
  EXPECT_EQ(s["widgets"]["LVL_MENU"]["visible"], true);
}

TEST(MenuScenario, LevelButtonStartsThePlaySceneAndDestroysTheMenu) {
  TempDir data;
  // Level 3 can be tapped only because level 2 has a best.
  prepareBests(data.path(), game::operationInfo(game::Operation::Subtract).levelPrefix, {{1, 15}, {2, 22}});
  Harness h({"--gamenet", "silent", "--debug", "on"}, data.path());
  reachMenu(h);
  openGameMenu(h);
  runAll(h, {"tap Subtract", "wait 400", "tap Level3"});
  json s = h.state();
  // Read straight after the tap, with no wait: the menu's widgets are already gone, while its
  // operation flag and level number remain for the play scene, which is checked after the wait.
  for (const char* name : kMenuWidgets) EXPECT_FALSE(s["widgets"].contains(name)) << name;
  EXPECT_EQ(s["menu"]["minusVar"], true);
  EXPECT_EQ(s["menu"]["levelRange"], 3);
  runAll(h, {"wait 500"});
  s = h.state();
  ASSERT_EQ(s["scene"], "level");
  ASSERT_TRUE(s["game"].is_object());
  EXPECT_EQ(s["game"]["operation"], "Subtract");
  EXPECT_EQ(s["game"]["level"], 3);
  EXPECT_TRUE(logged(s, "clean menu function "));
  EXPECT_TRUE(logged(s, "Number of localGroup = 1"));
}

// The first run changes the settings and the second, on the same directory, must start with them.
// The sound is switched off in the first run, so the slider's volume has to survive without being
// heard.
TEST(MenuScenario, SettingsSurviveARestartAndTheTurnDelayReachesPlay) {
  TempDir data;
  double volume = 0;
  {
    Harness h({"--gamenet", "silent"}, data.path());
    reachMenu(h);
    openGameMenu(h);
    runAll(h, {"tap settings", "wait 400", "tap SWITCH", "drag SLIDER -60 0", "drag BUT_DRAG 70 0"});
    const json s = h.state();
    EXPECT_EQ(s["widgets"]["OnOff"]["caption"], "Sound : Off");
    EXPECT_EQ(s["volume"], 0.0);
    // Kept for the second run, because where the drag leaves the slider is not fixed here, only
    // that it is below 100.
    volume = s["widgets"]["SLIDER"]["value"].get<double>();
    EXPECT_LT(volume, 100);
    EXPECT_EQ(s["boxes"]["settings"]["OnOff"], false);
    // The slider runs in percent but the box holds a fraction: 80 would be saved as 0.8.
    EXPECT_DOUBLE_EQ(s["boxes"]["settings"]["volume"].get<double>(), volume / 100);
    // Saved in milliseconds, so 12 on the drag button becomes 12000.
    EXPECT_EQ(s["boxes"]["settings"]["timer"], 12000);
    EXPECT_TRUE(logged(s, "Pressed!"));
    EXPECT_TRUE(logged(s, "12"));
    EXPECT_TRUE(logged(s, "Released!"));
  }
  Harness h({"--gamenet", "silent"}, data.path());
  reachMenu(h);
  json s = h.state();
  EXPECT_EQ(s["volume"], 0.0);
  // The caption made at start has no colon, unlike the one set by tapping the switch.
  EXPECT_EQ(s["widgets"]["OnOff"]["caption"], "Sound Off");
  EXPECT_EQ(s["widgets"]["SWITCH"]["value"], false);
  EXPECT_EQ(s["widgets"]["SLIDER"]["value"], volume);
  EXPECT_EQ(s["widgets"]["BUT_DRAG"]["value"], 12.0);
  openGameMenu(h);
  runAll(h, {"tap settings", "wait 400", "tap SWITCH", "tap Settings_Window.close", "wait 400"});
  // Switching the sound on again brings back the slider's saved volume, not full volume.
  EXPECT_DOUBLE_EQ(h.state()["volume"].get<double>(), volume / 100);
  runAll(h, {"tap Add", "wait 400", "tap Level1", "wait 500"});
  s = h.state();
  ASSERT_EQ(s["scene"], "level");
  // The delay chosen in the first run reaches the level without being touched in this one.
  EXPECT_EQ(s["game"]["T"], 12000.0);
}

}  // namespace
}  // namespace zorbel::testing
