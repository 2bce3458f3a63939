// The touch monkey, short: a handful of seeds through every scene with the invariants
// checked after every step; the checker's own ability to see a fault; replay of runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "engine/display/rect.hpp"
#include "monkey.hpp"
#include "play/effects.hpp"
#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Drives the whole program with seeded touches, then tests the tools behind that: replay of
// recordings, the invariant checker and the script shrinker. A run gives a report whose failure,
// final state and script paths the tests inspect. Its scripts are fed back through the replay
// functions, and in one test through the built program, and have to end in the same state. The
// fixture tests send text commands to a Harness, let the checker take its baseline at a quiet
// menu, plant a fault and expect one named invariant to fail. The baseline has to come before the
// planted fault, or the fault would count as something the menu owns.
std::filesystem::path failingRunsDir() { return std::filesystem::temp_directory_path() / "zorbel-monkey"; }

// ---- runs and recordings ----

TEST(Monkey, SeedsKeepEveryInvariant) {
  long touches = 0;
  std::set<std::string> operations;
  int finished = 0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    MonkeyConfig cfg;
    cfg.seed = seed;
    cfg.touches = 4500;
    cfg.runs = 3;
    cfg.recordDir = failingRunsDir();
    const MonkeyReport r = Monkey(cfg).run();
    std::cout << r.summary() << "\n";
    EXPECT_FALSE(r.failure) << r.summary();
    touches += r.touches;
    operations.insert(r.operations.begin(), r.operations.end());
    finished += r.gamesFinished;
    // Every scene was driven: the menu and the play screen, with the menu's counts learnt.
    EXPECT_GT(r.sceneSteps.count("menu") ? r.sceneSteps.at("menu") : 0, 0) << r.summary();
    // The report is const, so a scene is looked up with at(), which throws for a missing key. The
    // count() guard turns a scene that was never entered into 0, which fails here as an ordinary
    // expectation with the summary attached.
    EXPECT_GT(r.sceneSteps.count("level") ? r.sceneSteps.at("level") : 0, 0) << r.summary();
    EXPECT_GT(r.quietChecks, 0) << r.summary();
  }
  // Five seeds at 4500 touches each make 22500, so the total falls short if runs end before using
  // up their touches.
  EXPECT_GE(touches, 22500);
  EXPECT_EQ(operations.size(), 4u);
  EXPECT_GT(finished, 0);
}

// The same seed drives the same run, so a printed seed is enough to find it again.
TEST(Monkey, ASeedIsARun) {
  MonkeyConfig cfg;
  cfg.seed = 77;
  cfg.touches = 800;
  const MonkeyReport a = Monkey(cfg).run();
  // A second Monkey is built from the same config, so nothing held by the first object can carry
  // over into the second run.
  const MonkeyReport b = Monkey(cfg).run();
  ASSERT_FALSE(a.failure) << a.summary();
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.virtualSeconds, b.virtualSeconds);
  for (const char* key : {"t", "scene", "game", "widgets", "boxes", "menu", "alerts"})
    EXPECT_EQ(a.finalState[key], b.finalState[key]) << key;
}

// Gives the last non-empty line as JSON, so a trailing blank line does no harm. A file that is
// missing or empty gives a null value, and a last line that is not JSON throws.
json lastLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.empty() ? json() : json::parse(last);
}

