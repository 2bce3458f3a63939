// Tests of the settings window and bad saved settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu_world.hpp"
#include "scenario/harness.hpp"

namespace zorbel::testing {
namespace {

// Drives the Settings and More settings windows by touch and compares what the widgets show, how
// loud the audio engine plays and what is saved on disk. openSettings goes from the menu through
// Play to the window and has to run before a control is looked up or touched. A restart is a
// second MenuWorld on the same folder. The tests of bad values write the database before a world
// opens it, then count the log lines that name each key.
class SettingsWindowTest : public ::testing::Test {
 protected:
  // Opens the Settings window of a fresh visit.
  static void openSettings(MenuWorld& w) {
    w.enterMenu();
    w.tapAndSettle("Play");
    w.tapAndSettle("settings");
  }
  // Throws when the key is missing or holds another type, so a setting saved in the wrong form
  // fails the test.
  static double savedNumber(MenuWorld& w, const char* key) {
    return std::get<double>(w.savedSettings().at(key));
  }
  static bool savedBool(MenuWorld& w, const char* key) { return std::get<bool>(w.savedSettings().at(key)); }

  TempDir dir;
};

TEST_F(SettingsWindowTest, FreshInstallShowsTheSeededValues) {
  MenuWorld w(dir.path());
  openSettings(w);
  EXPECT_TRUE(w.widget("Settings_Window").visible());
  EXPECT_FALSE(w.widget("WIN1").visible());
  std::vector<std::string> order;
  for (const auto* c : w.widget("Settings_Window").children()) order.push_back(c->name());
  EXPECT_EQ(order, (std::vector<std::string>{"OnOff", "SWITCH", "SLIDER", "LBL_DRAG1", "BUT_DRAG", "moreSettings"}));
  EXPECT_EQ(w.widget("OnOff").caption(), "Sound On");
  EXPECT_EQ(w.widget("OnOff").icon(), 0);
  EXPECT_EQ(w.widget("SWITCH").value(), 1.0);
  // The widgets use other units than the saved box: a volume of 1 shows as 100 on the slider, and
  // a timer of 5000 milliseconds as 5 on the drag button.
  EXPECT_EQ(w.widget("SLIDER").value(), 100.0);
  EXPECT_EQ(w.widget("LBL_DRAG1").caption(), "Timer Setting");
  EXPECT_EQ(w.widget("BUT_DRAG").value(), 5.0);
  for (const char* name : {"OnOff", "SLIDER", "LBL_DRAG1", "BUT_DRAG"}) EXPECT_EQ(w.widget(name).theme().name, "theme_1");
  EXPECT_EQ(w.widget("SWITCH").theme().name, "theme_2");
}

TEST_F(SettingsWindowTest, SwitchChangesCaptionVolumeAndSavesAtOnce) {
  MenuWorld w(dir.path());
  openSettings(w);
  ASSERT_TRUE(w.tap("SWITCH"));
  // A tap writes the caption with a colon, while a newly built window shows it without one, as in
  // "Sound On".
  EXPECT_EQ(w.widget("OnOff").caption(), "Sound : Off");
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
  EXPECT_FALSE(savedBool(w, "OnOff"));
  ASSERT_TRUE(w.tap("SWITCH"));
  EXPECT_EQ(w.widget("OnOff").caption(), "Sound : On");
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 1);
  EXPECT_TRUE(savedBool(w, "OnOff"));
}

TEST_F(SettingsWindowTest, SliderWithSoundOffStaysSilentButStores) {
  MenuWorld w(dir.path());
  openSettings(w);
  ASSERT_TRUE(w.tap("SWITCH"));
  w.slideTo("SLIDER", 30, false);
  EXPECT_EQ(w.widget("SLIDER").value(), 30.0);
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
  // Nothing is stored while the finger is down.
  EXPECT_DOUBLE_EQ(savedNumber(w, "volume"), 1);
  // Lifting the finger at 0, 0, away from the slider, still ends the drag and stores the value,
  // which stays at 30.
  w.touch(engine::TouchPhase::Ended, 0, 0);
  w.engine.sampleNow();
  EXPECT_EQ(w.widget("SLIDER").value(), 30.0);
  EXPECT_DOUBLE_EQ(savedNumber(w, "volume"), 0.3);
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
  ASSERT_TRUE(w.tap("SWITCH"));
  // Switching on takes up the volume stored while silent, not the 1 from before.
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0.3);
}

TEST_F(SettingsWindowTest, SliderWithSoundOnIsHeardWhileDraggedAndKept) {
  MenuWorld w(dir.path());
  openSettings(w);
  w.slideTo("SLIDER", 30, false);
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0.3);
  w.touch(engine::TouchPhase::Ended, 0, 0);
  ASSERT_TRUE(w.tap("SWITCH"));
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
  ASSERT_TRUE(w.tap("SWITCH"));
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0.3);
}

