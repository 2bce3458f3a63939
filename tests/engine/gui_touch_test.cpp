// Tests of the controls' touch handling, cues and window fronting.
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends touches to real controls and checks what comes back: callbacks run, sound cues played and
// which window ends up in front. SetUp builds one draggable window holding one button, and their
// callbacks append a line to events_, so the tests compare order as well as content. The cues are
// read through sounds(), which hands over what was played since its last call and starts afresh.
// Each test finds its touch points from the laid-out controls, so layout must follow creation and
// precede the first touch.
class GuiTouch : public GuiTest {
 protected:
  // An ASSERT that fails here ends SetUp and keeps the test body from running, so the tests can
  // rely on both controls being there.
  void SetUp() override {
    makeWindow("WIN1", "theme_3", DragAxes::Y, [this](Widget& w) { events_.push_back("close " + w.name()); });
    ButtonDesc d = button("Add", "WIN1");
    d.onPress = [this](Widget& w) { events_.push_back("press " + w.name()); };
    d.onRelease = [this](Widget& w) { events_.push_back("release " + w.name()); };
    ASSERT_TRUE(gui_.create(d));
    gui_.layout("WIN1");
    // The result is dropped on purpose: it clears cues left from the set-up, so a test sees just
    // those it caused.
    sounds();
  }
  // The result is dereferenced unchecked, so the name must belong to an existing control.
  Point centre(const std::string& name) { return *gui_.centre(name); }
  std::vector<std::string> events_;
};

TEST_F(GuiTouch, AButtonActsWhenTheTouchEnds) {
  const Point c = centre("Add");
  began(c.x, c.y);
  EXPECT_THAT(events_, ElementsAre("press Add"));
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_3/snd_button.mp3"));
  // Beginning and ending each have their own cue, and the ending one here is the slider tick.
  ended(c.x, c.y);
  EXPECT_THAT(events_, ElementsAre("press Add", "release Add"));
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_3/snd_slidertick.mp3"));
}

// Once pressed, a button is released however the touch ends, so a press is never left without its
// release.
TEST_F(GuiTouch, AButtonActsAlsoWhenLiftedOutsideOrCancelled) {
  const Point c = centre("Add");
  for (bool cancel : {false, true}) {
    // The events pile up across the two passes and must be cleared; sounds() empties itself when
    // read.
    events_.clear();
    began(c.x, c.y);
    moved(5, 470);
    if (cancel) cancelled(5, 470);
    else ended(5, 470);
    EXPECT_THAT(events_, ElementsAre("press Add", "release Add")) << cancel;
    EXPECT_THAT(sounds(), ElementsAre("themes/theme_3/snd_button.mp3", "themes/theme_3/snd_slidertick.mp3"));
  }
}

// A touch belongs to the control under its first point. Sliding onto the button later and lifting
// there gives neither press nor release.
TEST_F(GuiTouch, ATouchThatBeganElsewhereDoesNotPressIt) {
  const Point c = centre("Add");
  began(5, 470);
  moved(c.x, c.y);
  ended(c.x, c.y);
  EXPECT_THAT(events_, IsEmpty());
  EXPECT_THAT(sounds(), IsEmpty());
}

TEST_F(GuiTouch, DisabledControlsAndControlsOfADisabledWindowIgnoreTouches) {
  const Point c = centre("Add");
  gui_.setEnabled("Add", false);
  EXPECT_DOUBLE_EQ(gui_.find("Add")->node().child(0).alpha(), 0.5);  // drawn at half opacity
  began(c.x, c.y);
  ended(c.x, c.y);
  EXPECT_THAT(events_, IsEmpty());
  EXPECT_THAT(sounds(), IsEmpty());

  gui_.setEnabled("Add", true);
  // Add itself is enabled again by now, so it is inactive through its window alone.
  gui_.setEnabled("WIN1", false);
  EXPECT_FALSE(gui_.find("Add")->active());
  began(c.x, c.y);
  ended(c.x, c.y);
  // The close button goes by the window's name plus ".close" and is blocked along with the window.
  tap("WIN1.close");
  EXPECT_THAT(events_, IsEmpty());
  EXPECT_THAT(sounds(), IsEmpty());

  // The tap proves that the earlier silence came from the disabled state and not from a missed
  // position.
  gui_.setEnabled("WIN1", true);
  tap("Add");
  EXPECT_THAT(events_, ElementsAre("press Add", "release Add"));
}