// A seed's recordings, played back in-process and by the program itself, one run after
// another on one data folder, end in the state the seed ended in.
TEST(Monkey, ARecordedSeedPlaysBackToTheSameState) {
  TempDir dir;
  MonkeyConfig cfg;
  cfg.seed = 4;
  cfg.touches = 800;
  cfg.runs = 2;
  cfg.recordDir = dir.path();
  // This run is expected to pass, yet its scripts are needed below for the replay, so they have to
  // be kept.
  cfg.keepPassingRecording = true;
  const MonkeyReport r = Monkey(cfg).run();
  ASSERT_FALSE(r.failure) << r.summary();
  ASSERT_EQ(r.scripts.size(), 2u);

  const ReplayResult replayed = replayScripts(r.scripts);
  ASSERT_FALSE(replayed.failure) << replayed.failure->text() << " at line " << replayed.line;
  ASSERT_TRUE(replayed.last.is_object());
  for (const char* key : {"t", "scene", "game", "widgets", "boxes", "menu", "alerts"})
    EXPECT_EQ(replayed.last[key], r.finalState[key]) << key;

  // Both launches share this folder, so the second starts from what the first saved. A folder for
  // each launch would lose that state and the final comparison with it.
  const auto data = dir.path() / "d";
  for (std::size_t i = 0; i < r.scripts.size(); ++i) {
    const auto out = dir.path() / ("out" + std::to_string(i) + ".txt");
    // The variables before the program name are set by the shell for this one command and select
    // SDL's dummy video and audio drivers. Standard output goes to the file read afterwards, while
    // error output is dropped so it cannot mix with the JSON lines.
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + ZORBEL_BINARY +
                            " --headless --script " + r.scripts[i].string() + " --data " + data.string() + " > " +
                            out.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Only the last launch is compared, because the report's final state is the one after its last
  // run. With two scripts that is out1.txt.
  const json played = lastLine(dir.path() / ("out" + std::to_string(r.scripts.size() - 1) + ".txt"));
  for (const char* key : {"t", "scene", "game", "widgets", "boxes", "menu", "alerts"})
    EXPECT_EQ(played[key], r.finalState[key]) << key;
}

// A fault planted in the program is found, said with its seed and step, and the run's
// recording brings it back.
TEST(Monkey, AFaultItFindsComesBackFromTheRecording) {
  TempDir dir;
  // As if the play screen started timers that nothing owns.
  auto leak = [](Harness& h) {
    if (h.app().engine().scenes.current() == "level") h.app().engine().timers.after(600000, [] {});
  };
  MonkeyConfig cfg;
  cfg.seed = 3;
  cfg.touches = 4000;
  cfg.recordDir = dir.path();
  cfg.quiet = true;
  cfg.afterStep = leak;
  const MonkeyReport r = Monkey(cfg).run();
  ASSERT_TRUE(r.failure) << r.summary();
  EXPECT_EQ(r.failure->invariant, "left scene") << r.summary();
  EXPECT_GT(r.failingStep, 0);
  // Fewer touches than the 4000 allowed shows that the run stopped at the failure instead of
  // playing on.
  EXPECT_LT(r.touches, cfg.touches);
  // The space after the number keeps a longer seed such as 30 from matching.
  EXPECT_NE(r.summary().find("seed 3 "), std::string::npos);
  EXPECT_NE(r.summary().find("at step " + std::to_string(r.failingStep)), std::string::npos);
  ASSERT_EQ(r.scripts.size(), 1u);
  EXPECT_NE(r.replayCommand().find(r.scripts[0].string()), std::string::npos);

  std::vector<std::string> options;
  const auto lines = readScript(r.scripts[0], options);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "state");
  const ReplayResult again = replayLines(options, lines, {}, leak);
  ASSERT_TRUE(again.failure);
  EXPECT_EQ(again.failure->invariant, "left scene") << again.failure->text();
  // Without the planted fault the same touches keep every invariant.
  EXPECT_FALSE(replayLines(options, lines).failure);
}

// Every kept case keeps every invariant: recordings the monkey shrank from a failing run, and
// scripts that take the game to where a fault of that kind showed. A case of several runs is
// NAME.run1.txt, NAME.run2.txt ..., played in that order on one data folder.
TEST(Monkey, FoundCasesStayFixed) {
  const auto dir = std::filesystem::path(__FILE__).parent_path() / "monkey_cases";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir << " is missing";
  std::map<std::string, std::vector<std::filesystem::path>> cases;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string stem = entry.path().stem().string();
    const auto dot = stem.find(".run");
    cases[dot == std::string::npos ? stem : stem.substr(0, dot)].push_back(entry.path());
  }
  ASSERT_FALSE(cases.empty()) << "no case in " << dir;
  for (auto& [name, scripts] : cases) {
    std::sort(scripts.begin(), scripts.end());
    const ReplayResult r = replayScripts(scripts);
    EXPECT_FALSE(r.failure) << name << " line " << r.line << ": " << r.failure->text();
    // A case that never reaches its final `state` played nothing it meant to.
    if (!r.failure) {
      EXPECT_TRUE(r.last.is_object()) << name << " ended without a state";
    }
  }
}

