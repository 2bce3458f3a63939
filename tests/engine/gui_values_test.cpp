// Tests of slider and drag-button values, their steps and bubbles.
#include "engine/gui/widgets.hpp"
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks how sliders and drag buttons turn finger movement, or a value set by code, into a stepped
// value within limits. SetUp puts one of each into a window, and their callbacks write to events_,
// so a test sees every reported change and its place between press and release. Values are read
// back through the widgets. The bubble test stands apart: it calls the formatter directly with
// plain numbers.
class GuiValues : public GuiTest {
 protected:
  void SetUp() override {
    WindowDesc w;
    w.name = "Settings_Window";
    w.theme = "theme_3";
    w.place = Place::centredAt(Length::percent(50), Length::percent(50), Length::units(260), Length::automatic());
    w.caption = "Settings";
    ASSERT_TRUE(gui_.create(w));
    SliderDesc s;
    s.name = "SLIDER";
    s.theme = "theme_1";
    s.parent = "Settings_Window";
    s.place = Place::stacked();
    s.min = 0;
    s.max = 100;
    s.step = 1;
    s.tickEvery = 2;
    // Starting at the maximum makes the first touch in the middle a real change, so it is
    // reported.
    s.value = 100;
    s.bubbleFormat = "volume: {}%";
    // The cast to int keeps the event text short and is exact here, as the step is 1.
    s.onChange = [this](Widget& x) { events_.push_back("change " + std::to_string(static_cast<int>(*x.value()))); };
    s.onRelease = [this](Widget& x) { events_.push_back("release " + std::to_string(static_cast<int>(*x.value()))); };
    ASSERT_TRUE(gui_.create(s));
    DragButtonDesc d;
    d.name = "BUT_DRAG";
    d.theme = "theme_1";
    d.parent = "Settings_Window";
    d.place = Place::stacked();
    // No limits are given here, so the 5 and 15 that the tests expect are the control's defaults.
    d.value = 5;
    d.onPress = [this](Widget&) { events_.push_back("Pressed!"); };
    d.onChange = [this](Widget& x) { events_.push_back(std::to_string(static_cast<int>(*x.value()))); };
    d.onRelease = [this](Widget&) { events_.push_back("Released!"); };
    ASSERT_TRUE(gui_.create(d));
    gui_.layout("Settings_Window");
    sounds();
  }
  double value(const std::string& name) { return *gui_.find(name)->value(); }
  std::vector<std::string> events_;
};

TEST_F(GuiValues, TheSliderIsHeldAtItsEndsAndSteps) {
  const Bounds b = gui_.find("SLIDER")->bounds();
  const double y = b.y + b.h / 2;
  // The value follows the touch's place along the width: halfway between 0 and 100 is 50, taken at
  // once when the touch begins.
  began(b.x + b.w / 2, y);
  EXPECT_EQ(value("SLIDER"), 50);
  // A finger beyond either end still holds the slider, and the value stops at the limit.
  moved(b.x - 200, y);
  EXPECT_EQ(value("SLIDER"), 0);
  moved(b.x + b.w + 200, y);
  EXPECT_EQ(value("SLIDER"), 100);
  moved(b.x + b.w + 300, y);  // no change, no call
  ended(b.x + b.w + 300, y);
  EXPECT_THAT(events_, ElementsAre("change 50", "change 0", "change 100", "release 100"));
  EXPECT_THAT(sounds(), IsEmpty());  // moving the slider plays nothing

  // Values set by code go through the same rules: 33.4 goes to the nearest step, 33, and -5 is
  // raised to 0.
  gui_.setValue("SLIDER", 33.4);
  EXPECT_EQ(value("SLIDER"), 33);
  gui_.setValue("SLIDER", -5);
  EXPECT_EQ(value("SLIDER"), 0);
  EXPECT_EQ(gui_.snapshot().at("SLIDER").at("value"), 0);
}

