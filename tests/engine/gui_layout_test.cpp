// Tests of widget layout: places, stacks and rows.
#include <cmath>

#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

// Creates windows and controls from descriptions, then compares the bounds they end up with
// against sums worked out by hand. The numbers assume a screen of 320 by 480 units with y growing
// downwards. Window descriptions start from window() and are altered where a case needs another
// place, and bounds() reads the outcome.
class GuiLayout : public GuiTest {
 protected:
  WindowDesc window(const std::string& name, double scale, WindowLayout layout = WindowLayout::Stack) {
    WindowDesc d;
    d.name = name;
    d.theme = "theme_3";
    d.scale = scale;
    // The height is automatic, so it comes from the content; 75 percent of 320 gives a width of
    // 240.
    d.place = Place::centredAt(Length::percent(50), Length::percent(50), Length::percent(75), Length::automatic());
    d.caption = "Bonus Question";
    d.layout = layout;
    return d;
  }
  // The widget must exist, because the result of find() is dereferenced unchecked.
  Bounds bounds(const std::string& name) { return gui_.find(name)->bounds(); }
};

TEST_F(GuiLayout, AutoControlsFollowOneAnotherInCreationOrder) {
  for (double scale : {1.0, 0.7}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(gui_.create(window("Bonus", scale)));
    LabelDesc q;
    q.name = "Bonus_Q";
    q.theme = "theme_2";
    q.scale = scale;
    q.parent = "Bonus";
    q.place = Place::stacked();
    ASSERT_TRUE(gui_.create(q));
    for (int i = 1; i <= 4; ++i) {
      ButtonDesc b = button("bonus_Button" + std::to_string(i), "Bonus", "theme_2");
      b.scale = scale;
      ASSERT_TRUE(gui_.create(b));
    }
    ASSERT_TRUE(gui_.layout("Bonus"));
    // With the 40 unit caption bar, the label's top is 40 units below the window's top at scale 1
    // and 28 at scale 0.7.
    const Bounds win = bounds("Bonus");
    // The first starts 40 units (times the scale) below the top; each next one lower.
    EXPECT_DOUBLE_EQ(bounds("Bonus_Q").y, win.y + Gui::kCaptionBar * scale);
    // Holds the lower edge of the control before, from which the next gap is measured.
    double last = bounds("Bonus_Q").y + bounds("Bonus_Q").h;
    for (int i = 1; i <= 4; ++i) {
      const Bounds b = bounds("bonus_Button" + std::to_string(i));
      EXPECT_GT(b.y, last);
      EXPECT_NEAR(b.y - last, Gui::kStackGap * scale, 1e-9);
      EXPECT_DOUBLE_EQ(b.h, kFrameSize * scale);
      EXPECT_NEAR(b.x + b.w / 2, win.x + win.w / 2, 1e-9);  // centred across the window
      last = b.y + b.h;
    }
    // As high as its content, and centred on the screen with that height.
    EXPECT_NEAR(win.h, last - win.y + Gui::kWindowMargin * scale, 1e-9);
    EXPECT_NEAR(win.y + win.h / 2, 240, 1e-9);
    // A width in percent keeps its size on the screen whatever the scale.
    EXPECT_DOUBLE_EQ(win.w, 240);
    // The next scale creates widgets under the same names, so these have to go first.
    gui_.destroy("Bonus");
  }
}