// ---- the checker sees faults ----

class CheckerFixture : public ::testing::Test {
 protected:
  Harness h{{"--ads", "off"}};
  // Declared after the harness it refers to, so it is built after it and destroyed before it.
  InvariantChecker checker{h};

  // Sends one command, tells the checker if it was a touch, and then requires every invariant to
  // hold. The touch has to be reported before the check. An answer without "ok" counts as refused.
  // Tests use this for steps that must pass and call the harness directly for the step after which
  // a fault is expected.
  void run(const std::string& line, bool touch = false) {
    const json answer = h.run(line);
    ASSERT_TRUE(answer.value("ok", false)) << line << " -> " << answer.dump();
    if (touch) checker.touched();
    const auto f = checker.check();
    ASSERT_FALSE(f) << "after " << line << ": " << f->text();
  }
  // Launch to a quiet menu, which the checker takes as what the menu owns.
  void quietMenu() {
    // The state is read afresh after each dismissed alert, so the loop ends only when none is
    // left. The wait that follows gives the menu time to settle before the baseline is demanded.
    run("wait 4400");
    while (!h.state()["alerts"].empty()) run("alert 1", true);
    run("wait 1200");
    ASSERT_TRUE(checker.baselineTaken());
  }
  void toLevel() {
    for (const char* line : {"tap Play", "tap Add", "tap Level1"}) {
      run(line, true);
      run("wait 500");
    }
    ASSERT_EQ(h.state()["scene"], "level");
    run("wait 1000");
  }
};

TEST_F(CheckerFixture, ATimerLeftBehindByThePlayScreenIsSeenAtTheQuietMenu) {
  quietMenu();
  toLevel();
  // As if the play screen had started a timer outside its scope.
  h.app().engine().timers.after(600000, [] {});
  run("tap Go_menu", true);
  // Sent through the harness, since the fixture's own run() would fail the test on the very fault
  // wanted here. The tap before it still passes its check: the timer is reported only once the
  // menu has been quiet for a while.
  h.run("wait 1100");
  const auto f = checker.check();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invariant, "left scene") << f->text();
}

TEST_F(CheckerFixture, ATimerLeftBehindByAnEarlierPlayScreenIsSeenWhileWaitingForBegin) {
  quietMenu();
  toLevel();
  run("tap beginGame", true);
  run("wait 400");
  // A repeating timer this time, with a period longer than the waits that follow. The scene is
  // reloaded rather than left, so the fault has to show on a new play screen still waiting to
  // begin.
  h.app().engine().timers.every(5000, [] {});
  run("tap Reload", true);
  h.run("wait 1100");
  ASSERT_EQ(h.state()["game"]["phase"], "Waiting");
  const auto f = checker.check();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invariant, "left scene") << f->text();
}

TEST_F(CheckerFixture, ATransitionLeftRunningIsSeenAtTheQuietMenu) {
  quietMenu();
  toLevel();
  auto& stage = h.app().engine().stage;
  // The tween is given a length far beyond the wait below, so it is still running when the menu is
  // checked.
  h.app().engine().transitions.to(stage.root(), engine::Tween{.alpha = 1.0}, 600000);
  run("tap Home", true);
  h.run("wait 1100");
  const auto f = checker.check();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invariant, "left scene") << f->text();
}

TEST_F(CheckerFixture, TwoMarkedSpacesAreSeen) {
  quietMenu();
  toLevel();
  const engine::Group* g = h.app().engine().scenes.currentGroup();
  int painted = 0;
  eachNode(*g, [&painted](engine::DisplayObject& n) {
    if (auto* r = dynamic_cast<engine::Rect*>(&n); r != nullptr && r->name().rfind("space", 0) == 0 && painted < 2) {
      r->setGradient(play::kMarkedFillTop, play::kMarkedFillBottom);
      ++painted;
    }
  });
  ASSERT_EQ(painted, 2);
  const auto f = checker.check();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invariant, "marked spaces") << f->text();
}

TEST_F(CheckerFixture, ANegativeScoreOnScreenIsSeen) {
  quietMenu();
  toLevel();
  // Only the caption is altered, so the check has to read the score from the text on screen.
  h.app().startup().gui().setCaption("Score", "IQ = -3");
  const auto f = checker.check();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invariant, "score") << f->text();
}

