// Tests of the menu scene: its windows, operation flags and level unlocking.
#include <gtest/gtest.h>

#include <cmath>

#include "menu_world.hpp"
#include "scenario/harness.hpp"

namespace zorbel::testing {
namespace {

// Drives the menu scene from outside: a test builds a MenuWorld over a temporary directory, enters
// the menu, touches widgets by name or by point, and reads back what changed. Stored bests,
// settings and scale are put in place before enterMenu, because the results checked afterwards
// depend on them at entry. Worlds built over one directory in turn share its stored data, which
// the tests of repeated entry and saved volume rely on. Records of cues and banners are emptied
// before the step under test, so that what is read next belongs to that step.
const std::vector<std::string> kTopLevel{"Play", "WIN1", "Settings_Window", "LVL_MENU"};

// ---- entry and the Game Menu ----

class MenuTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so tests share no stored data. Worlds built on
  // this one directory within a test do.
  TempDir dir;
};

TEST_F(MenuTest, EntryShowsOnlyPlayWhileTheLevelsWindowFades) {
  MenuWorld w(dir.path());
  // Stale choices are set before entry on purpose. The state read at the end must show all four
  // flags false and the range back at 1, which proves that entering resets them.
  w.selection.operation = game::Operation::Add;
  w.selection.levelRange = 9;
  w.enterMenu();
  for (const auto& name : kTopLevel) EXPECT_TRUE(w.gui.exists(name)) << name;
  EXPECT_TRUE(w.widget("Play").visible());
  EXPECT_FALSE(w.widget("WIN1").visible());
  EXPECT_DOUBLE_EQ(w.widget("WIN1").alpha(), 0);
  EXPECT_FALSE(w.widget("Settings_Window").visible());
  EXPECT_DOUBLE_EQ(w.widget("Settings_Window").alpha(), 0);
  // Hidden with a fade: still seen at first, gone once the fade is over.
  EXPECT_FALSE(w.widget("LVL_MENU").visible());
  EXPECT_TRUE(w.widget("LVL_MENU").fading());
  // Alpha is read at two points of one fade: part way after 150, and exactly 0 after 200 more. The
  // limits of 0.1 and 0.9 leave room for the fade's curve and for step timing.
  w.wait(150);
  w.engine.sampleNow();
  const double midway = w.widget("LVL_MENU").alpha();
  EXPECT_GT(midway, 0.1);
  EXPECT_LT(midway, 0.9);
  w.wait(200);
  EXPECT_FALSE(w.widget("LVL_MENU").fading());
  EXPECT_DOUBLE_EQ(w.widget("LVL_MENU").alpha(), 0);

  const auto ads = w.ads.drainEvents();
  // Stops the test here when the count is wrong, since the next line indexes the first banner.
  ASSERT_EQ(ads["banners"].size(), 1u);
  const auto& banner = ads["banners"][0];
  EXPECT_EQ(banner["x"], 160.0);
  EXPECT_EQ(banner["y"], 460.0);
  EXPECT_EQ(banner["w"], 300.0);
  EXPECT_EQ(banner["h"], 40.0);
  // The whole object is compared, so an extra or missing key fails as well as a wrong value.
  EXPECT_EQ(w.module()->stateJson(), (nlohmann::json{{"plusVar", false},
                                                     {"minusVar", false},
                                                     {"multiplication", false},
                                                     {"division", false},
                                                     {"levelRange", 1}}));
  EXPECT_TRUE(contains(w.lines(), "page is complete"));
}

TEST_F(MenuTest, DiagnosticsOnlyWithDebug) {
  WorldSetup quiet;
  quiet.debug = false;
  MenuWorld w(dir.path(), quiet);
  w.enterMenu();
  w.tapAndSettle("Play");
  w.tapAndSettle("Add");
  w.tapAndSettle("Level1");
  w.wait(500);
  const auto lines = w.lines();
  EXPECT_FALSE(contains(lines, "page is complete"));
  EXPECT_FALSE(contains(lines, "clean menu function "));
  // Shows that the taps really reached a level. Without it, the missing lines above could just
  // mean that the walk stopped early and had nothing to log.
  ASSERT_EQ(w.levelBuilds.size(), 1u);
}

TEST_F(MenuTest, PlayOpensTheGameMenuAndBackOrCloseReturn) {
  MenuWorld w(dir.path());
  w.enterMenu();
  // Both ways back run in the same world, so the second round also proves that the first left Play
  // usable and the window able to open again.
  for (const std::string way : {"Go_back", "WIN1.close"}) {
    w.tapAndSettle("Play");
    EXPECT_FALSE(w.widget("Play").visible()) << way;
    EXPECT_TRUE(w.widget("WIN1").visible()) << way;
    EXPECT_DOUBLE_EQ(w.widget("WIN1").alpha(), 1) << way;
    w.tapAndSettle(way);
    EXPECT_TRUE(w.widget("Play").visible()) << way;
    EXPECT_FALSE(w.widget("WIN1").visible()) << way;
    EXPECT_FALSE(w.selection.operation.has_value());
  }
}

TEST_F(MenuTest, GameMenuButtonsCarryTheirCaptionsAndIcons) {
  MenuWorld w(dir.path());
  w.enterMenu();
  struct Row {
    const char* name;
    const char* caption;
    int icon;
  };
  const Row rows[] = {{"Add", "Add", 7},           {"Subtract", "Subtract", 8},     {"Multiply", "Multiply", 16},
                      {"Division", "Division", 44}, {"settings", "Settings", 11},    {"More_games", "More Games", 14},
                      {"Rate_it", "Rate it", 45},   {"Like_Us", "Like Us", 27},      {"Go_back", "Back", 10}};
  const auto& children = w.widget("WIN1").children();
  // Must hold before the loop, which uses one index for both the children and the rows.
  ASSERT_EQ(children.size(), std::size(rows));
  // Starts below zero so that a first button at the very top passes. Equal tops are accepted too,
  // which lets buttons stand side by side in a row.
  double lastTop = -1;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& b = *children[i];
    EXPECT_EQ(b.name(), rows[i].name);
    EXPECT_EQ(b.caption(), rows[i].caption);
    EXPECT_EQ(b.icon(), rows[i].icon);
    EXPECT_EQ(b.theme().name, "theme_3");
    // Read in the table's order: never above the one before.
    EXPECT_GE(b.bounds().y, lastTop) << b.name();
    lastTop = b.bounds().y;
  }
  EXPECT_EQ(w.widget("WIN1").caption(), "Game Menu");
  EXPECT_EQ(w.widget("LVL_MENU").caption(), "Levels");
  EXPECT_EQ(w.widget("LVL_MENU").icon(), 40);
  EXPECT_EQ(w.widget("Settings_Window").caption(), "Settings");
  EXPECT_EQ(w.widget("Settings_Window").icon(), 11);
  EXPECT_EQ(w.widget("Play").caption(), "Play");
  EXPECT_EQ(w.widget("Play").icon(), 0);
}

