// Tests of touch dispatch to the front-most handler.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"

namespace zorbel::engine {
namespace {

// Checks which display object gets a touch and how long it keeps it. square() builds named rects
// whose shared handler, set by listen(), records the name, the phase and the event, and touch()
// sends a phase through the Stage and returns the object that took it. A test lays out overlapping
// objects, sends a series of phases and compares the recorded list. The stage remembers a target
// per touch id from began to ended or cancelled, so the result of a call depends on the phases
// sent before it.
class TouchTest : public ::testing::Test {
 protected:
  // A named square centred at (x, y) whose handler notes "name:phase".
  Rect& square(Group& parent, const std::string& name, double x, double y, double size) {
    // The parent owns the rect; the returned reference is good until the rect is removed from it.
    Rect& r = parent.insert(std::make_unique<Rect>(size, size));
    r.setName(name);
    r.setPosition(x, y);
    listen(r);
    return r;
  }
  void listen(DisplayObject& obj) {
    obj.setTouchHandler([this](DisplayObject& self, const TouchEvent& ev) {
      got.push_back(self.name() + ":" + phaseName(ev.phase));
      events.push_back(ev);
      return true;
    });
  }
  DisplayObject* touch(TouchPhase p, double x, double y, int id = 0) { return stage.dispatchTouch(p, x, y, id); }

