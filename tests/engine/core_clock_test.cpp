// Tests of the virtual clock's event order and of the random source.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/display/rect.hpp"
#include "engine/random.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine {
namespace {

// Drives a virtual clock by hand and checks the order in which its callbacks run, then checks that
// seeded random draws repeat. Tests queue callbacks with a due time and a lane, and nothing runs
// until advanceTo moves time forward. Callbacks append to local vectors or counters captured by
// reference, and the expectations read those afterwards. Timers and transitions are built on the
// same clock, so a single advance drives both. The clock's wall time also serves as a random seed.
constexpr TimeUs ms(double v) { return msToUs(v); }

TEST(ClockOrder, SameInstantRunsTransitionLaneFirstThenSchedulingOrder) {
  Clock clock;
  std::vector<std::string> ran;
  // The label is copied into the returned callback, because the parameter is gone by the time the
  // clock runs it; only the output vector is held by reference.
  auto note = [&](std::string s) { return [&ran, s] { ran.push_back(s); }; };
  clock.schedule(ms(100), Lane::Timer, note("timer1"));
  clock.schedule(ms(100), Lane::Transition, note("tween1"));
  clock.schedule(ms(100), Lane::Timer, note("timer2"));
  clock.schedule(ms(50), Lane::Timer, note("early"));
  clock.schedule(ms(100), Lane::Transition, note("tween2"));
  clock.schedule(ms(150), Lane::Transition, note("late"));
  clock.advanceTo(ms(100));
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "tween1", "tween2", "timer1", "timer2"}));
  clock.advanceTo(ms(200));
  EXPECT_EQ(ran.back(), "late");
}

// The timer is registered first, yet both fall due at 400 ms and the lane decides before
// scheduling order does. Otherwise a timer could read a position just short of the target.
TEST(ClockOrder, TransitionCompletionBeatsTimerScheduledEarlierForTheSameInstant) {
  Clock clock;
  Timers timers(clock);
  Transitions transitions(clock);
  Rect cube(10, 10);
  std::vector<std::string> ran;
  // A value the tween never lands on, so a timer that failed to run can't pass for one that saw
  // 80.
  double xSeenByTimer = -1;
  timers.after(400, [&] {
    ran.push_back("timer");
    xSeenByTimer = cube.x();
  });
  transitions.to(cube, Tween{.x = 80.0}, 400, [&] { ran.push_back("landed"); });
  clock.advanceTo(ms(400));
  EXPECT_EQ(ran, (std::vector<std::string>{"landed", "timer"}));
  // The timer sees the cube where it landed.
  EXPECT_EQ(xSeenByTimer, 80.0);
}

