// Tests of the widget registry: unique names, destroy and themes.
#include <algorithm>

#include "engine/gui/frames.hpp"
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the registry that maps names to widgets: what it refuses, what a destroy takes with it
// and what it reports back. Refusals are read from the log, so tests empty it with lines() before
// the calls they count. Several tests rebuild widgets under names just freed, even from inside a
// handler of the widget being destroyed. Others cover theme loading, the snapshot and widgets that
// stay in place while scenes change.
class GuiRegistry : public GuiTest {};

TEST_F(GuiRegistry, ANameInUseIsRefusedWithOneLineAndNothingMade) {
  makeWindow("WIN");
  ASSERT_TRUE(gui_.create(button("Home", "WIN")));
  lines();
  ButtonDesc again = button("Home", "WIN");
  again.caption = "Other";
  EXPECT_FALSE(gui_.create(again));
  WindowDesc window;
  window.name = "Home";
  window.theme = "theme_3";
  // Windows and controls share one set of names, so a window cannot take the name of a button
  // either.
  EXPECT_FALSE(gui_.create(window));
  const auto log = lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_THAT(log[0], HasSubstr("Home"));
  // The refused calls must leave no trace: still just the window and its first button, with the
  // old caption and a single child.
  EXPECT_EQ(gui_.count(), 2u);
  EXPECT_EQ(gui_.find("Home")->caption(), "Home");
  EXPECT_EQ(gui_.find("WIN")->children().size(), 1u);
}

