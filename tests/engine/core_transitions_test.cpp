// Tests of transitions: sampled values, completions and lifetimes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine {
namespace {

// Drives transitions with a clock that moves only when a test advances it, so each expected value
// can be worked out by hand. Two paths change an object: sample() writes the values for the
// clock's current time, and advanceTo() runs the completions that have come due. The fixture's
// sampleAt() does both in turn, while tests that call advanceTo() alone show what a completion
// does without a frame. Later tests end a transition early, by cancelling it or by destroying its
// object or the Transitions itself, and check that its callback stays silent.
constexpr TimeUs ms(double v) { return msToUs(v); }

class TransitionsTest : public ::testing::Test {
 protected:
  // Moves the clock and samples once, as a frame would, but at any instant.
  void sampleAt(double t) {
    // Advancing comes first, so completions due by t have already run when the remaining
    // transitions are sampled.
    clock.advanceTo(ms(t));
    transitions.sample();
  }

  // Declared before transitions, which is built on it; members are destroyed in reverse order, so
  // the clock outlives the transitions whose events it holds.
  Clock clock;
  Transitions transitions{clock};
  Rect box{20, 20};
  int completions = 0;
};

struct Sample {
  double t;
  double x, y, alpha, xScale, yScale, rotation;
};

TEST_F(TransitionsTest, EveryPropertyIsLinearInTimeAtAnyInstant) {
  box.setPosition(0, 10);
  transitions.to(box, Tween{.x = 100.0, .y = -10.0, .alpha = 0.0, .xScale = 3.0, .yScale = 0.5, .rotation = 90.0},
                 400);
  // Each value is start + (end - start) * t / 400. At t=100 a quarter has passed: y is 10 - 20 *
  // 0.25 = 5 and xScale is 1 + 2 * 0.25 = 1.5. The last row stops 1 ms short of the end, so its
  // values still come from sampling and not from the completion.
  const std::vector<Sample> samples{
      {0, 0, 10, 1, 1, 1, 0},
      {100, 25, 5, 0.75, 1.5, 0.875, 22.5},
      {200, 50, 0, 0.5, 2, 0.75, 45},
      {300, 75, -5, 0.25, 2.5, 0.625, 67.5},
      {399, 99.75, -9.95, 0.0025, 2.995, 0.50125, 89.775},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE("t=" + std::to_string(s.t));
    sampleAt(s.t);
    // A tolerance is used because fractions such as 0.0025 have no exact binary form.
    EXPECT_NEAR(box.x(), s.x, 1e-9);
    EXPECT_NEAR(box.y(), s.y, 1e-9);
    EXPECT_NEAR(box.alpha(), s.alpha, 1e-9);
    EXPECT_NEAR(box.xScale(), s.xScale, 1e-9);
    EXPECT_NEAR(box.yScale(), s.yScale, 1e-9);
    EXPECT_NEAR(box.rotation(), s.rotation, 1e-9);
  }
}

TEST_F(TransitionsTest, SamplingIsAPureFunctionOfTimeNotOfHowOftenItIsSampled) {
  Transitions rarely(clock);
  Rect other(5, 5);
  transitions.to(box, Tween{.x = 200.0}, 1000);
  rarely.to(other, Tween{.x = 200.0}, 1000);
  // One object is sampled 500 times and the other once, both at half of 1000 ms, so both must
  // stand at 100. Adding up a step per sample would leave the second one behind.
  for (int t = 1; t <= 500; ++t) sampleAt(t);
  rarely.sample();
  EXPECT_DOUBLE_EQ(box.x(), 100.0);
  EXPECT_DOUBLE_EQ(other.x(), 100.0);
}

TEST_F(TransitionsTest, StartValuesAreTakenWhenTheTransitionStarts) {
  box.setX(40);
  // Moves the clock off zero first, so elapsed time must count from the start of the transition:
  // 50 of 200 ms takes x from 40 to 30.
  sampleAt(1000);
  transitions.to(box, Tween{.x = 0.0}, 200);
  sampleAt(1050);
  EXPECT_DOUBLE_EQ(box.x(), 30.0);
}

TEST_F(TransitionsTest, PropertiesNotNamedAreLeftAlone) {
  box.setPosition(3, 7);
  box.setAlpha(0.4);
  transitions.to(box, Tween{.x = 103.0}, 100);
  sampleAt(20);
  box.setY(50);  // someone else moves y meanwhile
  sampleAt(60);
  EXPECT_DOUBLE_EQ(box.x(), 63.0);
  EXPECT_DOUBLE_EQ(box.y(), 50.0);
  EXPECT_DOUBLE_EQ(box.alpha(), 0.4);
  EXPECT_DOUBLE_EQ(box.rotation(), 0.0);
}

TEST_F(TransitionsTest, CompletionSetsTheFinalValuesThenCallsBackOnceAtTheExactTime) {
  std::vector<double> seen;
  // The callback records what it sees from inside, which proves that the end values are written
  // before it runs and that the clock then reads the due time.
  TransitionHandle h = transitions.to(box, Tween{.x = 100.0, .alpha = 0.0}, 400, [&] {
    ++completions;
    seen = {box.x(), box.alpha(), clock.nowMs()};
  });
  // One clock unit before the end the transition must still be alive.
  clock.advanceTo(ms(400) - 1);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(transitions.alive(h));
  // No frame sampled in between: the completion alone sets the end values.
  clock.advanceTo(ms(400));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(seen, (std::vector<double>{100.0, 0.0, 400.0}));
  EXPECT_FALSE(transitions.alive(h));
  sampleAt(2000);
  EXPECT_EQ(completions, 1);
  EXPECT_DOUBLE_EQ(box.x(), 100.0);
}

TEST_F(TransitionsTest, ZeroDurationCompletesAtTheSameInstant) {
  sampleAt(10);
  transitions.to(box, Tween{.y = 33.0}, 0, [&] { ++completions; });
  EXPECT_EQ(completions, 0);  // never synchronously inside to()
  // The clock already stands at 10, so advancing to the same instant must still run events due
  // now.
  clock.advanceTo(ms(10));
  EXPECT_EQ(completions, 1);
  EXPECT_DOUBLE_EQ(box.y(), 33.0);
}

TEST_F(TransitionsTest, ACompletionMayStartTheNextTransition) {
  // The second transition starts at 100, when the first completes, although the clock is on its
  // way to 150. Half of its 100 ms has then passed, so x is 5; a start at 150 would leave it at
  // 10.
  transitions.to(box, Tween{.x = 10.0}, 100, [&] {
    ++completions;
    transitions.to(box, Tween{.x = 0.0}, 100, [&] { ++completions; });
  });
  sampleAt(150);
  EXPECT_DOUBLE_EQ(box.x(), 5.0);
  sampleAt(200);
  EXPECT_EQ(completions, 2);
  EXPECT_DOUBLE_EQ(box.x(), 0.0);
}

TEST_F(TransitionsTest, CancelLeavesValuesWhereTheyAreAndNeverCallsBack) {
  TransitionHandle h = transitions.to(box, Tween{.x = 100.0, .rotation = 180.0}, 400, [&] { ++completions; });
  sampleAt(200);
  transitions.cancel(h);
  EXPECT_FALSE(transitions.alive(h));
  sampleAt(1000);
  EXPECT_EQ(completions, 0);
  EXPECT_DOUBLE_EQ(box.x(), 50.0);
  EXPECT_DOUBLE_EQ(box.rotation(), 90.0);
  EXPECT_EQ(clock.liveEvents(), 0u);
}

TEST_F(TransitionsTest, CancelOfAFinishedHandleDoesNotTouchANewerTransition) {
  TransitionHandle first = transitions.to(box, Tween{.x = 10.0}, 10);
  sampleAt(10);
  TransitionHandle second = transitions.to(box, Tween{.x = 20.0}, 10, [&] { ++completions; });
  // The first handle is stale by now. Cancelling it, even twice, or cancelling an empty handle
  // must not hit the transition that followed on the same object.
  transitions.cancel(first);
  transitions.cancel(first);
  transitions.cancel(TransitionHandle{});
  EXPECT_TRUE(transitions.alive(second));
  sampleAt(20);
  EXPECT_EQ(completions, 1);
  EXPECT_DOUBLE_EQ(box.x(), 20.0);
}

TEST_F(TransitionsTest, CancelAllStopsOnlyThatObjectsTransitions) {
  Rect other(5, 5);
  transitions.to(box, Tween{.x = 100.0}, 100, [&] { ++completions; });
  transitions.to(box, Tween{.alpha = 0.0}, 100, [&] { ++completions; });
  // Adding 10 here and 1 above tells the callbacks apart: a total of exactly 10 means that only
  // the other object's ran.
  transitions.to(other, Tween{.x = 100.0}, 100, [&] { completions += 10; });
  sampleAt(50);
  transitions.cancelAll(box);
  sampleAt(100);
  EXPECT_EQ(completions, 10);
  EXPECT_DOUBLE_EQ(box.x(), 50.0);
  EXPECT_DOUBLE_EQ(box.alpha(), 0.5);
  EXPECT_DOUBLE_EQ(other.x(), 100.0);
}

TEST_F(TransitionsTest, ATransitionWhoseObjectIsDestroyedNeverCallsBack) {
  auto doomed = std::make_unique<Rect>(10, 10);
  transitions.to(*doomed, Tween{.x = 100.0}, 400, [&] { ++completions; });
  sampleAt(100);
  // No cancel is called: the end of the object alone must end its transition, whose completion was
  // due at 400.
  doomed.reset();
  // Sampling and completing must not reach the dead object (ASan watches this).
  sampleAt(200);
  EXPECT_EQ(transitions.liveCount(), 0u);
  clock.advanceTo(ms(1000));
  EXPECT_EQ(completions, 0);
}

TEST_F(TransitionsTest, ObjectDestroyedWithItsGroupBeforeAnySampleNeverCallsBack) {
  auto group = std::make_unique<Group>();
  // The group owns the child, so resetting the group destroys both targets.
  Rect& child = group->insert(std::make_unique<Rect>(4, 4));
  transitions.to(child, Tween{.alpha = 0.0}, 100, [&] { ++completions; });
  transitions.to(*group, Tween{.y = 10.0}, 100, [&] { ++completions; });
  group.reset();
  // Without a sample in between, the completion path itself has to cope with the dead objects.
  clock.advanceTo(ms(100));
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(transitions.liveCount(), 0u);
}

TEST_F(TransitionsTest, CompletionCallbackMayDestroyTheObjectAndOthersTransitions) {
  auto a = std::make_unique<Rect>(1, 1);
  auto b = std::make_unique<Rect>(1, 1);
  // Both transitions are due at 100. The first callback destroys its own object, so nothing may
  // touch that object after the callback returns, and it destroys b before b's completion has run.
  // A total of 11 would mean that b's callback ran as well.
  transitions.to(*a, Tween{.x = 5.0}, 100, [&] {
    ++completions;
    a.reset();
    b.reset();
  });
  transitions.to(*b, Tween{.x = 5.0}, 100, [&] { completions += 10; });
  clock.advanceTo(ms(100));
  transitions.sample();
  EXPECT_EQ(completions, 1);
}

TEST(TransitionsLifetime, DestroyingTransitionsCancelsTheirClockEvents) {
  Clock clock;
  Rect box(1, 1);
  int completions = 0;
  {
    // The inner scope ends Transitions while its event at 10 is still pending and the clock lives
    // on; an event left behind would fire into a destroyed object.
    Transitions transitions(clock);
    transitions.to(box, Tween{.x = 1.0}, 10, [&] { ++completions; });
  }
  EXPECT_EQ(clock.liveEvents(), 0u);
  clock.advanceTo(ms(100));
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace zorbel::engine