  Stage stage;
  std::vector<std::string> got;
  std::vector<TouchEvent> events;
};

using Strings = std::vector<std::string>;

TEST_F(TouchTest, FrontMostHandlerTakesTheTouch) {
  Rect& back = square(stage.sceneLayer(), "back", 100, 100, 100);  // 50..150
  Rect& front = square(stage.sceneLayer(), "front", 100, 100, 50);  // 75..125
  EXPECT_EQ(touch(TouchPhase::Began, 100, 100), &front);
  touch(TouchPhase::Ended, 100, 100);
  // 140 lies past the front square's edge at 125 but within the back square's edge at 150.
  EXPECT_EQ(touch(TouchPhase::Began, 140, 140), &back);
  touch(TouchPhase::Ended, 140, 140);
  EXPECT_EQ(touch(TouchPhase::Began, 200, 200), nullptr);
  // Nobody took this touch, so its end adds no entry to the list.
  touch(TouchPhase::Ended, 200, 200);
  EXPECT_EQ(got, (Strings{"front:began", "front:ended", "back:began", "back:ended"}));
  EXPECT_DOUBLE_EQ(events[0].x, 100);
  EXPECT_DOUBLE_EQ(events[0].y, 100);
}

TEST_F(TouchTest, StackingOrderNotInsertionTimeDecidesAfterToFront) {
  Rect& a = square(stage.sceneLayer(), "a", 100, 100, 50);
  square(stage.sceneLayer(), "b", 100, 100, 50);
  // Both squares cover the same area, and b would win as the later one.
  stage.sceneLayer().toFront(a);
  EXPECT_EQ(touch(TouchPhase::Began, 100, 100), &a);
}

TEST_F(TouchTest, TheGuiLayerLiesAboveEveryScene) {
  square(stage.guiLayer(), "button", 100, 100, 40);
  square(stage.sceneLayer(), "board", 100, 100, 200);  // inserted later, but in a lower layer
  touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(got, (Strings{"button:began"}));
}

TEST_F(TouchTest, HitTestFindsTheTargetWithoutDelivering) {
  Rect& r = square(stage.sceneLayer(), "r", 50, 50, 20);
  EXPECT_EQ(stage.hitTest(50, 50), &r);
  // The square reaches from 40 to 60, so 61 is just outside.
  EXPECT_EQ(stage.hitTest(61, 50), nullptr);
  EXPECT_TRUE(got.empty());
}

TEST_F(TouchTest, ScaledAndRotatedNodesAreHitWhereTheyAreDrawn) {
  Rect& r = square(stage.sceneLayer(), "r", 100, 100, 20);
  r.setScale(3);  // 70..130
  // 128 would miss the unscaled square, which ends at 110.
  EXPECT_EQ(stage.hitTest(128, 100), &r);
  Rect& bar = square(stage.sceneLayer(), "bar", 200, 200, 10);
  bar.setSize(40, 4);
  // After the turn the bar covers about 198 to 202 across and 180 to 220 down. Swapping the two
  // coordinates must therefore turn a hit into a miss.
  bar.setRotation(90);  // now 4 wide, 40 tall
  EXPECT_EQ(stage.hitTest(200, 218), &bar);
  EXPECT_EQ(stage.hitTest(218, 200), nullptr);
}

struct Hider {
  const char* name;
  // Makes the front rect unreachable, either directly or through its parent group, after both are
  // in place.
  std::function<void(Group& parent, Rect& front)> apply;
};
void PrintTo(const Hider& h, std::ostream* os) { *os << h.name; }

class TouchSkip : public TouchTest, public ::testing::WithParamInterface<Hider> {};

TEST_P(TouchSkip, AHiddenFrontObjectLetsTheTouchThrough) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  // The group is inserted after the back square and so lies above it. It exists so that a case can
  // hide the parent instead of the rect.
  Group& parent = stage.sceneLayer().insert(std::make_unique<Group>());
  Rect& front = square(parent, "front", 100, 100, 50);
  GetParam().apply(parent, front);
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  // Once the front is out of the running, the whole touch belongs to the back square, not just its
  // beginning.
  EXPECT_EQ(got, (Strings{"back:began", "back:ended"}));
}

// The first five cases leave the front rect over the touch point. The last one shifts it to 275 to
// 325, away from the touch at 100.
INSTANTIATE_TEST_SUITE_P(
    Hidden, TouchSkip,
    ::testing::Values(Hider{"invisible", [](Group&, Rect& f) { f.setVisible(false); }},
                      Hider{"transparent", [](Group&, Rect& f) { f.setAlpha(0); }},
                      Hider{"parentInvisible", [](Group& p, Rect&) { p.setVisible(false); }},
                      Hider{"parentTransparent", [](Group& p, Rect&) { p.setAlpha(0); }},
                      Hider{"noHandler", [](Group&, Rect& f) { f.setTouchHandler({}); }},
                      Hider{"movedAway", [](Group&, Rect& f) { f.setX(300); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchTest, AFaintButVisibleObjectStillTakesTheTouch) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  Rect& front = square(stage.sceneLayer(), "front", 100, 100, 50);
  // Close to 0 but not 0: only full transparency lets a touch through.
  front.setAlpha(0.01);
  EXPECT_EQ(touch(TouchPhase::Began, 100, 100), &front);
}

TEST_F(TouchTest, TheObjectThatTookBeganKeepsTheRestOfTheTouch) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  square(stage.sceneLayer(), "front", 100, 100, 50);
  square(stage.sceneLayer(), "far", 300, 300, 20);
  touch(TouchPhase::Began, 110, 110);
  touch(TouchPhase::Moved, 140, 140);  // over "back" only
  touch(TouchPhase::Moved, 300, 300);  // over "far"
  touch(TouchPhase::Moved, 5, 5);      // over nothing
  touch(TouchPhase::Ended, 300, 300);
  EXPECT_EQ(got, (Strings{"front:began", "front:moved", "front:moved", "front:moved", "front:ended"}));
  // The start point stays where the touch began, while x and y follow the finger, as the 5 in the
  // fourth event shows.
  for (const auto& ev : events) {
    EXPECT_DOUBLE_EQ(ev.startX, 110);
    EXPECT_DOUBLE_EQ(ev.startY, 110);
  }
  EXPECT_DOUBLE_EQ(events[3].x, 5);
  // The next touch is free again.
  got.clear();
  // 140 is outside the front square. Without the release by the ended phase above, the front would
  // still get this touch.
  touch(TouchPhase::Began, 140, 140);
  EXPECT_EQ(got, (Strings{"back:began"}));
}

TEST_F(TouchTest, AFocusedObjectKeepsTheTouchEvenWhenHiddenMeanwhile) {
  Rect& front = square(stage.sceneLayer(), "front", 100, 100, 50);
  touch(TouchPhase::Began, 100, 100);
  // Visibility counts when a target is chosen, not while one is held. The object can rely on
  // seeing the end of a touch it began.
  front.setVisible(false);
  touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(got, (Strings{"front:began", "front:ended"}));
}

TEST_F(TouchTest, CancelledEndsTheTouchLikeEnded) {
  square(stage.sceneLayer(), "a", 50, 50, 40);
  square(stage.sceneLayer(), "b", 200, 200, 40);
  touch(TouchPhase::Began, 50, 50);
  // Sent over b, but it still goes to a, which holds the touch.
  touch(TouchPhase::Cancelled, 200, 200);
  // With no target held and no began before it, a moved phase goes to whatever lies under the
  // point.
  touch(TouchPhase::Moved, 200, 200);
  EXPECT_EQ(got, (Strings{"a:began", "a:cancelled", "b:moved"}));
}

TEST_F(TouchTest, TouchesWithDifferentIdsKeepTheirOwnTargets) {
  square(stage.sceneLayer(), "a", 50, 50, 40);
  square(stage.sceneLayer(), "b", 200, 200, 40);
  touch(TouchPhase::Began, 50, 50, 1);
  touch(TouchPhase::Began, 200, 200, 2);
  // The two touches swap places, and later both end where there is nothing. The id alone decides
  // who is told.
  touch(TouchPhase::Moved, 200, 200, 1);
  touch(TouchPhase::Moved, 50, 50, 2);
  touch(TouchPhase::Ended, 0, 0, 2);
  touch(TouchPhase::Ended, 0, 0, 1);
  EXPECT_EQ(got, (Strings{"a:began", "b:began", "a:moved", "b:moved", "b:ended", "a:ended"}));
}

TEST_F(TouchTest, ABeganWithoutAnEndedMovesTheFocus) {
  square(stage.sceneLayer(), "a", 50, 50, 40);
  square(stage.sceneLayer(), "b", 200, 200, 40);
  touch(TouchPhase::Began, 50, 50);
  // Same id, so the target changes from a to b. a is not told: the list has neither an ended nor a
  // cancelled for it.
  touch(TouchPhase::Began, 200, 200);
  touch(TouchPhase::Ended, 50, 50);
  EXPECT_EQ(got, (Strings{"a:began", "b:began", "b:ended"}));
}

TEST_F(TouchTest, AGroupHandlerTakesTouchesOnChildrenWithoutTheirOwn) {
  Group& g = stage.sceneLayer().insert(std::make_unique<Group>());
  g.setName("group");
  // The group can take touches only where a child is hit; the empty space between its children
  // does not count as part of it.
  listen(g);
  Rect& plain = g.insert(std::make_unique<Rect>(20, 20));
  plain.setPosition(50, 50);
  // A child with its own handler comes before the group, so "child" is noted and "group" is not.
  square(g, "child", 150, 150, 20);
  touch(TouchPhase::Began, 50, 50);
  touch(TouchPhase::Ended, 50, 50);
  touch(TouchPhase::Began, 150, 150);
  touch(TouchPhase::Ended, 150, 150);
  EXPECT_EQ(touch(TouchPhase::Began, 100, 100), nullptr);  // between the children
  EXPECT_EQ(got, (Strings{"group:began", "group:ended", "child:began", "child:ended"}));
}

// The node under a destroyed one must not get the rest of a touch it never began.
TEST_F(TouchTest, AHandlerThatDestroysItsOwnObjectOnBeganIsSafe) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  Rect& cube = square(stage.sceneLayer(), "cube", 100, 100, 30);
  cube.setTouchHandler([this](DisplayObject& self, const TouchEvent& ev) {
    // Noted before the removal, because self no longer exists after it and must not be used again.
    got.push_back(std::string("cube:") + phaseName(ev.phase));
    self.parent()->remove(self);  // destroys it right here
    return true;
  });
  // The handler did run, but the object that took the touch is gone, so there is nothing to
  // return.
  EXPECT_EQ(touch(TouchPhase::Began, 100, 100), nullptr);
  EXPECT_EQ(stage.sceneLayer().numChildren(), 1u);
  // The touch stays taken without a target until it ends. This differs from a moved phase with no
  // touch in progress, which would reach the back square.
  EXPECT_EQ(touch(TouchPhase::Moved, 101, 100), nullptr);
  EXPECT_EQ(touch(TouchPhase::Moved, 102, 100), nullptr);
  EXPECT_EQ(touch(TouchPhase::Ended, 102, 100), nullptr);
  EXPECT_EQ(got, (Strings{"cube:began"}));
  // The next touch reaches what lies there now.
  touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(got, (Strings{"cube:began", "back:began"}));
}

TEST_F(TouchTest, AHandlerThatDestroysItsOwnObjectLaterInTheTouchIsSafe) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  Rect& cube = square(stage.sceneLayer(), "cube", 100, 100, 30);
  cube.setTouchHandler([this](DisplayObject& self, const TouchEvent& ev) {
    got.push_back(std::string("cube:") + phaseName(ev.phase));
    if (ev.phase == TouchPhase::Moved) self.parent()->remove(self);
    return true;
  });
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Moved, 100, 100);
  touch(TouchPhase::Moved, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  // The second moved and the ended phase reach neither the destroyed cube nor the square behind
  // it.
  EXPECT_EQ(got, (Strings{"cube:began", "cube:moved"}));
}