// Ten units of movement make one step, counted from where the touch began and from the value held
// then. Starting at 5, +20 gives 7, +500 would give 55 and stops at 15, and +70 gives 12 even
// after the swing to -900.
TEST_F(GuiValues, TheDragButtonStepsWithTheFingerAndIsHeldAt5And15) {
  const Point c = *gui_.centre("BUT_DRAG");
  began(c.x, c.y);
  moved(c.x + 20, c.y);
  EXPECT_EQ(value("BUT_DRAG"), 7);
  moved(c.x + 500, c.y);
  EXPECT_EQ(value("BUT_DRAG"), 15);
  // Still at the limit, so no second "15" is reported.
  moved(c.x + 900, c.y);
  EXPECT_EQ(value("BUT_DRAG"), 15);
  moved(c.x - 900, c.y);
  EXPECT_EQ(value("BUT_DRAG"), 5);
  moved(c.x + 70, c.y);
  ended(c.x + 70, c.y);
  EXPECT_EQ(value("BUT_DRAG"), 12);
  EXPECT_THAT(events_, ElementsAre("Pressed!", "7", "15", "5", "12", "Released!"));
  EXPECT_THAT(sounds(), IsEmpty());
  // Held at its ends when set too.
  gui_.setValue("BUT_DRAG", 40);
  EXPECT_EQ(value("BUT_DRAG"), 15);
}

// Touches are dispatched by hand here because the test has to choose the finger number.
TEST_F(GuiValues, OnlyTheFingerThatPressedMovesAValueOrReleasesIt) {
  auto touch = [this](TouchPhase phase, double x, double y, int finger) {
    engine_.dispatch(InputEvent{InputEvent::Kind::Touch, phase, x, y, finger});
  };
  const Bounds s = gui_.find("SLIDER")->bounds();
  const double y = s.y + s.h / 2;
  touch(TouchPhase::Began, s.x + s.w / 2, y, 1);
  touch(TouchPhase::Began, s.x + s.w / 2, y, 2);  // a second finger on the held slider
  touch(TouchPhase::Moved, s.x - 200, y, 2);
  // Finger 2 never took hold, so its lifting must not release the slider while finger 1 is still
  // down.
  touch(TouchPhase::Ended, s.x - 200, y, 2);
  EXPECT_EQ(value("SLIDER"), 50);
  touch(TouchPhase::Moved, s.x + s.w + 200, y, 1);
  touch(TouchPhase::Ended, s.x + s.w + 200, y, 1);
  EXPECT_THAT(events_, ElementsAre("change 50", "change 100", "release 100"));

  // The same rule is checked for the drag button, with a cancelled second finger in place of a
  // lifted one.
  events_.clear();
  const Point c = *gui_.centre("BUT_DRAG");
  touch(TouchPhase::Began, c.x, c.y, 1);
  touch(TouchPhase::Began, c.x, c.y, 2);
  touch(TouchPhase::Moved, c.x + 40, c.y, 2);
  touch(TouchPhase::Cancelled, c.x + 40, c.y, 2);
  // The result must be 7, from finger 1's 20 units; finger 2's 40 would have given 9.
  touch(TouchPhase::Moved, c.x + 20, c.y, 1);
  touch(TouchPhase::Ended, c.x + 20, c.y, 1);
  EXPECT_EQ(value("BUT_DRAG"), 7);
  EXPECT_THAT(events_, ElementsAre("Pressed!", "7", "Released!"));
}

TEST_F(GuiValues, TheBubbleShowsTheFormattedValue) {
  EXPECT_EQ(formatBubble("volume: {}%", 30, 1), "volume: 30%");
  EXPECT_EQ(formatBubble("{}", 12, 1), "12");
  EXPECT_EQ(formatBubble("{} s", 0.25, 0.05), "0.25 s");
  EXPECT_EQ(formatBubble("no value", 3, 1), "no value");
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
