// Tests of dragging windows and their glide.
#include <cmath>

#include "gui_fixture.hpp"

namespace zorbel::engine::gui::testing {
namespace {

class GuiDrag : public GuiTest {
 protected:
  const Widget& win() const { return *gui_.find("WIN"); }
  void frame() { wait(Engine::kFrameMs); }
  // Presses the frame at (x, y), moves by (dx, dy) per frame for `frames` frames, releases.
  void fling(double x, double y, double dx, double dy, int frames) {
    began(x, y);
    for (int i = 1; i <= frames; ++i) {
      frame();
      moved(x + i * dx, y + i * dy);
    }
    ended(x + frames * dx, y + frames * dy);
  }
};

TEST_F(GuiDrag, AWindowFollowsTheFingerAlongItsAxesOnly) {
  struct Case {
    DragAxes axes;
    double dx, dy;
  };
  for (const Case& c : {Case{DragAxes::None, 0, 0}, Case{DragAxes::X, 30, 0}, Case{DragAxes::Y, 0, 40},
                        Case{DragAxes::Both, 30, 40}}) {
    makeWindow("WIN", "theme_3", c.axes);
    began(100, 300);
    moved(115, 320);
    moved(130, 340);
    EXPECT_DOUBLE_EQ(win().bounds().x, 60 + c.dx);
    EXPECT_DOUBLE_EQ(win().bounds().y, 90 + c.dy);
    wait(500);  // the finger rests: no glide after it lifts
    ended(130, 340);
    wait(500);
    EXPECT_DOUBLE_EQ(win().bounds().x, 60 + c.dx);
    EXPECT_DOUBLE_EQ(win().bounds().y, 90 + c.dy);
    gui_.destroy("WIN");
  }
}

TEST_F(GuiDrag, AfterReleaseTheSpeedFallsTo0Point7OfItselfEachFrame) {
  makeWindow("WIN", "theme_3", DragAxes::Y);
  fling(100, 200, 3, 5, 4);  // 5 units a frame downwards; x is not a drag axis
  const double released = win().bounds().y;
  EXPECT_DOUBLE_EQ(released, 110);
  std::vector<double> steps;
  double last = released;
  for (int i = 0; i < 6; ++i) {
    frame();
    steps.push_back(win().bounds().y - last);
    last = win().bounds().y;
  }
  ASSERT_GT(steps[0], 0);
  EXPECT_NEAR(steps[0], 5, 1e-9);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] / steps[i - 1], 0.7, 1e-9);
  EXPECT_DOUBLE_EQ(win().bounds().x, 60);
  // It comes to rest: about 5 / (1 - 0.7) units in all, and its frame work ends.
  wait(2000);
  EXPECT_NEAR(win().bounds().y - released, 5 / 0.3, 0.2);
  EXPECT_EQ(engine_.frames.liveCount(), 0u);
}

TEST_F(GuiDrag, AWindowStaysOnTheScreenWhenDraggedAndWhenGliding) {
  makeWindow("WIN", "theme_3", DragAxes::Both);
  began(100, 300);
  moved(-400, 900);
  EXPECT_DOUBLE_EQ(win().bounds().x, 0);
  EXPECT_DOUBLE_EQ(win().bounds().y, 480 - 300);
  ended(-400, 900);
  // A fast fling towards the right edge ends against it.
  fling(100, 300, 40, 0, 3);
  wait(2000);
  EXPECT_DOUBLE_EQ(win().bounds().x, 320 - 200);
  EXPECT_EQ(engine_.frames.liveCount(), 0u);
}

TEST_F(GuiDrag, ANewTouchCatchesAGlidingWindow) {
  makeWindow("WIN", "theme_3", DragAxes::X);
  fling(100, 300, 8, 0, 3);
  frame();
  const double x = win().bounds().x;
  began(150, 300);
  frame();
  frame();
  EXPECT_DOUBLE_EQ(win().bounds().x, x);
  ended(150, 300);
}

TEST_F(GuiDrag, DestroyingAGlidingWindowEndsItsFrameWork) {
  makeWindow("WIN", "theme_3", DragAxes::X);
  fling(100, 300, 8, 0, 3);
  EXPECT_EQ(engine_.frames.liveCount(), 1u);
  gui_.destroy("WIN");
  EXPECT_EQ(engine_.frames.liveCount(), 0u);
  frame();
}

}  // namespace
}  // namespace zorbel::engine::gui::testing