// The button's theme differs from its window's, which shows that cues are looked up by the control
// and not by its parent.
TEST_F(GuiTouch, ControlsPlayTheCuesOfTheirOwnTheme) {
  ButtonDesc d = button("bonus_Button1", "WIN1", "theme_2");
  ASSERT_TRUE(gui_.create(d));
  gui_.layout("WIN1");
  tap("bonus_Button1");
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_2/snd_button.mp3", "themes/theme_2/snd_slidertick.mp3"));
  // A window's cues are its close button's; the window itself stays until told.
  tap("WIN1.close");
  EXPECT_THAT(events_, ElementsAre("close WIN1"));
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_3/snd_button.mp3", "themes/theme_3/snd_slidertick.mp3"));
  EXPECT_TRUE(gui_.find("WIN1")->visible());
  // Dragging by the frame plays nothing.
  const Bounds b = gui_.find("WIN1")->bounds();
  // The point lies just inside the window's edge, away from its buttons, so the touch takes hold
  // of the frame.
  began(b.x + 20, b.y + b.h - 10);
  moved(b.x + 20, b.y + b.h - 30);
  ended(b.x + 20, b.y + b.h - 30);
  EXPECT_THAT(sounds(), IsEmpty());
}

// The cue and the turn are checked between the two halves of the touch. The switch starts on, so
// the first touch reports 0 and the tap after it brings the value back to 1.
TEST_F(GuiTouch, TheSwitchPlaysItsCueWhenTheTouchBeginsAndTurnsWhenItEnds) {
  SwitchDesc d;
  d.name = "SWITCH";
  d.theme = "theme_2";
  d.parent = "WIN1";
  d.place = Place::stacked();
  d.on = true;
  // Cues are counted from 1: 5 picks the fifth entry of the theme's list, snd_switch.mp3.
  d.pressCue = 5;
  d.onChange = [this](Widget& w) { events_.push_back("change " + std::to_string(static_cast<int>(*w.value()))); };
  ASSERT_TRUE(gui_.create(d));
  gui_.layout("WIN1");
  const Point c = centre("SWITCH");
  began(c.x, c.y);
  EXPECT_THAT(sounds(), ElementsAre("themes/theme_2/snd_switch.mp3"));
  EXPECT_THAT(events_, IsEmpty());
  ended(c.x, c.y);
  EXPECT_THAT(sounds(), IsEmpty());
  EXPECT_THAT(events_, ElementsAre("change 0"));
  tap("SWITCH");
  EXPECT_EQ(gui_.find("SWITCH")->value(), 1.0);
  // value() gives a number, while the snapshot gives a switch's value as a boolean.
  EXPECT_EQ(gui_.snapshot().at("SWITCH").at("value"), true);
}

TEST_F(GuiTouch, TouchingAWindowOrItsControlBringsItToTheFront) {
  WindowDesc d;
  d.name = "OVER";
  d.theme = "theme_3";
  // The window is kept small so that Add's centre stays clear of it; otherwise the tap on Add
  // would land on OVER.
  d.place = Place::at(Length::units(0), Length::units(0), Length::units(100), Length::units(100));
  ASSERT_TRUE(gui_.create(d));
  Group& layer = engine_.stage.guiLayer();
  // The layer's last child is the front one, and a new window is added there.
  EXPECT_EQ(&layer.child(layer.numChildren() - 1), &gui_.find("OVER")->node());
  tap("Add");
  EXPECT_EQ(&layer.child(layer.numChildren() - 1), &gui_.find("WIN1")->node());
  tap("OVER");
  EXPECT_EQ(&layer.child(layer.numChildren() - 1), &gui_.find("OVER")->node());
}

// The label has no callbacks. A tap on its centre must count as a release of the window below, and
// neither of the two plays a cue.
TEST_F(GuiTouch, APlainLabelLetsTouchesThroughToItsWindow) {
  int windowReleases = 0;
  WindowDesc q;
  q.name = "WIN";
  q.theme = "theme_3";
  q.place = Place::at(Length::units(20), Length::units(300), Length::units(200), Length::units(120));
  q.onRelease = [&](Widget&) { ++windowReleases; };
  ASSERT_TRUE(gui_.create(q));
  LabelDesc l;
  l.name = "LBL";
  l.theme = "theme_2";
  l.parent = "WIN";
  l.place = Place::stacked();
  l.caption = "Label";
  ASSERT_TRUE(gui_.create(l));
  gui_.layout("WIN");
  tap("LBL");
  EXPECT_EQ(windowReleases, 1);
  EXPECT_THAT(sounds(), IsEmpty());
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