// Running after the queued ones holds within a lane only. While "a" runs, "b" is already waiting;
// "a-tween" overtakes it through the transition lane, whereas "a-child" shares the timer lane and
// was scheduled later.
TEST(ClockOrder, EventScheduledForNowByAnEventRunsInTheSameAdvanceAfterTheQueuedOnes) {
  Clock clock;
  std::vector<std::string> ran;
  clock.schedule(ms(10), Lane::Timer, [&] {
    ran.push_back("a");
    clock.schedule(clock.now(), Lane::Timer, [&] { ran.push_back("a-child"); });
    clock.schedule(clock.now(), Lane::Transition, [&] { ran.push_back("a-tween"); });
  });
  clock.schedule(ms(10), Lane::Timer, [&] { ran.push_back("b"); });
  clock.advanceTo(ms(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a-tween", "b", "a-child"}));
}

TEST(Clock, NowReadsTheEventsDueTimeWhileItRunsAndTheTargetAfter) {
  Clock clock;
  std::vector<TimeUs> seen;
  clock.schedule(ms(30), Lane::Timer, [&] { seen.push_back(clock.now()); });
  clock.schedule(ms(70), Lane::Timer, [&] { seen.push_back(clock.now()); });
  clock.schedule(ms(101), Lane::Timer, [&] { seen.push_back(clock.now()); });
  // The event at 101 ms stays queued, so now() ends on the target of 100 rather than on the last
  // event's 70.
  clock.advanceTo(ms(100));
  EXPECT_EQ(seen, (std::vector<TimeUs>{ms(30), ms(70)}));
  EXPECT_EQ(clock.now(), ms(100));
  EXPECT_EQ(clock.nextDue(), ms(101));
  // A due time in the past is clamped to now, and runs on the next advance.
  clock.schedule(ms(5), Lane::Timer, [&] { seen.push_back(clock.now()); });
  EXPECT_EQ(clock.nextDue(), ms(100));
  // Advancing to the current time still runs what is due, which is how the clamped event gets its
  // turn.
  clock.advanceTo(ms(100));
  EXPECT_EQ(seen.back(), ms(100));
}

// Uses raw microseconds instead of ms() to pin the inclusive limit: 1000 runs at target 1000, 1001
// waits.
TEST(Clock, AnEventDueExactlyAtTheTargetRunsOneMicrosecondLaterDoesNot) {
  Clock clock;
  int a = 0, b = 0;
  clock.schedule(1000, Lane::Timer, [&] { ++a; });
  clock.schedule(1001, Lane::Timer, [&] { ++b; });
  clock.advanceTo(1000);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  clock.advanceTo(1001);
  EXPECT_EQ(b, 1);
}

TEST(Clock, CancelledEventNeverRunsAndAStaleIdNeverCancelsAReusedSlot) {
  Clock clock;
  int first = 0, second = 0, third = 0;
  EventId a = clock.schedule(ms(10), Lane::Timer, [&] { ++first; });
  clock.advanceTo(ms(10));
  ASSERT_EQ(first, 1);
  EXPECT_FALSE(clock.pending(a));
  // The slot of `a` is free again; cancelling the old id must not hit its new tenant.
  EventId b = clock.schedule(ms(20), Lane::Timer, [&] { ++second; });
  clock.cancel(a);
  EXPECT_TRUE(clock.pending(b));

  // Cancelling twice is harmless, and the live count drops at once even if the queue still holds
  // the dead entry. nextDue() answers -1 when nothing is left.
  clock.cancel(b);
  clock.cancel(b);
  EXPECT_FALSE(clock.pending(b));
  EXPECT_EQ(clock.liveEvents(), 0u);
  EXPECT_EQ(clock.nextDue(), -1);  // also lets the cancelled entry surface and free its slot
  EventId c = clock.schedule(ms(30), Lane::Timer, [&] { ++third; });
  // Two stale ids and a default-constructed one are cancelled while "c" is waiting; none of them
  // may match it, even if it occupies a reused slot.
  clock.cancel(b);
  clock.cancel(a);
  clock.cancel(EventId{});
  clock.advanceTo(ms(40));
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 1);
  EXPECT_FALSE(clock.pending(c));
}

TEST(Clock, AnEventMayCancelAnotherDueAtTheSameInstant) {
  Clock clock;
  int ran = 0;
  EventId victim;
  // The victim has no id yet, so it is captured by reference and read when the callback runs. This
  // callback must be scheduled first: in the same lane, the earlier one runs first.
  clock.schedule(ms(5), Lane::Timer, [&] { clock.cancel(victim); });
  victim = clock.schedule(ms(5), Lane::Timer, [&] { ++ran; });
  clock.advanceTo(ms(5));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(clock.liveEvents(), 0u);
}

// A single advance covers both events, yet the hook fires twice: it follows each event, not each
// advance.
TEST(Clock, AfterEventHookRunsOnceAfterEveryEvent) {
  Clock clock;
  std::vector<std::string> ran;
  clock.setAfterEvent([&] { ran.push_back("hook"); });
  clock.schedule(ms(1), Lane::Timer, [&] { ran.push_back("a"); });
  clock.schedule(ms(2), Lane::Transition, [&] { ran.push_back("b"); });
  clock.advanceTo(ms(5));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "hook", "b", "hook"}));
}