TEST_F(MenuTest, EveryWindowAndButtonFitsTheScreen) {
  // Large text lays the levels out in two columns: taller, and still on the screen.
  for (const auto& [large, scale] : {std::pair{false, 1.0}, {false, 0.7}, {true, 1.0}, {true, 0.7}}) {
    SCOPED_TRACE(large ? "large text" : "text as made");
    // A directory for each round, so that nothing stored under one text size or scale reaches the
    // next.
    TempDir d;
    MenuWorld w(d.path());
    // Scale and text size are set before entry because the windows are laid out when the menu is
    // built.
    w.globals.GUIScale = scale;
    game::setLargeText(w.ctx, large);
    w.enterMenu();
    for (const auto& name : w.gui.names()) {
      const auto b = w.widget(name).bounds();
      EXPECT_GE(b.x, 0) << name << " at " << scale;
      EXPECT_GE(b.y, 0) << name << " at " << scale;
      // The screen is 320 by 480. The small allowance absorbs rounding from scaled sizes; the left
      // and top edges are compared exactly.
      EXPECT_LE(b.x + b.w, 320 + 1e-9) << name << " at " << scale;
      EXPECT_LE(b.y + b.h, 480 + 1e-9) << name << " at " << scale;
    }
    // The controls of a window lie inside it, below its caption bar.
    for (const char* window : {"WIN1", "LVL_MENU", "Settings_Window"}) {
      const auto wb = w.widget(window).bounds();
      for (const auto* c : w.widget(window).children()) {
        const auto b = c->bounds();
        // The caption bar is 40 high at full scale and shrinks with it: at 0.7 the controls may
        // start 28 below the window's top.
        EXPECT_GE(b.y, wb.y + 40 * scale - 1e-9) << c->name();
        EXPECT_LE(b.y + b.h, wb.y + wb.h + 1e-9) << c->name();
        EXPECT_GE(b.x, wb.x) << c->name();
        EXPECT_LE(b.x + b.w, wb.x + wb.w + 1e-9) << c->name();
      }
    }
  }
}