TEST_F(GuiRegistry, UnknownThemeOrParentIsRefusedAndTheLineSaysWhy) {
  makeWindow("WIN");
  lines();
  struct Case {
    const char* theme;
    const char* parent;
    const char* why;
  };
  // A null reason marks the case that must succeed. It has to come last, because it really creates
  // "B", and later cases would find the name taken.
  for (const Case& c : {Case{"theme_9", "WIN", "theme_9"}, Case{"", "WIN", "theme"}, Case{"theme_2", "NOPE", "NOPE"},
                        Case{"theme_2", "WIN", nullptr}}) {
    ButtonDesc d = button("B", c.parent, c.theme);
    const bool made = gui_.create(d);
    const auto log = lines();
    if (c.why == nullptr) {
      EXPECT_TRUE(made);
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_FALSE(made) << c.theme << " " << c.parent;
    EXPECT_FALSE(gui_.exists("B"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("B"));
    EXPECT_THAT(log[0], HasSubstr(c.why));
  }
}

TEST_F(GuiRegistry, AControlIsNoParent) {
  makeWindow("WIN");
  ASSERT_TRUE(gui_.create(button("A", "WIN")));
  // "A" exists but is a button, so the refusal is about its kind and not about a missing parent.
  EXPECT_FALSE(gui_.create(button("B", "A")));
  EXPECT_FALSE(gui_.exists("B"));
}

TEST_F(GuiRegistry, DestroyingAWindowFreesItsControlsNamesForAnImmediateRebuild) {
  makeWindow("WIN");
  ASSERT_TRUE(gui_.create(button("Begin", "WIN")));
  ASSERT_TRUE(gui_.create(button("Home", "WIN")));
  makeWindow("OTHER");
  EXPECT_TRUE(gui_.destroy("WIN"));
  // Destroying the window removed its two buttons as well. Names come back in creation order,
  // which is why "OTHER" precedes the rebuilt "WIN" further down.
  EXPECT_THAT(gui_.names(), ElementsAre("OTHER"));
  EXPECT_EQ(engine_.stage.guiLayer().numChildren(), 1u);
  makeWindow("WIN");
  EXPECT_TRUE(gui_.create(button("Begin", "WIN")));
  EXPECT_TRUE(gui_.create(button("Home", "WIN")));
  EXPECT_THAT(gui_.names(), ElementsAre("OTHER", "WIN", "Begin", "Home"));
  EXPECT_FALSE(gui_.destroy("Nothing"));
}

TEST_F(GuiRegistry, AHandlerCanDestroyItsOwnWindowAndBuildItAgain) {
  makeWindow("WIN");
  int releases = 0;
  ButtonDesc d = button("Reload", "WIN");
  d.onRelease = [&](Widget& self) {
    ++releases;
    EXPECT_EQ(self.name(), "Reload");
    // The button is destroyed while its own handler runs. Its name must be free at once, but the
    // object behind self has to live on until the handler returns.
    EXPECT_TRUE(gui_.destroy("WIN"));
    EXPECT_FALSE(gui_.exists("Reload"));
    // The names are free at once, inside the handler.
    makeWindow("WIN");
    EXPECT_TRUE(gui_.create(button("Reload", "WIN")));
    EXPECT_EQ(self.name(), "Reload");  // the old one stays readable until the handler returns
  };
  ASSERT_TRUE(gui_.create(d));
  // The tap aims at the button's centre, so the button needs its place first.
  gui_.layout("WIN");
  sounds();
  tap("Reload");
  // The rebuilt button has no handler, and the touch that released the old one must not count
  // twice.
  EXPECT_EQ(releases, 1);
  // The release cue still follows the handler; the new button is untouched.
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_3/snd_button.mp3", "themes/theme_3/snd_slidertick.mp3"));
  ASSERT_TRUE(gui_.exists("Reload"));
  EXPECT_EQ(engine_.stage.guiLayer().numChildren(), 1u);
}

TEST_F(GuiRegistry, LoadingAThemeReportsEachMissingFileByName) {
  // Theme 4 is not loaded by the fixture, so its files can be removed before the first load looks
  // for them.
  std::filesystem::remove(root_ / "themes/theme_4/snd_type.mp3");
  std::filesystem::remove(root_ / "themes/theme_4/gfx_icons.png");
  // Missing files do not make the load fail; it succeeds and logs one line for each of them.
  EXPECT_TRUE(gui_.loadTheme(testTheme(4)));
  const auto log = lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_THAT(log[0], HasSubstr("themes/theme_4/snd_type.mp3"));
  EXPECT_THAT(log[1], HasSubstr("themes/theme_4/gfx_icons.png"));
  // A second load of the same name is refused; the order of loading is kept.
  EXPECT_FALSE(gui_.loadTheme(testTheme(4)));
  EXPECT_THAT(gui_.themeNames(), ElementsAre("theme_1", "theme_2", "theme_3", "theme_4"));
}

TEST_F(GuiRegistry, PropertiesCaptionsIconsAndTheSnapshot) {
  makeWindow("Bonus");
  ButtonDesc d = button("bonus_Button1", "Bonus", "theme_2");
  d.caption = "                     ";
  ASSERT_TRUE(gui_.create(d));
  // A property never set reads as false on a widget that exists, while an unknown widget gives no
  // value at all.
  EXPECT_EQ(gui_.property("bonus_Button1", "correct"), std::optional<bool>(false));
  EXPECT_TRUE(gui_.setProperty("bonus_Button1", "correct", true));
  EXPECT_EQ(gui_.property("bonus_Button1", "correct"), std::optional<bool>(true));
  EXPECT_EQ(gui_.property("nothing", "correct"), std::nullopt);
  gui_.setCaption("bonus_Button1", "12");
  gui_.setIcon("bonus_Button1", 65);  // out of the sheet: none
  // Icon 0 means no icon, so a number outside the sheet leaves the button without one.
  EXPECT_EQ(gui_.find("bonus_Button1")->icon(), 0);
  gui_.setIcon("bonus_Button1", 41);
  gui_.layout("Bonus");

  const auto snap = gui_.snapshot();
  const auto& b = snap.at("bonus_Button1");
  EXPECT_EQ(b.at("kind"), "button");
  EXPECT_EQ(b.at("parent"), "Bonus");
  EXPECT_EQ(b.at("caption"), "12");
  EXPECT_EQ(b.at("icon"), 41);
  EXPECT_EQ(b.at("visible"), true);
  EXPECT_EQ(b.at("enabled"), true);
  EXPECT_TRUE(b.at("value").is_null());
  // Content coordinates: the window's corner plus the control's place in it.
  EXPECT_DOUBLE_EQ(b.at("y").get<double>(), 90 + Gui::kCaptionBar);
  EXPECT_DOUBLE_EQ(b.at("h").get<double>(), kFrameSize);
  const auto c = gui_.centre("bonus_Button1");
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->x, b.at("x").get<double>() + b.at("w").get<double>() / 2);
  EXPECT_EQ(snap.at("Bonus").at("kind"), "window");
  EXPECT_TRUE(snap.at("Bonus").at("parent").is_null());
}

TEST_F(GuiRegistry, WidgetsOutliveSceneChanges) {
  struct Blank : SceneModule {
    std::unique_ptr<Group> newScene(Scope&) override { return std::make_unique<Group>(); }
  };
  engine_.scenes.registerScene("a", [] { return std::make_unique<Blank>(); });
  engine_.scenes.registerScene("b", [] { return std::make_unique<Blank>(); });
  // The scenes' view goes into the scene layer, apart from the layer that holds the widgets, so a
  // scene's movement should not reach them.
  engine_.stage.sceneLayer().insert(engine_.scenes.takeView());
  engine_.scenes.gotoScene("a");
  engine_.scenes.processPending();
  makeWindow("WIN");
  ASSERT_TRUE(gui_.create(button("B", "WIN")));
  engine_.scenes.gotoScene("b", SceneEffect::FromRight);
  engine_.scenes.processPending();
  wait(1000);
  EXPECT_EQ(engine_.scenes.current(), "b");
  ASSERT_TRUE(gui_.exists("B"));
  EXPECT_TRUE(gui_.find("B")->node().worldVisible());
  EXPECT_DOUBLE_EQ(gui_.find("WIN")->bounds().x, 60);  // not carried off by the scene's move
  tap("B");
  // One tap plays the press cue and the release cue, which shows that the button still answers
  // after the change of scene.
  EXPECT_EQ(sounds().size(), 2u);
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
