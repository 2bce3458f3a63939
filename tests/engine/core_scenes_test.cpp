// Tests of the scene manager: builds, clean hooks and scene effects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/display/rect.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine {
namespace {

// Drives a SceneManager by hand and checks what happens, and in which order, when scenes change.
// add() registers a factory for a TestModule, go() requests a scene and lets the manager act on
// it, and advanceMs() moves a running effect along. The modules write their builds, cleans and
// destruction into a shared Journal, which tests compare with an expected list, next to the group
// names that shown() reads from the view. Time passes when the clock is advanced, and a request is
// carried out when processPending() runs.
constexpr TimeUs ms(double v) { return msToUs(v); }

// ---- fixture ----

// What every test module does, shared with the test that made it.
struct Journal {
  std::vector<std::string> events;
  std::map<std::string, int> constructed;
  // Number of newScene() calls running right now. maxDepth keeps its highest value, so 1 means
  // that no build ever started inside another.
  int depth = 0;
  int maxDepth = 0;
};

class TestModule : public SceneModule {
 public:
  using Build = std::function<void(Group& group, Scope& scope, int build)>;
  TestModule(std::string name, Journal& j, bool groupClean, Build extra)
      : name_(std::move(name)), j_(j), groupClean_(groupClean), extra_(std::move(extra)) {
    // Counted per name, so a test can tell one module building twice from two modules building
    // once.
    ++j_.constructed[name_];
  }
  ~TestModule() override { j_.events.push_back(name_ + " module destroyed"); }

  std::unique_ptr<Group> newScene(Scope& scope) override {
    // Raised before extra_ runs and lowered after it, so a build started from inside extra_ would
    // push maxDepth to 2.
    ++j_.depth;
    j_.maxDepth = std::max(j_.maxDepth, j_.depth);
    const int n = ++builds_;
    j_.events.push_back(name_ + " new " + std::to_string(n));
    auto g = std::make_unique<Group>();
    g->setName(name_ + "#" + std::to_string(n));
    g->insert(std::make_unique<Rect>(320, 480));
    if (groupClean_) {
      // The unique_ptr is moved out on return, but the Group stays at the same address. The hook
      // is stored in that very group and can therefore reach it through the raw pointer.
      Group* raw = g.get();
      // The hook also captures this, so the module has to be alive whenever its group is cleaned.
      // Without this hook the manager falls back to the module's own clean(), which CleanHook
      // checks.
      g->clean = [this, raw, n] {
        j_.events.push_back(name_ + " group clean " + std::to_string(n));
        raw->removeAll();
      };
    }
    // Runs when the group already has its rect and hook, so a test can tween child 0 or ask for
    // another scene from inside the build.
    if (extra_) extra_(*g, scope, n);
    --j_.depth;
    return g;
  }
  void clean() override { j_.events.push_back(name_ + " module clean"); }

 private:
  std::string name_;
  Journal& j_;
  bool groupClean_;
  Build extra_;
  int builds_ = 0;
};

class ScenesTest : public ::testing::Test {
 protected:
  ScenesTest() {
    // With an empty sink, messages are still kept in history(), where the unknown scene test looks
    // for them.
    log.setSink({});
    // The fixture takes ownership of the root group, while the manager keeps working on it through
    // view().
    view = scenes.takeView();
  }
  void add(const std::string& name, bool groupClean = true, TestModule::Build extra = {}) {
    // Everything is captured by value because the factory runs later, at the first request for the
    // scene, when the arguments of add() are gone.
    scenes.registerScene(name, [this, name, groupClean, extra] {
      return std::make_unique<TestModule>(name, journal, groupClean, extra);
    });
  }
  void go(const std::string& name, SceneEffect e = SceneEffect::None) {
    scenes.gotoScene(name, e);
    scenes.processPending();
  }
  // Takes a point in time, not a step: advanceMs(500) followed by advanceMs(5000) ends at 5000.
  // Sampling comes after the clock has moved, so that the tweened values match the new time.
  void advanceMs(double t) {
    clock.advanceTo(ms(t));
    transitions.sample();
  }
  // Lists the names in child order. During an effect both screens are in the view, the leaving one
  // first.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& c : scenes.view().children()) out.push_back(c->name());
    return out;
  }

  // Declared first and so destroyed last: the modules hold a reference to it and write to it from
  // their destructors.
  Journal journal;
  Log log;
  Clock clock;
  Timers timers{clock};
  Transitions transitions{clock};
  FrameListeners frames;
  SceneManager scenes{transitions, log};
  std::unique_ptr<Group> view;
};