TEST_F(MenuTest, WindowsMoveOnlyUpAndDownAndStayOnScreen) {
  MenuWorld w(dir.path());
  w.enterMenu();
  w.tapAndSettle("Play");
  const auto before = w.widget("WIN1").bounds();
  // Grab the caption bar, left of the close button.
  const double gx = before.x + 60, gy = before.y + 20;
  w.touch(engine::TouchPhase::Began, gx, gy);
  // The finger goes 50 right and 30 down. Only the 30 may show in the window's position.
  w.touch(engine::TouchPhase::Moved, gx + 50, gy + 30);
  auto now = w.widget("WIN1").bounds();
  EXPECT_DOUBLE_EQ(now.x, before.x);
  EXPECT_DOUBLE_EQ(now.y, before.y + 30);
  // Far below the screen: the window must stop with its bottom edge at 480 instead of following
  // the finger.
  w.touch(engine::TouchPhase::Moved, gx + 50, gy + 900);
  now = w.widget("WIN1").bounds();
  EXPECT_DOUBLE_EQ(now.y + now.h, 480);
  w.touch(engine::TouchPhase::Ended, gx + 50, gy + 900);
  EXPECT_DOUBLE_EQ(w.widget("WIN1").bounds().x, before.x);
}

// ---- operations ----

struct OperationCase {
  const char* button;
  game::Operation op;
  // GoogleTest finds this by argument lookup and prints the button's name in failure messages in
  // place of the raw bytes of the struct.
  friend void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.button; }
};

class OperationTable : public MenuTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTable, SetsOnlyItsFlagAndOpensTheLevels) {
  MenuWorld w(dir.path());
  w.enterMenu();
  w.tapAndSettle("Play");
  // Another operation first, left by the close button, so only the second one counts.
  const char* other = std::string(GetParam().button) == "Add" ? "Division" : "Add";
  w.tapAndSettle(other);
  w.tapAndSettle("LVL_MENU.close");
  EXPECT_TRUE(w.widget("WIN1").visible());
  EXPECT_FALSE(w.widget("LVL_MENU").visible());
  // Closing the levels must also clear the choice, not just switch windows; otherwise the first
  // operation would still be set when the next button is tapped.
  EXPECT_FALSE(w.selection.operation.has_value());

  w.tapAndSettle(GetParam().button);
  // One operation chosen, and it is this one.
  EXPECT_EQ(w.selection.operation, GetParam().op);
  EXPECT_FALSE(w.widget("WIN1").visible());
  EXPECT_TRUE(w.widget("LVL_MENU").visible());
  EXPECT_DOUBLE_EQ(w.widget("LVL_MENU").alpha(), 1);
}