TEST_F(TouchTest, AHandlerThatDestroysTheWholeSceneIsSafe) {
  Group& scene = stage.sceneLayer().insert(std::make_unique<Group>());
  Rect& button = square(scene, "button", 100, 100, 30);
  button.setTouchHandler([this](DisplayObject&, const TouchEvent& ev) {
    got.push_back(phaseName(ev.phase));
    // Removes the button's parent group, so the object whose handler is running is destroyed along
    // with its ancestor.
    if (ev.phase == TouchPhase::Ended) stage.sceneLayer().removeAll();
    return true;
  });
  touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(touch(TouchPhase::Ended, 100, 100), nullptr);
  EXPECT_EQ(stage.sceneLayer().numChildren(), 0u);
  EXPECT_EQ(got, (Strings{"began", "ended"}));
}

TEST_F(TouchTest, AFocusedObjectDestroyedBetweenPhasesGetsNothingMore) {
  square(stage.sceneLayer(), "back", 100, 100, 100);
  Rect& front = square(stage.sceneLayer(), "front", 100, 100, 30);
  touch(TouchPhase::Began, 100, 100);
  // Removed from outside a handler this time, while the touch is held. The rest of the touch is
  // dropped and does not pass to the back square.
  stage.sceneLayer().remove(front);
  touch(TouchPhase::Moved, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(got, (Strings{"front:began"}));
}

}  // namespace
}  // namespace zorbel::engine
