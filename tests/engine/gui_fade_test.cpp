// Tests of widget show and hide fades.
#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

// Checks showing and hiding a widget, at once or as a fade, against a clock that the tests move by
// hand. SetUp makes one button, and the tests follow two separate states of it: visible(), which
// changes as soon as a hide is asked for, and drawn(), which stays true until the fade has run
// out. Touches follow the first state and not the second.
class GuiFade : public GuiTest {
 protected:
  void SetUp() override {
    ButtonDesc d;
    d.name = "Play";
    d.theme = "theme_3";
    d.place = Place::centredAt(Length::percent(50), Length::percent(50), Length::units(120), Length::automatic());
    d.caption = "Play";
    // Full opacity is 0.75 here, so a fade that ended at 1 instead of the widget's own opacity
    // would fail.
    d.opacity = 0.75;
    d.onRelease = [this](Widget&) { ++releases_; };
    ASSERT_TRUE(gui_.create(d));
  }
  const Widget& play() const { return *gui_.find("Play"); }
  bool drawn() const { return play().node().visible(); }
  int releases_ = 0;
};

TEST_F(GuiFade, AFadeTakes300MillisecondsOfOpacity) {
  EXPECT_TRUE(gui_.hide("Play", true));
  EXPECT_FALSE(play().visible());
  EXPECT_TRUE(play().fading());
  wait(150);
  // Half of the 300 ms has passed, so half of 0.75 is left.
  EXPECT_NEAR(play().alpha(), 0.375, 0.01);
  EXPECT_TRUE(drawn());
  wait(150);
  EXPECT_FALSE(play().fading());
  EXPECT_DOUBLE_EQ(play().alpha(), 0);
  EXPECT_FALSE(drawn());

  EXPECT_TRUE(gui_.show("Play", true));
  EXPECT_TRUE(drawn());
  wait(299);
  EXPECT_LT(play().alpha(), 0.75);
  wait(1);
  EXPECT_DOUBLE_EQ(play().alpha(), 0.75);
}

TEST_F(GuiFade, ARequestCancelsARunningFadeAndTakesEffect) {
  gui_.hide("Play", true);
  wait(100);
  const double at = play().alpha();
  // After 100 of 300 ms two thirds of 0.75 remain, which is 0.5.
  EXPECT_NEAR(at, 0.5, 0.01);
  gui_.show("Play", true);  // fades back up from where it was
  engine_.sampleNow();
  // No time has passed since show(), so a fade that started again from 0 or from 0.75 would be
  // caught here.
  EXPECT_NEAR(play().alpha(), at, 0.01);
  wait(300);
  EXPECT_DOUBLE_EQ(play().alpha(), 0.75);
  wait(500);
  EXPECT_TRUE(drawn());  // the cancelled hide never lands

  gui_.hide("Play", true);
  wait(100);
  gui_.show("Play");  // at once
  EXPECT_DOUBLE_EQ(play().alpha(), 0.75);
  EXPECT_FALSE(play().fading());
  wait(400);
  EXPECT_TRUE(drawn());
  EXPECT_DOUBLE_EQ(play().alpha(), 0.75);

  gui_.show("Play", true);
  wait(100);
  gui_.hide("Play");
  EXPECT_FALSE(drawn());
  wait(400);
  EXPECT_FALSE(drawn());
}

TEST_F(GuiFade, ARequestForTheStateHeldDoesNothing) {
  // Shown: showing again starts nothing.
  EXPECT_TRUE(gui_.show("Play", true));
  EXPECT_FALSE(play().fading());
  EXPECT_DOUBLE_EQ(play().alpha(), 0.75);
  // Fading out: hiding again does not restart the fade.
  gui_.hide("Play", true);
  wait(200);
  gui_.hide("Play", true);
  wait(100);
  // 200 + 100 ms completes the first fade. Had the second hide restarted it, 200 ms would remain
  // and the button would still be drawn.
  EXPECT_FALSE(drawn());
  // Hidden: hiding again changes nothing.
  gui_.hide("Play");
  EXPECT_FALSE(play().fading());
  EXPECT_FALSE(drawn());
}

TEST_F(GuiFade, AHiddenWidgetTakesNoTouches) {
  const Point c = play().centre();
  gui_.hide("Play");
  began(c.x, c.y);
  ended(c.x, c.y);
  EXPECT_EQ(releases_, 0);
  gui_.show("Play");
  began(c.x, c.y);
  ended(c.x, c.y);
  EXPECT_EQ(releases_, 1);
  // While it fades out it is already hidden for touches.
  gui_.hide("Play", true);
  wait(50);
  began(c.x, c.y);
  ended(c.x, c.y);
  EXPECT_EQ(releases_, 1);
}

TEST_F(GuiFade, DestroyingDuringAFadeEndsIt) {
  gui_.hide("Play", true);
  wait(100);
  gui_.destroy("Play");
  EXPECT_EQ(engine_.transitions.liveCount(), 0u);
  // Runs past the end of the old fade, so that a leftover of it could not go unnoticed on the new
  // widget of the same name.
  wait(400);
  ButtonDesc d;
  d.name = "Play";
  d.theme = "theme_3";
  EXPECT_TRUE(gui_.create(d));
  EXPECT_TRUE(gui_.find("Play")->node().visible());
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