INSTANTIATE_TEST_SUITE_P(Menu, OperationTable,
                         ::testing::Values(OperationCase{"Add", game::Operation::Add},
                                           OperationCase{"Subtract", game::Operation::Subtract},
                                           OperationCase{"Multiply", game::Operation::Multiply},
                                           OperationCase{"Division", game::Operation::Division}),
                         [](const auto& info) { return std::string(info.param.button); });

// ---- levels ----

// Expected state of each level button: 'L' locked, 'O' open, 'C' completed.
struct UnlockCase {
  std::string name;
  // Level number to best result. Levels without an entry have no stored best.
  std::map<int, double> bests;
  bool debug;
  std::string states;  // 15 letters, level 1 first
  friend void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }
};

class UnlockTable : public MenuTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTable, LevelButtonsFollowTheBests) {
  const UnlockCase& c = GetParam();
  WorldSetup setup;
  setup.debug = c.debug;
  MenuWorld w(dir.path(), setup);
  w.setBests(game::operationInfo(game::Operation::Subtract).levelPrefix, c.bests);
  // The same bests under Add must not leak into Subtract, and the other way round.
  w.setBests(game::operationInfo(game::Operation::Add).levelPrefix, {{5, 40}, {6, 40}});
  w.enterMenu();
  w.tapAndSettle("Play");
  w.tapAndSettle("Subtract");
  for (int n = 1; n <= 15; ++n) {
    const auto& b = w.widget("Level" + std::to_string(n));
    const char want = c.states[static_cast<std::size_t>(n - 1)];
    // Icon 20 stands for locked, 9 for open and 15 for completed.
    const int icon = want == 'L' ? 20 : want == 'O' ? 9 : 15;
    EXPECT_EQ(b.icon(), icon) << "Level" << n;
    // Debug enables levels 10 and 15 without touching their icons, so a button can show the locked
    // icon and still respond. Icon and enabled state are therefore checked apart.
    const bool debugUnlocked = c.debug && (n == 10 || n == 15);
    EXPECT_EQ(b.enabled(), want != 'L' || debugUnlocked) << "Level" << n;
  }
}