TEST_F(GuiLayout, ABottomBarLaysItsControlsLeftToRight) {
  WindowDesc d = window("WIN3", 1, WindowLayout::Row);
  d.caption.clear();
  // With anchorY at 1 the y of 100 percent names the bottom edge, so the 50 unit bar spans 430 to
  // 480.
  d.place = Place::at(Length::units(0), Length::percent(100), Length::percent(100), Length::units(50));
  d.place.anchorY = 1;
  ASSERT_TRUE(gui_.create(d));
  LabelDesc score;
  score.name = "Score";
  score.theme = "theme_2";
  score.scale = 0.75;
  score.parent = "WIN3";
  score.caption = "IQ = 0";
  // With anchorX at 1 the x of 98 percent names the right edge, 313.6 units across. The label is
  // created before the buttons, yet having its own x keeps it out of their run from the left.
  score.place = Place::at(Length::percent(98), Length::automatic(), Length::units(90), Length::automatic());
  score.place.anchorX = 1;
  ASSERT_TRUE(gui_.create(score));
  for (const char* name : {"Go_menu", "Previous", "Reload", "Next_Level"}) {
    ButtonDesc b = button(name, "WIN3");
    b.square = true;
    // An empty place leaves the position to the row, which follows creation order.
    b.place = {};
    ASSERT_TRUE(gui_.create(b));
  }
  ASSERT_TRUE(gui_.layout("WIN3"));
  const Bounds bar = bounds("WIN3");
  EXPECT_DOUBLE_EQ(bar.y + bar.h, 480);
  // Starts at the bar's left edge and then holds each button's right edge, so the strict
  // comparison below demands a gap before the first button as well as between neighbours.
  double x = bar.x;
  for (const char* name : {"Go_menu", "Previous", "Reload", "Next_Level"}) {
    const Bounds b = bounds(name);
    EXPECT_GT(b.x, x) << name;
    EXPECT_DOUBLE_EQ(b.w, b.h) << name;
    EXPECT_NEAR(b.y + b.h / 2, bar.y + bar.h / 2, 1e-9) << name;
    x = b.x + b.w;
  }
  const Bounds s = bounds("Score");
  EXPECT_NEAR(s.x + s.w, 0.98 * 320, 1e-9);  // its own place: the right end
  // The label's height follows its own scale of 0.75, not the window's scale of 1.
  EXPECT_DOUBLE_EQ(s.h, kFrameSize * 0.75);
}

// A control sized by its caption follows the text scale at once; the scale is held to 1 .. 2.
TEST_F(GuiLayout, ControlsSizedByTheirCaptionFollowTheTextScaleAtOnce) {
  WindowDesc d = window("Row", 1, WindowLayout::Row);
  d.place = Place::at(Length::units(0), Length::units(0), Length::percent(100), Length::units(50));
  ASSERT_TRUE(gui_.create(d));
  ButtonDesc b = button("Leader", "Row");
  b.caption = "Leader Boards";
  b.place = {};
  ASSERT_TRUE(gui_.create(b));
  ASSERT_TRUE(gui_.layout("Row"));
  const double made = bounds("Leader").w;
  // The sum takes each character as 0.55 of a 16 unit size, so the 13 characters of "Leader
  // Boards" are 114.4 units wide. The remainder must not grow with the text scale.
  const double frame = made - gui_.find("Leader")->caption().size() * 0.55 * 16;  // what is not text
  struct Case {
    double asked, held;
  };
  // NaN compares false with both limits, yet must still come out as 1. The closing 1 checks that
  // the width returns to its first value and does not build up from one change to the next.
  for (const Case c : {Case{1.25, 1.25}, Case{5, 2}, Case{0.5, 1}, Case{std::nan(""), 1}, Case{1, 1}}) {
    SCOPED_TRACE(c.asked);
    gui_.setTextScale(c.asked);
    EXPECT_DOUBLE_EQ(gui_.textScale(), c.held);
    // At 1.25 the text part becomes 143 units and at the upper limit of 2 it is 228.8, with the
    // same frame added each time.
    EXPECT_NEAR(bounds("Leader").w, frame + (made - frame) * c.held, 1e-9);
  }
}

TEST_F(GuiLayout, APlaceCanBeChangedLater) {
  WindowDesc d = window("WIN", 1);
  d.place = Place::centredAt(Length::percent(50), Length::percent(65), Length::units(200), Length::units(90));
  ASSERT_TRUE(gui_.create(d));
  EXPECT_DOUBLE_EQ(gui_.centre("WIN")->y, 0.65 * 480);
  Place up = d.place;
  up.y = Length::percent(10);
  // The y now names the top edge, 10 percent of 480 or 48. Had the centre stayed the anchor, the
  // 90 unit high window would start at 3.
  up.anchorY = 0;
  ASSERT_TRUE(gui_.setPlace("WIN", up));
  EXPECT_DOUBLE_EQ(bounds("WIN").y, 48);
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