using Strings = std::vector<std::string>;

// ---- requests and builds ----

TEST_F(ScenesTest, ARequestIsBuiltAtTheNextSafePointNotInsideTheCaller) {
  add("menu");
  scenes.gotoScene("menu");
  EXPECT_EQ(scenes.current(), "");
  EXPECT_EQ(journal.constructed["menu"], 0);
  scenes.processPending();
  EXPECT_EQ(scenes.current(), "menu");
  EXPECT_EQ(shown(), (Strings{"menu#1"}));
  EXPECT_EQ(scenes.currentGroup(), &scenes.view().child(0));
  EXPECT_EQ(view.get(), &scenes.view());
}

TEST_F(ScenesTest, AnUnknownSceneIsReportedAndNothingChanges) {
  add("menu");
  go("menu");
  go("nowhere");
  EXPECT_EQ(scenes.current(), "menu");
  ASSERT_FALSE(log.history().empty());
  // The request itself is dropped; the message names the scene that was asked for.
  EXPECT_NE(log.history().back().find("nowhere"), std::string::npos);
}

TEST_F(ScenesTest, TheModuleIsCreatedOnceAndNewSceneRunsOnEveryRequest) {
  add("menu");
  add("level");
  EXPECT_EQ(scenes.module("menu"), nullptr);
  go("menu");
  SceneModule* menu = scenes.module("menu");
  ASSERT_NE(menu, nullptr);
  go("level");
  go("menu");
  go("level");
  EXPECT_EQ(journal.constructed["menu"], 1);
  EXPECT_EQ(journal.constructed["level"], 1);
  EXPECT_EQ(scenes.module("menu"), menu);
  EXPECT_EQ(shown(), (Strings{"level#2"}));
  // In each change the new group is built before the leaving one is cleaned, hence "level new 1"
  // ahead of "menu group clean 1". The list has no clean for level#2, which is still showing.
  EXPECT_EQ(journal.events, (Strings{"menu new 1", "level new 1", "menu group clean 1", "menu new 2",
                                     "level group clean 1", "level new 2", "menu group clean 2"}));
}

TEST_F(ScenesTest, ARequestForTheShowingSceneBuildsAFreshGroupAndRemovesTheOld) {
  add("level");
  go("level");
  Group* first = scenes.currentGroup();
  // A weak token shows whether the group was destroyed without touching the group itself.
  std::weak_ptr<void> firstLife = first->lifeToken();
  go("level");
  // The new pointer is not compared with first: a freed address may be handed out again, so the
  // comparison would prove nothing. The expired token and the name "level#2" carry the proof.
  EXPECT_NE(scenes.currentGroup(), nullptr);
  EXPECT_TRUE(firstLife.expired());
  EXPECT_EQ(shown(), (Strings{"level#2"}));
  EXPECT_EQ(journal.constructed["level"], 1);
  EXPECT_EQ(journal.events, (Strings{"level new 1", "level new 2", "level group clean 1"}));
}

// ---- clean hooks and scopes ----

struct CleanCase {
  const char* name;
  bool groupClean;
  Strings expected;
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class CleanHook : public ScenesTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanHook, RunsTheGroupCleanOrElseTheModuleCleanAndRemovesTheGroup) {
  add("old", GetParam().groupClean);
  add("next");
  go("old");
  std::weak_ptr<void> oldLife = scenes.currentGroup()->lifeToken();
  // Drops "old new 1", so the expected lists start with the build of the next scene.
  journal.events.clear();
  go("next");
  EXPECT_EQ(journal.events, GetParam().expected);
  // Holds for both cases. The module clean here only writes to the journal, so it is the manager
  // that gets rid of the group.
  EXPECT_TRUE(oldLife.expired());
  EXPECT_EQ(shown(), (Strings{"next#1"}));
}