// Level 1 is open from the start, and a completed level opens the one after it. In DoneOutOfOrder
// a best of 12 on level 7 gives C at 7 and O at 8, while 2 to 6 stay locked. A best of 0 or 1 does
// not complete a level. In DebugKeepsIcons level 10 is open through level 9, while 15 is enabled
// by debug alone and keeps its locked icon.
INSTANTIATE_TEST_SUITE_P(
    Menu, UnlockTable,
    ::testing::Values(UnlockCase{"FreshInstall", {}, false, "OLLLLLLLLLLLLLL"},
                      UnlockCase{"FirstThreeDone", {{1, 30}, {2, 7}, {3, 120}, {4, 0}}, false, "CCCOLLLLLLLLLLL"},
                      UnlockCase{"DoneOutOfOrder", {{7, 12}}, false, "OLLLLLCOLLLLLLL"},
                      UnlockCase{"LastLevelOpensNothing", {{14, 50}, {15, 60}}, false, "OLLLLLLLLLLLLCC"},
                      UnlockCase{"BestOfOneIsNotDone", {{1, 1}}, false, "OLLLLLLLLLLLLLL"},
                      UnlockCase{"DebugUnlocksTenAndLast", {}, true, "OLLLLLLLLLLLLLL"},
                      UnlockCase{"DebugKeepsIcons", {{9, 20}}, true, "OLLLLLLLCOLLLLL"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MenuTest, AnotherOperationLeavesNoTraceOfTheFirst) {
  // Debug has to be off: it would enable levels 10 and 15, and the loop below expects every level
  // from 2 up to be disabled.
  MenuWorld w(dir.path(), withDebug(false));
  // Three completed levels under Add open level 4. Multiply has no bests, so just level 1 may be
  // open after the switch.
  w.setBests(game::operationInfo(game::Operation::Add).levelPrefix, {{1, 20}, {2, 20}, {3, 20}});
  w.enterMenu();
  w.tapAndSettle("Play");
  w.tapAndSettle("Add");
  EXPECT_TRUE(w.widget("Level4").enabled());
  EXPECT_EQ(w.widget("Level3").icon(), 15);
  w.tapAndSettle("LVL_MENU.close");
  w.tapAndSettle("Multiply");
  EXPECT_EQ(w.widget("Level1").icon(), 9);
  for (int n = 2; n <= 15; ++n) {
    EXPECT_FALSE(w.widget("Level" + std::to_string(n)).enabled()) << n;
    EXPECT_EQ(w.widget("Level" + std::to_string(n)).icon(), 20) << n;
  }
}

TEST_F(MenuTest, LockedLevelDoesNothingAndDebugUnlockResponds) {
  {
    TempDir d;
    MenuWorld w(d.path(), withDebug(false));
    w.enterMenu();
    w.tapAndSettle("Play");
    w.tapAndSettle("Add");
    // Drops the cues of the taps so far, so that an empty list below speaks for the locked button
    // alone.
    w.engine.audio.drainPlayed();
    // The tap reports true on a disabled button too, so its result does not show that anything was
    // pressed. The checks after the wait do.
    ASSERT_TRUE(w.tap("Level10"));
    w.wait(600);
    EXPECT_TRUE(w.engine.audio.drainPlayed().empty());
    EXPECT_EQ(w.engine.scenes.current(), "menu");
    EXPECT_TRUE(w.levelBuilds.empty());
    EXPECT_EQ(w.selection.levelRange, 1);
    EXPECT_TRUE(w.gui.exists("LVL_MENU"));
  }
  MenuWorld w(dir.path(), withDebug(true));
  w.enterMenu();
  w.tapAndSettle("Play");
  w.tapAndSettle("Add");
  ASSERT_TRUE(w.tap("Level10"));
  w.wait(600);
  ASSERT_EQ(w.levelBuilds.size(), 1u);
  EXPECT_EQ(w.levelBuilds[0].levelRange, 10);
}

// ---- cues, the play scene and returning ----

TEST_F(MenuTest, ButtonsPlayTapAndReleaseCues) {
  MenuWorld w(dir.path());
  w.enterMenu();
  w.engine.audio.drainPlayed();
  const auto p = *w.gui.centre("Play");
  w.touch(engine::TouchPhase::Began, p.x, p.y);
  // Comparing the whole list proves one cue per touch phase, with none repeated or added.
  EXPECT_EQ(w.engine.audio.drainPlayed(), (std::vector<std::string>{"themes/theme_3/snd_button.mp3"}));
  // Lifted outside the button: the release cue all the same.
  w.touch(engine::TouchPhase::Ended, 5, 5);
  EXPECT_EQ(w.engine.audio.drainPlayed(), (std::vector<std::string>{"themes/theme_3/snd_slidertick.mp3"}));
  w.wait(400);
  w.tapAndSettle("settings");
  w.engine.audio.drainPlayed();
  ASSERT_TRUE(w.tap("SWITCH"));
  // The switch belongs to another theme than the buttons, so its cue comes from that theme's
  // folder. A full tap on it gives this single cue, not a press and a release.
  EXPECT_EQ(w.engine.audio.drainPlayed(), (std::vector<std::string>{"themes/theme_2/snd_switch.mp3"}));
}

TEST_F(MenuTest, LevelButtonStartsThePlaySceneAndDestroysTheMenu) {
  MenuWorld w(dir.path());
  // Bests on levels 1 and 2 complete both, which opens level 3 for the tap below.
  w.setBests(game::operationInfo(game::Operation::Division).levelPrefix, {{1, 14}, {2, 21}});
  w.enterMenu();
  w.tapAndSettle("Play");
  w.tapAndSettle("Division");
  w.lines();
  ASSERT_TRUE(w.tap("Level3"));
  // The widgets go at once, while the play scene slides in.
  for (const auto& name : kTopLevel) EXPECT_FALSE(w.gui.exists(name)) << name;
  EXPECT_FALSE(w.gui.exists("Level3"));
  EXPECT_FALSE(w.gui.exists("SLIDER"));
  EXPECT_EQ(w.gui.count(), 0u);
  ASSERT_EQ(w.levelBuilds.size(), 1u);
  EXPECT_EQ(w.levelBuilds[0].operation, game::Operation::Division);
  EXPECT_EQ(w.levelBuilds[0].levelRange, 3);
  // The level is already built and the menu's widgets are gone, yet the change of scene is still
  // running. The current scene is checked after the wait.
  EXPECT_TRUE(w.engine.scenes.transitioning());
  w.wait(500);
  EXPECT_EQ(w.engine.scenes.current(), "level");
  // The background leaves with the scene group.
  const auto lines = w.lines();
  const std::vector<std::string> clean{"clean menu function ", "Number of localGroup = 1"};
  // Looks for the two lines next to each other and in this order; another line between them counts
  // as not found, and the search then returns the end.
  auto at = std::search(lines.begin(), lines.end(), clean.begin(), clean.end());
  EXPECT_NE(at, lines.end());
}

TEST_F(MenuTest, ReturningBuildsTheMenuAnewWithoutAskingAgain) {
  // Two runs first, so the prompt counter shows whether the second entry counts.
  for (int run = 0; run < 2; ++run) MenuWorld(dir.path()).enterMenu();
  MenuWorld w(dir.path());
  w.enterMenu();
  EXPECT_EQ(w.store->openBox(data::myRateBox).readNumber(data::rateTimeKey), 3.0);
  w.tapAndSettle("Play");
  w.tapAndSettle("Add");
  w.tapAndSettle("Level1");
  w.wait(500);
  // Discards the banner of the first entry, so that the one counted after returning belongs to the
  // second.
  w.ads.drainEvents();
  w.lines();
  w.engine.scenes.gotoScene("menu", engine::SceneEffect::Fade);
  // The request is carried out here, and the wait lets the fade finish before the current scene is
  // read.
  w.engine.scenes.processPending();
  w.wait(500);
  EXPECT_EQ(w.engine.scenes.current(), "menu");
  for (const auto& name : kTopLevel) EXPECT_TRUE(w.gui.exists(name)) << name;
  const auto lines = w.lines();
  EXPECT_TRUE(contains(lines, "page is complete"));
  for (const auto& l : lines) EXPECT_EQ(l.find("in use"), std::string::npos) << l;
  EXPECT_NE(w.selection.operation, game::Operation::Add);
  EXPECT_EQ(w.selection.levelRange, 1);
  EXPECT_EQ(w.ads.drainEvents()["banners"].size(), 1u);
  EXPECT_EQ(w.alerts.openCount(), 0u);
  // Still 3: coming back within the same run is not counted as another entry, and no prompt is
  // open.
  EXPECT_EQ(w.store->openBox(data::myRateBox).readNumber(data::rateTimeKey), 3.0);
}

TEST_F(MenuTest, MasterVolumeFollowsTheSavedSettingsOnEntry) {
  {
    MenuWorld w(dir.path());
    auto box = w.store->openBox(data::settingsBox);
    // Sound off wins over the stored volume: entry gives 0, while 0.4 stays saved.
    box.store(data::onOffKey, false);
    box.store(data::volumeKey, 0.4);
    box.save();
    w.enterMenu();
    EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
  }
  MenuWorld w(dir.path());
  auto box = w.store->openBox(data::settingsBox);
  // Only the switch is changed here. The 0.4 expected below can come only from what the first
  // world saved.
  box.store(data::onOffKey, true);
  box.save();
  w.enterMenu();
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0.4);
}

}  // namespace
}  // namespace zorbel::testing