// One row of the table below: a value to store under a key of a box. Its type matters as much as
// its size, as 1.0 is a number and true is a boolean.
struct BadValue {
  const char* box;
  const char* key;
  engine::Value value;
};

TEST(MonkeyChecker, BoxValuesOutsideTheirKeysAndTypesAreSeen) {
  const BadValue cases[] = {
      {"settings", "timer", 5500.0},  {"settings", "timer", 16000.0}, {"settings", "volume", 0.375},
      {"settings", "volume", 1.5},    {"settings", "OnOff", 1.0},     {"settings", "colour", 1.0},
      {"settings", "untimed", 1.0},   {"settings", "motion", 0.0},    {"settings", "largeText", 2.0},
      {"scores", "addLevel3", -1.0},  {"scores", "subLevel2", 2.5},   {"scores", "addLevel16", 0.0},
      {"scores", "minus_Best", true}, {"myRate", "time", 4.0},        {"myRate", "count", 1.0},
      {"others", "x", 1.0},
  };
  for (const auto& c : cases) {
    Harness h({"--ads", "off", "--gamenet", "silent"});
    InvariantChecker checker(h);
    h.run("wait 4400");
    ASSERT_FALSE(checker.check()) << c.box << "/" << c.key;
    engine::Box box = h.app().startup().store().openBox(c.box);
    box.store(c.key, c.value);
    box.save();
    const auto f = checker.check();
    ASSERT_TRUE(f) << c.box << "/" << c.key;
    EXPECT_EQ(f->invariant, "boxes") << f->text();
    // `state` shows only the game's three boxes, so a stray box is seen on disk alone.
    if (std::string(c.box) != "others") {
      EXPECT_EQ(checker.checkState(h.state())->invariant, "boxes") << c.box << "/" << c.key;
    }
  }
}

TEST(MonkeyChecker, ValuesTheGameStoresAreAccepted) {
  Harness h({"--ads", "off", "--gamenet", "silent"});
  InvariantChecker checker(h);
  h.run("wait 4400");
  engine::Box settings = h.app().startup().store().openBox("settings");
  settings.store("volume", 37.0 / 100);
  settings.store("timer", 15.0 * 1000);
  settings.store("OnOff", false);
  settings.store("untimed", true);
  settings.store("motion", false);
  settings.store("largeText", true);
  settings.save();
  engine::Box rate = h.app().startup().store().openBox("myRate");
  rate.store("time", 5.0);
  rate.save();
  EXPECT_FALSE(checker.check());
  EXPECT_FALSE(checker.checkState(h.state()));
}

// ---- shrinking ----

TEST(MonkeyShrink, KeepsOnlyTheLinesTheFailureNeeds) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back("touch began " + std::to_string(i) + " 1");
  lines.push_back("state");
  // Copies of two touch lines far apart. Each line carries its own index, so neither text occurs
  // twice.
  const std::string a = lines[37], b = lines[151];
  int tries = 0;
  const auto small = shrinkScript(
      lines,
      [&](const std::vector<std::string>& v) {
        // Stands in for a replay: a candidate still "fails" while it holds both needed lines. The
        // closing "state" line has to survive in each candidate tried.
        ++tries;
        EXPECT_EQ(v.back(), "state");
        return std::find(v.begin(), v.end(), a) != v.end() && std::find(v.begin(), v.end(), b) != v.end();
      },
      60);
  EXPECT_EQ(small, (std::vector<std::string>{a, b, "state"}));
  // Dropping touch lines singly would take about one try for each of the 200, so staying below
  // that calls for removing several at once.
  EXPECT_LT(tries, 200);
}

TEST(MonkeyShrink, AdjacentWaitsBecomeOne) {
  // The first two waits add up to 17.000. The touch keeps the later wait apart, and that one,
  // though merged with nothing, is still rewritten with three decimals.
  EXPECT_EQ(mergeWaits({"wait 16.667", "wait 0.333", "touch began 1 2", "wait 5", "state"}),
            (std::vector<std::string>{"wait 17.000", "touch began 1 2", "wait 5.000", "state"}));
}

}  // namespace
}  // namespace zorbel::testing