TEST_F(SettingsWindowTest, DragButtonPrintsAndStoresMilliseconds) {
  MenuWorld w(dir.path(), withDebug(false));
  openSettings(w);
  w.lines();
  // Ten units of travel make one second, so 70 takes the button from 5 to 12. The drag is made of
  // ten moves of 7, yet seven numbers are printed: a move that leaves the value unchanged prints
  // nothing.
  w.dragBy("BUT_DRAG", 70);
  EXPECT_EQ(w.widget("BUT_DRAG").value(), 12.0);
  EXPECT_DOUBLE_EQ(savedNumber(w, "timer"), 12000);
  // Printed without debug, in this order.
  EXPECT_EQ(w.lines(), (std::vector<std::string>{"Pressed!", "6", "7", "8", "9", "10", "11", "12", "Released!"}));

  struct Case {
    double dx;
    double value;
  };
  // The rows build on each other. From 12, a drag of 400 would reach 52 and stops at 15; from
  // there -400 would reach -25 and stops at 5; a press without travel keeps that 5.
  for (Case c : {Case{400, 15}, Case{-400, 5}, Case{0, 5}}) {
    w.dragBy("BUT_DRAG", c.dx);
    EXPECT_EQ(w.widget("BUT_DRAG").value(), c.value) << c.dx;
    EXPECT_DOUBLE_EQ(savedNumber(w, "timer"), c.value * 1000) << c.dx;
  }
}

TEST_F(SettingsWindowTest, ChangesSurviveARestartAndTheLabelReadsTheFirstForm) {
  {
    MenuWorld w(dir.path());
    openSettings(w);
    ASSERT_TRUE(w.tap("SWITCH"));
    w.slideTo("SLIDER", 30);
    // 40 units add 4 seconds to the seeded 5, which gives the 9 read after the restart.
    w.dragBy("BUT_DRAG", 40);
  }
  MenuWorld w(dir.path());
  openSettings(w);
  EXPECT_EQ(w.widget("OnOff").caption(), "Sound Off");
  EXPECT_EQ(w.widget("SWITCH").value(), 0.0);
  EXPECT_EQ(w.widget("SLIDER").value(), 30.0);
  EXPECT_EQ(w.widget("BUT_DRAG").value(), 9.0);
  EXPECT_DOUBLE_EQ(w.engine.audio.volume(), 0);
}

TEST_F(SettingsWindowTest, ClosingAndReopeningKeepsTheControls) {
  MenuWorld w(dir.path());
  openSettings(w);
  ASSERT_TRUE(w.tap("SWITCH"));
  w.slideTo("SLIDER", 64);
  w.tapAndSettle("Settings_Window.close");
  EXPECT_FALSE(w.widget("Settings_Window").visible());
  EXPECT_TRUE(w.widget("WIN1").visible());
  w.tapAndSettle("settings");
  // The colon shows that the controls outlive the closing: a window built anew would read "Sound
  // Off", as after a restart.
  EXPECT_EQ(w.widget("OnOff").caption(), "Sound : Off");
  EXPECT_EQ(w.widget("SWITCH").value(), 0.0);
  EXPECT_EQ(w.widget("SLIDER").value(), 64.0);
}

TEST_F(SettingsWindowTest, MoreSettingsOpensFromSettingsAndClosesBackToIt) {
  MenuWorld w(dir.path());
  openSettings(w);
  EXPECT_EQ(w.widget("moreSettings").caption(), "More settings");
  EXPECT_FALSE(w.widget("More_Settings_Window").visible());
  w.tapAndSettle("moreSettings");
  EXPECT_TRUE(w.widget("More_Settings_Window").visible());
  EXPECT_FALSE(w.widget("Settings_Window").visible());
  EXPECT_EQ(w.widget("More_Settings_Window").caption(), "More settings");
  std::vector<std::string> order;
  // The switches have no caption, so their entries end in a blank.
  for (const auto* c : w.widget("More_Settings_Window").children()) order.push_back(c->name() + " " + c->caption());
  EXPECT_EQ(order, (std::vector<std::string>{"untimedLabel No timer", "untimedSwitch ", "motionLabel Moving pictures",
                                             "motionSwitch ", "largeTextLabel Large text", "largeTextSwitch "}));
  w.tapAndSettle("More_Settings_Window.close");
  EXPECT_FALSE(w.widget("More_Settings_Window").visible());
  EXPECT_TRUE(w.widget("Settings_Window").visible());
  EXPECT_FALSE(w.widget("WIN1").visible());
  // And Settings still closes to the Game Menu.
  w.tapAndSettle("Settings_Window.close");
  EXPECT_TRUE(w.widget("WIN1").visible());
}