INSTANTIATE_TEST_SUITE_P(Hooks, CleanHook,
                         ::testing::Values(CleanCase{"groupClean", true, {"next new 1", "old group clean 1"}},
                                           CleanCase{"moduleClean", false, {"next new 1", "old module clean"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenesTest, TheLeavingScenesScopeEndsAtTheChange) {
  int fired = 0, frameRuns = 0;
  // One build starts one timer, one tween and one frame listener under the scene's scope, so the
  // live counts below show how many builds still own work.
  add("level", true, [&](Group& g, Scope& scope, int) {
    timers.after(1000, [&] { ++fired; }, &scope);
    transitions.to(g.child(0), Tween{.alpha = 0.0}, 1000, [&] { ++fired; }, &scope);
    frames.add([&](double) { ++frameRuns; }, &scope);
  });
  add("menu");
  go("level");
  go("level");  // a fresh build owns new ones; the old ones end now
  // Two builds have run, yet one of each is left: the first build's work ended with the second
  // request.
  EXPECT_EQ(timers.liveCount(), 1u);
  EXPECT_EQ(transitions.liveCount(), 1u);
  EXPECT_EQ(frames.liveCount(), 1u);
  // Half of the 1000 ms, so neither callback is due yet. Had they survived the change, the later
  // advance to 5000 would run both.
  advanceMs(500);
  go("menu", SceneEffect::Fade);
  // Even while the fade still shows the old picture.
  EXPECT_TRUE(scenes.transitioning());
  EXPECT_EQ(timers.liveCount(), 0u);
  frames.run(16);
  advanceMs(5000);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(frameRuns, 0);
}

TEST_F(ScenesTest, TheFirstRequestIsShownAtOnceEvenWithAnEffect) {
  add("loadmenu", false);
  // There is no leaving scene to move against, so the effect is skipped and the group stands at
  // full alpha right away.
  go("loadmenu", SceneEffect::Fade);
  EXPECT_FALSE(scenes.transitioning());
  EXPECT_EQ(scenes.currentGroup()->alpha(), 1.0);
  EXPECT_EQ(shown(), (Strings{"loadmenu#1"}));
}

// ---- effects ----

struct EffectCase {
  // The in values belong to the arriving group and the out values to the leaving one.
  SceneEffect effect;
  // At half the effect time.
  double inX, inY, inAlpha, inXScale;
  bool inVisible;
  double outX, outY, outAlpha, outXScale;
};
void PrintTo(const EffectCase& c, std::ostream* os) { *os << sceneEffectName(c.effect); }

class Effects : public ScenesTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(Effects, MoveBothScreensThenFinishAfterTheEffectTime) {
  const EffectCase& c = GetParam();
  add("a");
  add("b");
  go("a");
  Group* out = scenes.currentGroup();
  // Needed because out is a raw pointer that dangles once the leaving group is destroyed, which
  // for a flip happens before the effect is over.
  std::weak_ptr<void> outLife = out->lifeToken();
  go("b", c.effect);
  Group* in = scenes.currentGroup();
  EXPECT_EQ(scenes.current(), "b");
  EXPECT_TRUE(scenes.transitioning());
  EXPECT_EQ(shown(), (Strings{"a#1", "b#1"}));

  const double half = SceneManager::kEffectMs / 2;
  advanceMs(half - 1);  // just before the middle: a flip still shows the old screen
  // A flip works in two steps: the old screen folds to no width, then the new one unfolds. Just
  // before the middle the new group must still be hidden.
  if (c.effect == SceneEffect::Flip) {
    EXPECT_FALSE(in->visible());
    EXPECT_GT(out->xScale(), 0.0);
  }
  advanceMs(half);
  // The leaving group is read only while it exists. By the middle a flip has already cleaned it,
  // as the journal check below expects.
  if (!outLife.expired()) {
    EXPECT_NEAR(out->x(), c.outX, 1e-9);
    EXPECT_NEAR(out->y(), c.outY, 1e-9);
    EXPECT_NEAR(out->alpha(), c.outAlpha, 1e-9);
    EXPECT_NEAR(out->xScale(), c.outXScale, 1e-9);
  }
  EXPECT_NEAR(in->x(), c.inX, 1e-9);
  EXPECT_NEAR(in->y(), c.inY, 1e-9);
  EXPECT_NEAR(in->alpha(), c.inAlpha, 1e-9);
  EXPECT_NEAR(in->xScale(), c.inXScale, 1e-9);
  EXPECT_EQ(in->visible(), c.inVisible);
  EXPECT_EQ(journal.events, (c.effect == SceneEffect::Flip ? Strings{"a new 1", "b new 1", "a group clean 1"}
                                                           : Strings{"a new 1", "b new 1"}));

  // One millisecond early, the effect must still be running. For a flip this is seen in the new
  // screen, which has not reached full width.
  advanceMs(SceneManager::kEffectMs - 1);
  if (c.effect == SceneEffect::Flip) {
    EXPECT_LT(in->xScale(), 1.0);
  } else {
    EXPECT_TRUE(scenes.transitioning());
  }
  advanceMs(SceneManager::kEffectMs);
  EXPECT_FALSE(scenes.transitioning());
  EXPECT_TRUE(outLife.expired());
  EXPECT_EQ(shown(), (Strings{"b#1"}));
  EXPECT_EQ(journal.events, (Strings{"a new 1", "b new 1", "a group clean 1"}));
  // The final values are compared more strictly than the halfway ones, since a leftover offset or
  // scale would stay with the scene for as long as it shows.
  EXPECT_DOUBLE_EQ(in->x(), 0);
  EXPECT_DOUBLE_EQ(in->y(), 0);
  EXPECT_DOUBLE_EQ(in->alpha(), 1);
  EXPECT_DOUBLE_EQ(in->xScale(), 1);
  EXPECT_DOUBLE_EQ(in->yScale(), 1);
  EXPECT_TRUE(in->visible());
  EXPECT_EQ(transitions.liveCount(), 0u);
}

// For the slides, in and out lie one screen apart at the middle: 160 and -160 are 320 apart, the
// width of the test rect, and -240 and 240 are 480 apart, its height.
INSTANTIATE_TEST_SUITE_P(
    All, Effects,
    ::testing::Values(EffectCase{SceneEffect::Fade, 0, 0, 0.5, 1, true, 0, 0, 0.5, 1},
                      EffectCase{SceneEffect::FromRight, 160, 0, 1, 1, true, -160, 0, 1, 1},
                      EffectCase{SceneEffect::FromLeft, -160, 0, 1, 1, true, 160, 0, 1, 1},
                      EffectCase{SceneEffect::FromTop, 0, -240, 1, 1, true, 0, 240, 1, 1},
                      // The old screen has folded away by the middle; the new one starts to unfold.
                      EffectCase{SceneEffect::Flip, 160, 0, 1, 0, true, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(sceneEffectName(info.param.effect)); });

TEST_F(ScenesTest, ANewRequestDuringAnEffectEndsThatEffectAtOnce) {
  add("a");
  add("b");
  add("c");
  go("a");
  go("b", SceneEffect::FromRight);
  std::weak_ptr<void> bLife = scenes.currentGroup()->lifeToken();
  advanceMs(100);
  go("c");
  EXPECT_FALSE(scenes.transitioning());
  EXPECT_EQ(shown(), (Strings{"c#1"}));
  // Cutting the effect short finishes the first change, so a is cleaned before c is built. The
  // second change has no effect, so b is cleaned right after that build.
  EXPECT_EQ(journal.events,
            (Strings{"a new 1", "b new 1", "a group clean 1", "c new 1", "b group clean 1"}));
  EXPECT_TRUE(bLife.expired());
  // Time enough for b's slide to have finished. A tween left over from it would show in the live
  // count.
  advanceMs(1000);
  EXPECT_EQ(transitions.liveCount(), 0u);
  EXPECT_DOUBLE_EQ(scenes.currentGroup()->x(), 0);
}

TEST_F(ScenesTest, ANewRequestDuringAnEffectWithAnEffectStartsFromAResetScreen) {
  add("a");
  add("b");
  add("c");
  go("a");
  go("b", SceneEffect::FromRight);
  Group* b = scenes.currentGroup();
  advanceMs(100);
  go("c", SceneEffect::Fade);
  EXPECT_EQ(shown(), (Strings{"b#1", "c#1"}));
  EXPECT_DOUBLE_EQ(b->x(), 0);  // b's own slide was cut short
  // The fade began at 100, so its end is counted from there and not from the start of the slide.
  advanceMs(100 + SceneManager::kEffectMs);
  EXPECT_EQ(shown(), (Strings{"c#1"}));
  EXPECT_DOUBLE_EQ(scenes.currentGroup()->alpha(), 1);
}

// ---- requests from inside ----

TEST_F(ScenesTest, ARequestInsideNewSceneRunsAfterItReturnsWithoutRecursion) {
  add("a");
  // The request is only noted during the build. The same processPending() call takes it up once
  // newScene() has returned, so one go() builds both scenes.
  add("bounce", true, [&](Group&, Scope&, int) { scenes.gotoScene("a"); });
  go("bounce");
  EXPECT_EQ(scenes.current(), "a");
  EXPECT_EQ(journal.maxDepth, 1);
  EXPECT_EQ(shown(), (Strings{"a#1"}));
  EXPECT_EQ(journal.events, (Strings{"bounce new 1", "a new 1", "bounce group clean 1"}));
}

TEST_F(ScenesTest, ARequestInsideACleanHookIsBuiltAfterTheChangeCompletes) {
  add("a");
  add("b");
  add("c");
  go("a");
  // Replaces the hook the module installed, which is why "a group clean 1" is missing from the
  // expected list.
  scenes.currentGroup()->clean = [&] {
    journal.events.push_back("a clean asks for c");
    scenes.gotoScene("c");
  };
  go("b");
  EXPECT_EQ(scenes.current(), "c");
  EXPECT_EQ(shown(), (Strings{"c#1"}));
  EXPECT_EQ(journal.maxDepth, 1);
  // The change to b is finished first. The request for c is then handled in the same go(), and b
  // leaves at once without ever staying on screen.
  EXPECT_EQ(journal.events,
            (Strings{"a new 1", "b new 1", "a clean asks for c", "c new 1", "b group clean 1"}));
}

TEST_F(ScenesTest, ARequestFromATimerOfTheLeavingSceneIsSafe) {
  // The showing scene asks for itself from its own timer, which the change ends.
  add("level", true, [&](Group&, Scope& scope, int n) {
    // Only the first build sets the timer; otherwise level#2 would ask for a third build 100 ms
    // later.
    if (n == 1) timers.after(100, [&] { scenes.gotoScene("level", SceneEffect::Flip); }, &scope);
  });
  go("level");
  // Handles requests after a clock event has run, so the timer's callback has returned before the
  // change ends the scope that owns the timer.
  clock.setAfterEvent([&] { scenes.processPending(); });
  advanceMs(100);
  EXPECT_TRUE(scenes.transitioning());
  advanceMs(100 + SceneManager::kEffectMs);
  EXPECT_FALSE(scenes.transitioning());
  EXPECT_EQ(shown(), (Strings{"level#2"}));
}

TEST_F(ScenesTest, OnChangeIsToldEveryNewScene) {
  Strings changes;
  scenes.setOnChange([&](const std::string& n) { changes.push_back(n); });
  add("a");
  add("b");
  go("a");
  go("b", SceneEffect::Fade);
  go("b");
  // The last request repeats the showing scene and is reported as well. The effect makes no
  // difference: one report per request here.
  EXPECT_EQ(changes, (Strings{"a", "b", "b"}));
}

// ---- names and lifetime ----

TEST(SceneEffectNames, RoundTrip) {
  for (SceneEffect e : {SceneEffect::None, SceneEffect::Fade, SceneEffect::FromRight, SceneEffect::FromTop,
                        SceneEffect::FromLeft, SceneEffect::Flip}) {
    // Names and values must map both ways; a new effect has to be added to this list by hand to be
    // covered.
    auto back = sceneEffectFromName(sceneEffectName(e));
    ASSERT_TRUE(back.has_value()) << sceneEffectName(e);
    EXPECT_EQ(*back, e);
  }
  EXPECT_FALSE(sceneEffectFromName("slide").has_value());
  EXPECT_FALSE(sceneEffectFromName("").has_value());
}

TEST(SceneManagerLifetime, DestroyedMidEffectWithScheduledWorkIsSafe) {
  Log log;
  log.setSink({});
  Clock clock;
  Timers timers(clock);
  Transitions transitions(clock);
  // Kept outside the inner block because the modules write to it while the manager is being
  // destroyed.
  Journal journal;
  int fired = 0;
  {
    SceneManager scenes(transitions, log);
    scenes.registerScene("a", [&] {
      return std::make_unique<TestModule>("a", journal, true, [&](Group&, Scope& scope, int) {
        timers.after(50, [&] { ++fired; }, &scope);
      });
    });
    scenes.registerScene("b", [&] { return std::make_unique<TestModule>("b", journal, false, TestModule::Build{}); });
    scenes.gotoScene("a");
    scenes.processPending();
    // This change ends a's scope at time 0, so its 50 ms timer is gone before the clock reaches
    // 100.
    scenes.gotoScene("b", SceneEffect::Flip);
    scenes.processPending();
    clock.advanceTo(ms(100));
    transitions.sample();
    ASSERT_TRUE(scenes.transitioning());
  }
  // The clock and the transitions outlive the manager here. Running them on shows that nothing of
  // the half-done flip calls back into it.
  clock.advanceTo(ms(5000));
  transitions.sample();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(timers.liveCount(), 0u);
}

}  // namespace
}  // namespace zorbel::engine