// Elapsed time is cut to whole seconds: 999 ms adds 0 and 2500 ms adds 2, while nowMs() keeps the
// half second.
TEST(Clock, WallSecondsAreTheEpochPlusWholeElapsedSeconds) {
  Clock clock(1'700'000'000);
  EXPECT_EQ(clock.wallSeconds(), 1'700'000'000);
  clock.advanceTo(ms(999));
  EXPECT_EQ(clock.wallSeconds(), 1'700'000'000);
  clock.advanceTo(ms(2500));
  EXPECT_EQ(clock.wallSeconds(), 1'700'000'002);
  EXPECT_DOUBLE_EQ(clock.nowMs(), 2500.0);
}

// A 60 Hz frame is 16.6667 ms, or 16666.67 us, which rounds up to 16667. Plain truncation would
// give 16666, and would turn 1.6 us into 1 instead of 2.
TEST(Clock, MillisecondsConvertToTheNearestMicrosecond) {
  EXPECT_EQ(msToUs(1000.0 / 60.0), 16667);
  EXPECT_EQ(msToUs(0.0004), 0);
  EXPECT_EQ(msToUs(0.0014), 1);
  EXPECT_EQ(msToUs(0.0016), 2);
  EXPECT_EQ(msToUs(4000), 4'000'000);
  EXPECT_EQ(msToUs(-1.5), -1500);
}

TEST(RandomTest, UniformIncludesBothEndsAndNothingOutside) {
  Random r;
  r.seed(7);
  std::set<std::int64_t> seen;
  // With a fixed seed the outcome is repeatable, and 2000 draws over four values leave ample room
  // for both ends to appear.
  for (int i = 0; i < 2000; ++i) {
    const auto v = r.uniform(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<std::int64_t>{1, 2, 3, 4}));
  // A range of one value returns that value, and a reversed range falls back to the lower
  // argument, 9.
  EXPECT_EQ(r.uniform(9, 9), 9);
  EXPECT_EQ(r.uniform(9, 2), 9);
  for (int i = 0; i < 100; ++i) {
    const auto v = r.uniform(-3, -1);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, -1);
  }
}

TEST(RandomTest, SameSeedGivesTheSameDrawsAndReseedingRestarts) {
  Clock clock(1'700'000'000);
  clock.advanceTo(ms(4000));
  Random a, b;
  // The epoch plus 4000 ms gives 1'700'000'004, the literal used to seed b.
  a.seed(static_cast<std::uint64_t>(clock.wallSeconds()));
  b.seed(1'700'000'004);
  std::vector<std::int64_t> first, second;
  for (int i = 0; i < 50; ++i) {
    first.push_back(a.uniform(0, 1'000'000));
    second.push_back(b.uniform(0, 1'000'000));
  }
  EXPECT_EQ(first, second);
  // Seeding again must discard the state left by 50 draws, not continue from it.
  a.seed(1'700'000'004);
  std::vector<std::int64_t> again;
  for (int i = 0; i < 50; ++i) again.push_back(a.uniform(0, 1'000'000));
  EXPECT_EQ(again, first);
  // A seed just one higher must already give a different sequence.
  Random c;
  c.seed(1'700'000'005);
  std::vector<std::int64_t> other;
  for (int i = 0; i < 50; ++i) other.push_back(c.uniform(0, 1'000'000));
  EXPECT_NE(other, first);
}

// The upper end is exclusive, so scaling a fraction to an index and rounding down can't normally
// reach the count itself.
TEST(RandomTest, FractionStaysBelowOne) {
  Random r;
  r.seed(3);
  for (int i = 0; i < 1000; ++i) {
    const double f = r.fraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
}

}  // namespace
}  // namespace zorbel::engine