// Each switch of More settings: what it shows on a fresh start, after a tap, after a restart, and
// over a saved value that is not a boolean.
TEST_F(SettingsWindowTest, EachMoreSettingsSwitchShowsAndSavesItsKey) {
  const struct {
    const char* name;
    const char* key;
    bool byDefault;
  } cases[] = {
      {"untimedSwitch", "untimed", false},
      {"motionSwitch", "motion", true},
      {"largeTextSwitch", "largeText", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each switch keeps the other two at their defaults, which the inner
    // loop checks.
    TempDir data;
    {
      MenuWorld w(data.path());
      openSettings(w);
      w.tapAndSettle("moreSettings");
      EXPECT_EQ(w.widget(c.name).value(), c.byDefault ? 1.0 : 0.0);
      EXPECT_EQ(savedBool(w, c.key), c.byDefault) << "seeded";
      ASSERT_TRUE(w.tap(c.name));
      EXPECT_EQ(w.widget(c.name).value(), c.byDefault ? 0.0 : 1.0);
      EXPECT_EQ(savedBool(w, c.key), !c.byDefault) << "saved at once";
      // The other two are left as they were.
      for (const auto& other : cases) {
        // Compares addresses, not text, which is enough here because both rows come from the same
        // table.
        if (other.key == c.key) continue;
        EXPECT_EQ(savedBool(w, other.key), other.byDefault) << other.key;
      }
    }
    {
      MenuWorld w(data.path());
      openSettings(w);
      w.tapAndSettle("moreSettings");
      EXPECT_EQ(w.widget(c.name).value(), c.byDefault ? 0.0 : 1.0) << "after a restart";
      ASSERT_TRUE(w.tap(c.name));
      EXPECT_EQ(savedBool(w, c.key), c.byDefault);
    }
    {
      // This store is closed at the end of the block, before the next world opens the same file.
      engine::Log log;
      log.setSink({});
      auto store = engine::Store::open(data.path() / "zorbel.db", log);
      auto box = store->openBox(data::settingsBox);
      box.store(c.key, 2.0);
      ASSERT_TRUE(box.save());
    }
    MenuWorld w(data.path());
    w.lines();
    openSettings(w);
    w.tapAndSettle("moreSettings");
    EXPECT_EQ(w.widget(c.name).value(), c.byDefault ? 1.0 : 0.0) << "a number reads as the default";
    const auto said = w.lines();
    // The blanks around the key keep "motion" from matching a longer word such as "motionSwitch".
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [&](const std::string& l) { return l.find(std::string(" ") + c.key + " ") != std::string::npos; }),
              1)
        << ::testing::PrintToString(said);
  }
}

// A settings box holding what the game never writes.
struct BadCase {
  std::string name;
  std::map<std::string, engine::Value> saved;  // written over the seeded values
  bool overSeeded;                              // false: the box holds only `saved`
  // Keys the log must name exactly once; the remaining ones must not appear.
  std::vector<std::string> keysReported;
  std::string caption;
  double slider;
  double drag;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadSettingsTable : public SettingsWindowTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSettingsTable, UnusableValuesServeAsDefaultsWithOneLine) {
  const BadCase& c = GetParam();
  {
    engine::Log log;
    log.setSink({});
    auto store = engine::Store::open(dir.path() / "zorbel.db", log);
    auto box = store->openBox(data::settingsBox);
    // Good values go in first, so that the loop below overwrites just the keys under test. Without
    // them, the keys absent from the box are part of the case.
    if (c.overSeeded) {
      box.store(data::onOffKey, true);
      box.store(data::volumeKey, 1);
      box.store(data::timerKey, 5000);
    }
    for (const auto& [k, v] : c.saved) box.store(k, v);
    box.save();
  }
  MenuWorld w(dir.path());
  w.lines();
  openSettings(w);
  const auto lines = w.lines();
  // Goes through all three keys, not just the reported ones, so a complaint about a good value
  // fails too.
  for (const char* key : {"OnOff", "volume", "timer"}) {
    const int mentions = static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(std::string(" ") + key + " ") != std::string::npos; }));
    const bool reported = std::find(c.keysReported.begin(), c.keysReported.end(), key) != c.keysReported.end();
    EXPECT_EQ(mentions, reported ? 1 : 0) << key;
  }
  EXPECT_EQ(w.widget("OnOff").caption(), c.caption);
  EXPECT_EQ(w.widget("SLIDER").value(), c.slider);
  EXPECT_EQ(w.widget("BUT_DRAG").value(), c.drag);
}

// Each key is judged by itself: a sound saved as the number 0 is reported and shows as off, while
// the volume of 0.5 beside it still gives 50. A timer of 90000 falls back to 5, not to the upper
// limit of 15. When just the sound is saved, the two absent keys are reported and show as 100 and
// 5. In AllFine, 0.25 reads as 25 and 11000 as 11, and no key is reported.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettingsTable,
    ::testing::Values(
        BadCase{"SoundAsNumber", {{"OnOff", 0.0}, {"volume", 0.5}}, true, {"OnOff"}, "Sound Off", 50, 5},
        BadCase{"VolumeOutOfRange", {{"OnOff", false}, {"volume", 7.0}}, true, {"volume"}, "Sound Off", 100, 5},
        BadCase{"TimerAsBoolean", {{"timer", true}}, true, {"timer"}, "Sound On", 100, 5},
        BadCase{"TimerTooLong", {{"timer", 90000.0}}, true, {"timer"}, "Sound On", 100, 5},
        BadCase{"OnlyTheSoundSaved", {{"OnOff", false}}, false, {"volume", "timer"}, "Sound Off", 100, 5},
        BadCase{"AllFine", {{"volume", 0.25}, {"timer", 11000.0}}, true, {}, "Sound On", 25, 11}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zorbel::testing
