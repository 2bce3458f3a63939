// Tests of timers, frame listeners and scopes.
#include <limits>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/display/rect.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/scope.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine {
namespace {

// Checks timers, frame listeners and scopes on a clock moved by hand, so that firings can be
// compared with exact instants. Callbacks append to a list while the clock is advanced, and the
// list is then compared with the expected order or times. Timers keep their events on the clock,
// so its count of live events shows whether a finished or cancelled timer left one behind. A scope
// passed when something is started ends it along with the scope. A seeded test also plays
// thousands of timers against a simple model.
constexpr TimeUs ms(double v) { return msToUs(v); }

// ---- timers ----

class TimersTest : public ::testing::Test {
 protected:
  // Takes a point in time, not a step: advanceMs(30) followed by advanceMs(569) leaves the clock
  // at 569.
  void advanceMs(double t) { clock.advanceTo(ms(t)); }
  // A callback that notes the instant it ran at, in milliseconds.
  std::function<void()> note() {
    // During a firing the clock stands at the timer's due time, not at the target of the advance,
    // so a 100 ms timer notes 100 even under advanceMs(1000).
    return [this] { fired.push_back(clock.nowMs()); };
  }

  // Declared before the timers because they take their events off the clock when they are
  // destroyed.
  Clock clock;
  Timers timers{clock};
  std::vector<double> fired;
};

TEST_F(TimersTest, OneShotFiresOnceAtItsExactTime) {
  TimerHandle h = timers.after(100, note());
  EXPECT_TRUE(timers.alive(h));
  // One microsecond short of the due time, the smallest step the clock knows.
  clock.advanceTo(ms(100) - 1);
  EXPECT_TRUE(fired.empty());
  advanceMs(100);
  EXPECT_EQ(fired, (std::vector<double>{100}));
  advanceMs(1000);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(timers.alive(h));
  EXPECT_EQ(timers.liveCount(), 0u);
  EXPECT_EQ(clock.liveEvents(), 0u);
}

TEST_F(TimersTest, OneShotDelayCountsFromWhenItWasStarted) {
  advanceMs(250);
  timers.after(40, note());
  advanceMs(1000);
  EXPECT_EQ(fired, (std::vector<double>{290}));
}

TEST_F(TimersTest, RepeatingTimerKeepsItsPeriodWithoutDrift) {
  // A third of a second becomes 333,333 microseconds, so the third firing falls at 999,999, just
  // inside the second, and the thirtieth at 9,999,990, just inside ten.
  TimerHandle h = timers.every(1000.0 / 3.0, note());
  advanceMs(1000);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(ms(fired[2]), 3 * ms(1000.0 / 3.0));
  EXPECT_TRUE(timers.alive(h));
  advanceMs(10'000);
  EXPECT_EQ(fired.size(), 30u);
}

TEST_F(TimersTest, RepeatingTimerWithIterationsStopsAfterTheLast) {
  TimerHandle h = timers.every(100, note(), 3);
  advanceMs(1000);
  EXPECT_EQ(fired, (std::vector<double>{100, 200, 300}));
  EXPECT_FALSE(timers.alive(h));
  EXPECT_EQ(clock.liveEvents(), 0u);
}

// Paused at 30, the timer has 70 ms left. Resumed at 500 it fires at 570, and the time spent
// paused does not count.
TEST_F(TimersTest, PauseKeepsTheRemainingTimeUntilResume) {
  TimerHandle once = timers.after(100, note());
  advanceMs(30);
  timers.pause(once);
  EXPECT_TRUE(timers.paused(once));
  advanceMs(500);
  EXPECT_TRUE(fired.empty());
  timers.resume(once);
  EXPECT_FALSE(timers.paused(once));
  advanceMs(569);
  EXPECT_TRUE(fired.empty());
  advanceMs(570);
  EXPECT_EQ(fired, (std::vector<double>{570}));
}

// Paused at 250 with the next firing due at 300, it has 50 ms left. Resumed at 1000 it fires at
// 1050 and then every 100 ms from there.
TEST_F(TimersTest, PausedRepeatingTimerResumesWithWhatWasLeftThenItsPeriod) {
  TimerHandle h = timers.every(100, note());
  advanceMs(250);
  timers.pause(h);
  advanceMs(1000);
  timers.resume(h);
  advanceMs(1200);
  EXPECT_EQ(fired, (std::vector<double>{100, 200, 1050, 1150}));
}

// The first pause leaves 70 ms, and resuming at 100 gives 170. Had the pause at 60 counted again,
// the timer would have come early.
TEST_F(TimersTest, PauseAndResumeTwiceActOnce) {
  TimerHandle h = timers.after(100, note());
  advanceMs(30);
  timers.pause(h);
  advanceMs(60);
  timers.pause(h);  // must not take the remaining time again
  advanceMs(100);
  timers.resume(h);
  timers.resume(h);  // must not arm a second firing
  advanceMs(1000);
  EXPECT_EQ(fired, (std::vector<double>{170}));
}

// Inside its own firing the timer has no wait left to keep, so the pause stores none and the
// resume at 1000 + 630 = 1630 is itself the next firing time.
TEST_F(TimersTest, RepeatingTimerPausedInsideItsOwnFiringFiresAtTheResumeInstant) {
  TimerHandle h;
  int count = 0;
  h = timers.every(100, [&] {
    fired.push_back(clock.nowMs());
    if (++count == 1) timers.pause(h);
  });
  advanceMs(1000);
  EXPECT_EQ(fired, (std::vector<double>{100}));
  EXPECT_TRUE(timers.paused(h));
  // Resumed from elsewhere (here another timer), it fires at once, then keeps its period.
  timers.after(630, [&] { timers.resume(h); });
  advanceMs(1630);
  EXPECT_EQ(fired, (std::vector<double>{100, 1630}));
  advanceMs(1830);
  EXPECT_EQ(fired, (std::vector<double>{100, 1630, 1730, 1830}));
}

TEST_F(TimersTest, ResumeAfterPauseInsideFiringWithoutAdvancingFiresOnTheNextAdvance) {
  TimerHandle h;
  h = timers.every(100, [&] {
    fired.push_back(clock.nowMs());
    if (fired.size() == 2) timers.pause(h);
  });
  advanceMs(450);
  EXPECT_EQ(fired, (std::vector<double>{100, 200}));
  // Resumed from outside a firing, the timer becomes due at the present time, 450. It does not run
  // within resume() but in the next advance, even one that goes no further.
  timers.resume(h);
  advanceMs(450);
  EXPECT_EQ(fired, (std::vector<double>{100, 200, 450}));
}

TEST_F(TimersTest, PauseThenResumeInsideItsOwnFiringKeepsTheRhythm) {
  TimerHandle h;
  h = timers.every(100, [&] {
    fired.push_back(clock.nowMs());
    // Unlike a resume that comes later, this pair must not make the timer due at once: it would
    // then fire again and again at 100. One live event at the end shows that no second firing was
    // armed.
    timers.pause(h);
    timers.resume(h);
  });
  advanceMs(300);
  EXPECT_EQ(fired, (std::vector<double>{100, 200, 300}));
  EXPECT_EQ(clock.liveEvents(), 1u);
}

TEST_F(TimersTest, CancelOfAFinishedOrCancelledHandleDoesNothing) {
  TimerHandle old = timers.after(10, note());
  advanceMs(10);
  ASSERT_EQ(fired.size(), 1u);
  TimerHandle cancelled = timers.after(10, note());
  timers.cancel(cancelled);
  // A newer timer, likely in a reused slot: stale handles must not reach it.
  TimerHandle fresh = timers.after(50, note());
  timers.cancel(old);
  timers.cancel(cancelled);
  timers.pause(old);
  timers.pause(cancelled);
  timers.resume(old);
  timers.cancel(TimerHandle{});
  EXPECT_TRUE(timers.alive(fresh));
  EXPECT_FALSE(timers.paused(fresh));
  advanceMs(100);
  EXPECT_EQ(fired, (std::vector<double>{10, 60}));
}

TEST_F(TimersTest, ManyGenerationsOfStaleHandlesNeverCancelTheLiveTimer) {
  std::vector<TimerHandle> stale;
  // One timer at a time, each finished before the next starts, which gives a single slot the
  // chance to be reused twenty times.
  for (int i = 0; i < 20; ++i) {
    stale.push_back(timers.after(1, [] {}));
    advanceMs(clock.nowMs() + 1);
  }
  // Twenty waiting together need separate slots. Cancelling them frees all of these, so the live
  // timer may land in a slot that several of the forty stale handles once named.
  for (int i = 0; i < 20; ++i) stale.push_back(timers.after(1000, [] {}));
  for (std::size_t i = 20; i < stale.size(); ++i) timers.cancel(stale[i]);
  TimerHandle live = timers.after(5, note());
  for (auto h : stale) timers.cancel(h);
  EXPECT_TRUE(timers.alive(live));
  advanceMs(clock.nowMs() + 5);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimersTest, RepeatingTimerCancellingItselfFiresOnce) {
  TimerHandle h;
  h = timers.every(100, [&] {
    fired.push_back(clock.nowMs());
    // The timer is still firing when it is cancelled, so it must not be armed again once the
    // callback returns.
    timers.cancel(h);
  });
  advanceMs(1000);
  EXPECT_EQ(fired, (std::vector<double>{100}));
  EXPECT_FALSE(timers.alive(h));
  EXPECT_EQ(clock.liveEvents(), 0u);
}

TEST_F(TimersTest, OneShotCancellingItselfInsideItsCallbackIsHarmless) {
  TimerHandle h;
  h = timers.after(10, [&] {
    fired.push_back(clock.nowMs());
    timers.cancel(h);
    // A one-shot is finished by its firing, so the pause and resume must not bring it back for a
    // second one.
    timers.pause(h);
    timers.resume(h);
  });
  advanceMs(100);
  EXPECT_EQ(fired, (std::vector<double>{10}));
  EXPECT_EQ(timers.liveCount(), 0u);
}

TEST_F(TimersTest, CallbackCancelsAnotherTimerDueAtTheSameInstant) {
  // Filled in only after the first timer has been started, hence the capture by reference. Both
  // are due at 100, and the cancel must still count although the same advance has already reached
  // the victim's time.
  TimerHandle victim;
  std::vector<std::string> ran;
  timers.after(100, [&] {
    ran.push_back("first");
    timers.cancel(victim);
  });
  victim = timers.every(100, [&] { ran.push_back("victim"); });
  advanceMs(1000);
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST_F(TimersTest, CallbackReplacesAnotherTimerWithANewOne) {
  TimerHandle move;
  move = timers.every(100, [&] { fired.push_back(clock.nowMs()); });
  timers.after(250, [&] {
    timers.cancel(move);
    // Started at 250, the replacement fires at 350 and 450. The added 0.5 marks its entries, so a
    // late firing of the old timer would show as a whole number.
    move = timers.every(100, [&] { fired.push_back(clock.nowMs() + 0.5); });
  });
  advanceMs(500);
  EXPECT_EQ(fired, (std::vector<double>{100, 200, 350.5, 450.5}));
}

TEST_F(TimersTest, TimersStartedInsideACallbackWithNoDelayRunAtTheSameInstant) {
  timers.after(20, [&] {
    fired.push_back(clock.nowMs());
    // A delay of 0 is due at the current instant, 20, and the advance in progress must pick it up
    // before it ends.
    timers.after(0, note());
  });
  advanceMs(20);
  EXPECT_EQ(fired, (std::vector<double>{20, 20}));
}

TEST_F(TimersTest, ManyTimersCreatedInsideACallbackDoNotDisturbTheFiringOne) {
  TimerHandle h;
  int count = 0;
  h = timers.every(10, [&] {
    ++count;
    // Makes the timers' storage grow while one of its own callbacks is running; anything still
    // pointing into the old storage would be lost.
    for (int i = 0; i < 100; ++i) timers.after(1000, [] {});
    if (count == 2) timers.pause(h);
  });
  advanceMs(100);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(timers.paused(h));
  // Paused in its second firing with no wait left, the timer is due at once, so advancing to the
  // time already reached gives the third count.
  timers.resume(h);
  advanceMs(100);
  EXPECT_EQ(count, 3);
}

TEST_F(TimersTest, EqualDeadlinesFireInTheOrderScheduledWhateverCameBetween) {
  std::vector<std::string> ran;
  // The name is captured by value because the parameter is gone by the time the timer fires.
  auto named = [&](std::string n) { return [&ran, n] { ran.push_back(n); }; };
  timers.after(30, named("a30"));
  timers.after(10, named("a10"));
  timers.every(30, named("r30"), 1);
  timers.after(20, named("a20"));
  advanceMs(5);
  timers.after(25, named("b30"));  // the same instant, from a later moment
  timers.after(5, named("b10"));
  timers.after(15, [&] {
    ran.push_back("b20");
    timers.after(10, named("c30"));  // started inside a firing: behind every one already waiting
    timers.after(0, named("c20"));
  });
  advanceMs(100);
  // At 10 come a10 and b10 (5 + 5), at 20 a20, b20 (5 + 15) and then c20. At 30 the order is that
  // of starting: a30 and r30 from time 0, b30 from 5 and c30 from 20.
  EXPECT_EQ(ran, (std::vector<std::string>{"a10", "b10", "a20", "b20", "c20", "a30", "r30", "b30", "c30"}));
}

TEST_F(TimersTest, CancelInsideACallbackStopsALaterTimerAndLeavesItsNeighbours) {
  std::vector<std::string> ran;
  TimerHandle victim, selfish;
  timers.after(10, [&] {
    ran.push_back("canceller");
    timers.cancel(victim);
    // Likely the victim's slot again: the new timer keeps its own deadline.
    timers.after(40, [&] { ran.push_back("newcomer"); });
  });
  // Three timers share the instant 50, and the middle one is cancelled at 10. The newcomer is also
  // due at 10 + 40 = 50 but was started last, so it runs behind both neighbours.
  timers.after(50, [&] { ran.push_back("before"); });
  victim = timers.after(50, [&] { ran.push_back("victim"); });
  timers.after(50, [&] { ran.push_back("after"); });
  selfish = timers.every(20, [&] {
    ran.push_back("selfish");
    timers.cancel(selfish);
    timers.cancel(victim);  // already cancelled: nothing
  });
  advanceMs(100);
  EXPECT_EQ(ran, (std::vector<std::string>{"canceller", "selfish", "before", "after", "newcomer"}));
  EXPECT_EQ(timers.liveCount(), 0u);
  EXPECT_EQ(clock.liveEvents(), 0u);
}

// Thousands of timers on few and on many instants, started before and from inside firings,
// some cancelling others, against a plain list kept in (due, order started).
struct MixCase {
  unsigned seed;
  int initial;   // timers started before the clock moves
  int spread;    // the initial delays are drawn from 0..spread ms: few instants or many
  // The chance, in percent, that a firing timer cancels one started no later than itself.
  int cancelPercent;
  int advanceMs;  // the clock moves in steps of about this much
};

class TimersMixTest : public ::testing::TestWithParam<MixCase> {};

// Plays the same made-up run twice, on the real timers and on a plain list searched from the start
// each time, and expects the same ids in the same order. Both number their timers in the order of
// starting, so one early difference shifts what follows.
TEST_P(TimersMixTest, FiringOrderMatchesAPlainListOfDeadlines) {
  const MixCase c = GetParam();
  // Firing timers start about one new timer each on average, so without a limit on the total a run
  // might not die out.
  constexpr int kLimit = 6000;
  // What timer i does when it fires, the same in both runs: start up to two timers (delays
  // from a short list, so many share an instant) and perhaps cancel an earlier timer.
  struct Deed {
    std::vector<double> delays;
    int victim = -1;
  };
  auto deedOf = [&](int i) {
    // Seeded from the case and the timer's number alone, so a timer does the same in both runs
    // whenever it is asked.
    std::mt19937 r(c.seed * 7919u + static_cast<unsigned>(i));
    Deed d;
    const int children = static_cast<int>(r() % 3);
    for (int k = 0; k < children; ++k) d.delays.push_back(std::vector<double>{0, 1, 2, 5, 17, 250}[r() % 6]);
    // Drawn from 0 to i, so it may be the timer itself or one that has already fired; cancelling
    // those must do nothing. The i + 1 also keeps the divisor above zero for timer 0.
    if (static_cast<int>(r() % 100) < c.cancelPercent) d.victim = static_cast<int>(r() % static_cast<unsigned>(i + 1));
    return d;
  };
  std::mt19937 r(c.seed);
  std::vector<double> firstDelays;
  for (int i = 0; i < c.initial; ++i)
    firstDelays.push_back(static_cast<double>(r() % static_cast<unsigned>(c.spread + 1)));

  // The timers.
  Clock clock;
  Timers timers(clock);
  std::vector<TimerHandle> handles;
  std::vector<int> fired;
  // A std::function with a name, because the callback has to call it again to start its children.
  std::function<void(double)> start = [&](double delay) {
    // The number is the handle's place in the vector, just as a list entry's number is its place
    // in the list.
    const int i = static_cast<int>(handles.size());
    handles.push_back(timers.after(delay, [&, i] {
      fired.push_back(i);
      const Deed d = deedOf(i);
      for (double child : d.delays)
        if (handles.size() < kLimit) start(child);
      if (d.victim >= 0) timers.cancel(handles[static_cast<std::size_t>(d.victim)]);
    }));
  };
  for (double d : firstDelays) start(d);

  // The plain list: the earliest (due, order started) of the waiting ones fires next.
  struct Waiting {
    TimeUs due;
    int id;
    bool live;
  };
  std::vector<Waiting> list;
  for (int i = 0; i < c.initial; ++i) list.push_back({ms(firstDelays[static_cast<std::size_t>(i)]), i, true});
  std::vector<int> expected;

  TimeUs now = 0;
  while (true) {
    // Steps of uneven length, so several due instants can fall into one advance or none at all.
    now += ms(1 + static_cast<int>(r() % static_cast<unsigned>(c.advanceMs)));
    clock.advanceTo(now);
    for (;;) {
      Waiting* next = nullptr;
      // The strict comparison keeps the first entry found among equal due times, and entries lie
      // in the order started, so ties go to the earlier timer.
      for (auto& w : list)
        if (w.live && w.due <= now && (next == nullptr || w.due < next->due)) next = &w;
      if (next == nullptr) break;
      next->live = false;
      // Copied out before any child is added: push_back may move the list's storage and leave next
      // pointing nowhere.
      const TimeUs at = next->due;
      const int id = next->id;
      expected.push_back(id);
      const Deed d = deedOf(id);
      // Children count from the due time of their parent, not from the end of the step, as the
      // clock does during a firing. They are added before the cancel, in the same order as in the
      // callback above.
      for (double child : d.delays)
        if (list.size() < kLimit) list.push_back({at + ms(child), static_cast<int>(list.size()), true});
      if (d.victim >= 0) list[static_cast<std::size_t>(d.victim)].live = false;
    }
    if (std::none_of(list.begin(), list.end(), [](const Waiting& w) { return w.live; })) break;
  }
  // Keeps two nearly empty sequences from passing as equal: a case with 300 first timers must see
  // more than 150 firings.
  ASSERT_GT(expected.size(), static_cast<std::size_t>(c.initial) / 2);
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(handles.size(), list.size());
  EXPECT_EQ(timers.liveCount(), 0u);
  EXPECT_EQ(clock.liveEvents(), 0u);
}

// The first case puts 2000 timers on the four instants 0 to 3 ms, about 500 on each, so order
// among equals decides nearly everything there.
INSTANTIATE_TEST_SUITE_P(Timers, TimersMixTest,
                         ::testing::Values(MixCase{1, 2000, 3, 10, 2},        // a few crowded instants
                                           MixCase{2, 1500, 40, 25, 7},       // some dozens
                                           MixCase{3, 1200, 100000, 5, 900},  // nearly every timer its own
                                           MixCase{4, 300, 600, 60, 50}),     // cancels everywhere
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

TEST(TimersLifetime, DestroyingTimersCancelsTheirClockEvents) {
  Clock clock;
  int ran = 0;
  {
    // The clock lives on outside the block. Events left on it would call into destroyed timers at
    // the advance below.
    Timers timers(clock);
    timers.after(10, [&] { ++ran; });
    timers.every(10, [&] { ++ran; });
    EXPECT_EQ(clock.liveEvents(), 2u);
  }
  EXPECT_EQ(clock.liveEvents(), 0u);
  clock.advanceTo(ms(100));
  EXPECT_EQ(ran, 0);
}

// ---- frame listeners ----

TEST(FrameListenersTest, RunInOrderWithTheFrameStep) {
  FrameListeners frames;
  std::vector<std::string> ran;
  // Appended, not "a" + to_string(): GCC 12 at -O3 warns falsely on the inlined insert (-Wrestrict).
  auto tagged = [](const char* tag, double dt) { return std::string(tag).append(std::to_string(static_cast<int>(dt))); };
  frames.add([&](double dt) { ran.push_back(tagged("a", dt)); });
  frames.add([&](double dt) { ran.push_back(tagged("b", dt)); });
  // The step is passed on as given; the listeners neither measure nor need a clock.
  frames.run(16);
  EXPECT_EQ(ran, (std::vector<std::string>{"a16", "b16"}));
}

TEST(FrameListenersTest, RemovingAndAddingDuringAFrameIsSafe) {
  FrameListeners frames;
  std::vector<std::string> ran;
  ListenerHandle self, later;
  self = frames.add([&](double) {
    ran.push_back("self");
    frames.remove(self);
    frames.remove(later);
    // Fifty are enough to make the storage grow while the list is being run. None of them may run
    // in the frame that added them, and the removed later one must not run either.
    for (int i = 0; i < 50; ++i) frames.add([&](double) { ran.push_back("new"); });
  });
  later = frames.add([&](double) { ran.push_back("later"); });
  frames.run(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"self"}));
  EXPECT_EQ(frames.liveCount(), 50u);
  ran.clear();
  frames.run(1);
  EXPECT_EQ(ran.size(), 50u);
  // A handle made up here matches no listener, and removing it leaves the count alone.
  frames.remove(ListenerHandle{12345});
  EXPECT_EQ(frames.liveCount(), 50u);
}

// ---- scopes ----

class ScopeTest : public ::testing::Test {
 protected:
  Clock clock;
  Timers timers{clock};
  Transitions transitions{clock};
  FrameListeners frames;
  Rect box{10, 10};
  std::vector<std::string> ran;
};

TEST_F(ScopeTest, EndingAScopeCancelsItsTimersTransitionsAndListenersOnly) {
  auto scope = std::make_unique<Scope>();
  // The last argument ties the timer to the scope; those started without it below are free and
  // must survive.
  timers.after(100, [&] { ran.push_back("owned timer"); }, scope.get());
  timers.every(50, [&] { ran.push_back("owned repeat"); }, 0, scope.get());
  transitions.to(box, Tween{.x = 100.0}, 100, [&] { ran.push_back("owned tween"); }, scope.get());
  frames.add([&](double) { ran.push_back("owned frame"); }, scope.get());
  timers.after(100, [&] { ran.push_back("free timer"); });
  frames.add([&](double) { ran.push_back("free frame"); });

  clock.advanceTo(ms(25));
  // Advancing the clock does not move the box by itself. Sampling at 25 of 100 ms puts x at 25.
  transitions.sample();
  EXPECT_DOUBLE_EQ(box.x(), 25.0);
  scope.reset();
  EXPECT_EQ(timers.liveCount(), 1u);
  EXPECT_EQ(transitions.liveCount(), 0u);
  EXPECT_EQ(frames.liveCount(), 1u);
  clock.advanceTo(ms(1000));
  frames.run(16);
  EXPECT_EQ(ran, (std::vector<std::string>{"free timer", "free frame"}));
  // A cancelled transition leaves the box where it was last sampled and does not jump to the end
  // value of 100.
  EXPECT_DOUBLE_EQ(box.x(), 25.0);
}

TEST_F(ScopeTest, CancelAllLeavesTheScopeUsableAgain) {
  Scope scope;
  timers.after(10, [&] { ran.push_back("before"); }, &scope);
  scope.cancelAll();
  // The scope also forgets what it cancelled, so new timers start from an empty list.
  EXPECT_EQ(scope.size(), 0u);
  timers.after(10, [&] { ran.push_back("after"); }, &scope);
  clock.advanceTo(ms(10));
  EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST(ScopeLifetime, AScopeThatOutlivesItsTimersTransitionsAndListenersEndsSafely) {
  Clock clock;
  // Declared outside the block, so it still lists a timer, a transition and a listener after their
  // owners are gone.
  Scope scope;
  Rect box(1, 1);
  {
    Timers timers(clock);
    Transitions transitions(clock);
    FrameListeners frames;
    timers.after(10, [] {}, &scope);
    transitions.to(box, Tween{.alpha = 0.0}, 10, {}, &scope);
    frames.add([](double) {}, &scope);
  }
  scope.cancelAll();  // must not reach the destroyed owners
  EXPECT_EQ(clock.liveEvents(), 0u);
}

TEST_F(ScopeTest, ScopeEndingInsideItsOwnTimerStopsTheRest) {
  auto scope = std::make_unique<Scope>();
  timers.after(10, [&] {
    ran.push_back("first");
    // Ends the scope from a callback that the scope itself owns, so the running timer is cancelled
    // under its own feet. The second, due at the same instant, must go with it.
    scope.reset();
  }, scope.get());
  timers.after(10, [&] { ran.push_back("second"); }, scope.get());
  clock.advanceTo(ms(100));
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace zorbel::engine

namespace {

// ---- odd delays ----

// A period of 0 read from a damaged settings file must not freeze the clock.
TEST(TimersGuard, ZeroPeriodRepeatsAtMostOncePerMillisecond) {
  zorbel::engine::Clock clock;
  zorbel::engine::Timers timers(clock);
  int fired = 0;
  // A period of 0 is treated as 1 ms, so the advance to 10 ms gives ten firings and comes to an
  // end.
  timers.every(0, [&fired] { ++fired; });
  clock.advanceTo(zorbel::engine::msToUs(10));
  EXPECT_EQ(fired, 10);
}

TEST(TimersGuard, NotANumberDelayReadsAsNow) {
  EXPECT_EQ(zorbel::engine::msToUs(std::numeric_limits<double>::quiet_NaN()), 0);
  // 1e300 ms is far beyond what a count of microseconds can hold. Only the sign is checked: a huge
  // delay must stay in the future and not wrap round into the past.
  EXPECT_GT(zorbel::engine::msToUs(1e300), 0);
  EXPECT_LT(zorbel::engine::msToUs(-1e300), 0);
}

}  // namespace
