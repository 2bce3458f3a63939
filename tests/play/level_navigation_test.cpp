// Leaving the play screen: the five controls, the clean-up before each, and leaving mid-game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auto_player.hpp"
#include "node_walk.hpp"
#include "play_world.hpp"

namespace zorbel::testing {
namespace {

// Names that must exist again on a rebuilt play screen. Previous, Next and Next_Level are left out
// because they depend on the level and the saved best, so their absence alone would prove nothing
// here.
const std::vector<std::string> kPlayWidgets{"Bonus", "Bonus_Q", "bonus_Button1", "bonus_Button2", "bonus_Button3",
                                            "bonus_Button4", "WIN2", "High_score", "Current_score", "beginGame",
                                            "leader_button", "Home", "WIN", "LBL", "WIN3", "Score", "Go_menu",
                                            "Reload"};

// How the incoming screen starts its change. Each value stands for something checked before any
// time passes: x at 320 or -320, y at -480, or hidden for Flip.
enum class Effect { FromRight, FromLeft, FromTop, Flip };

struct LeaveCase {
  const char* name;
  const char* control;
  int level;
  // Saved under the subLevel key before the screen is built. Rows that tap Next or Next_Level need
  // more than 1 here, or the control does not exist.
  double best;
  const char* scene;
  int levelAfter;
  Effect effect;
};

class LeaveTable : public ::testing::TestWithParam<LeaveCase> {};

// Looks at three moments: right after the tap, while both screens exist; a second later, when the
// change is over; and on the play screen that follows, which the menu rows have to open again
// themselves.
TEST_P(LeaveTable, CleansUpThenGoesToTheSceneAndLevel) {
  const LeaveCase& c = GetParam();
  PlayWorld w;
  w.setBest("subLevel" + std::to_string(c.level), c.best);
  w.enter(2, c.level);
  // The result is dropped: a read covers what was logged since the one before, so this keeps the
  // lines of the first build out of the later checks.
  w.state();
  // Taken before the tap, because afterwards currentGroup gives the incoming screen.
  engine::Group* old = w.engine.scenes.currentGroup();
  ASSERT_EQ(w.run(std::string("tap ") + c.control)["hit"], c.control);

  EXPECT_EQ(w.selection.levelRange, c.levelAfter);
  EXPECT_EQ(w.engine.scenes.current(), c.scene);
  // The clean-up stopped the particles; a new play screen has started them again.
  EXPECT_EQ(w.particles.updating(), std::string(c.scene) == "level");
  // The old screen, still drawn during the change: no labels, spaces hidden and deaf.
  ASSERT_TRUE(w.engine.scenes.transitioning());
  // The pointer is followed only once this has shown that the old group is still in the view.
  ASSERT_EQ(&w.engine.scenes.view().child(0), old);
  int spaces = 0;
  eachNode(*old, [&spaces](engine::DisplayObject& child) {
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with the prefix.
    EXPECT_NE(child.name().rfind("label", 0), 0u) << child.name();
    if (child.name().rfind("space", 0) == 0) {
      ++spaces;
      EXPECT_FALSE(child.visible()) << child.name();
      EXPECT_FALSE(static_cast<bool>(child.touchHandler())) << child.name();
    }
  });
  // Eight rows of six. Without this count the loop would also pass on a group that holds no spaces
  // at all.
  EXPECT_EQ(spaces, 48);
  // How the new screen comes in.
  const engine::Group* incoming = w.engine.scenes.currentGroup();
  switch (c.effect) {
    case Effect::FromRight: EXPECT_DOUBLE_EQ(incoming->x(), 320); break;
    case Effect::FromLeft: EXPECT_DOUBLE_EQ(incoming->x(), -320); break;
    case Effect::FromTop: EXPECT_DOUBLE_EQ(incoming->y(), -480); break;
    case Effect::Flip: EXPECT_FALSE(incoming->visible()); break;
  }
  w.wait(1000);
  EXPECT_FALSE(w.engine.scenes.transitioning());
  const json s = w.state();
  // Nothing was running, so nothing was cancelled.
  for (const char* line : {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"})
    EXPECT_FALSE(logged(s, line)) << line;

  if (std::string(c.scene) == "menu") {
    EXPECT_EQ(w.menuBuilds, 1);
    EXPECT_TRUE(s["game"].is_null());
    EXPECT_EQ(w.gui.count(), 0u) << s["widgets"].dump();
    // The next play screen makes every window again under the same names.
    w.enter(2, c.level);
  }
  const json again = w.state();
  ASSERT_TRUE(again["game"].is_object());
  // The menu rows came back through enter with the old level; in the others the control itself set
  // the level.
  EXPECT_EQ(again["game"]["level"], std::string(c.scene) == "menu" ? c.level : c.levelAfter);
  EXPECT_EQ(again["game"]["operation"], "Subtract");
  for (const auto& name : kPlayWidgets) EXPECT_TRUE(w.gui.exists(name)) << name;
  EXPECT_TRUE(w.gui.find("WIN2")->visible());
  EXPECT_EQ(again["game"]["cubes"].size(), 0u);
  for (const auto& line : again["log"])
    EXPECT_EQ(line.get<std::string>().find("in use"), std::string::npos) << line;
}

// Level 14 is the last that offers a next one, and 2 is the lowest whole best that does. Previous
// from level 2 ends on level 1, the lowest. Previous comes in from the right, just as Next does.
INSTANTIATE_TEST_SUITE_P(
    Controls, LeaveTable,
    ::testing::Values(LeaveCase{"Next", "Next", 4, 30, "level", 5, Effect::FromRight},
                      LeaveCase{"NextLevel", "Next_Level", 4, 30, "level", 5, Effect::FromRight},
                      LeaveCase{"NextLevelFrom14", "Next_Level", 14, 2, "level", 15, Effect::FromRight},
                      LeaveCase{"Previous", "Previous", 4, 0, "level", 3, Effect::FromRight},
                      LeaveCase{"PreviousTo1", "Previous", 2, 0, "level", 1, Effect::FromRight},
                      LeaveCase{"Reload", "Reload", 4, 0, "level", 4, Effect::Flip},
                      LeaveCase{"Home", "Home", 4, 0, "menu", 4, Effect::FromTop},
                      LeaveCase{"GoMenu", "Go_menu", 4, 0, "menu", 4, Effect::FromLeft}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Leave, ReloadReadsTheBestAgainAndReseeds) {
  PlayWorld w;
  w.enter(1, 5);
  EXPECT_EQ(w.gui.find("High_score")->caption(), "Best IQ = 0");
  // Written after the screen was built, so only a rebuild can bring it into the caption. Being
  // above 1, it also makes Next and Next_Level appear, which the first build did not have.
  w.setBest("addLevel5", 44);
  w.wait(3000);  // a later second of the clock
  w.run("tap Reload");
  w.wait(1000);
  EXPECT_EQ(w.gui.find("High_score")->caption(), "Best IQ = 44");
  EXPECT_TRUE(w.gui.exists("Next"));
  EXPECT_TRUE(w.gui.exists("Next_Level"));
  // Seeded from the clock's whole seconds at the build: the same draws follow.
  engine::Random probe;
  // The three seconds waited before the tap count towards the seed; the second waited after it
  // does not, because the build had already happened.
  probe.seed(static_cast<std::uint64_t>(1700000000 + 3));
  const auto expected = probe.uniform(1, 1000000);
  // Equal values need the same seed and also no draw between the build and this line.
  EXPECT_EQ(w.engine.random.uniform(1, 1000000), expected);
}

// Leaving mid-game: the explicit cancels are said, and nothing of the game runs afterwards.
struct MidGameCase {
  const char* name;
  const char* moment;  // "question", "move" or "bonus"
  const char* control;
  // The log lines that must appear. Of the three lines the test knows, one not listed here must be
  // absent.
  std::vector<std::string> cancelled;
};

class MidGameTable : public ::testing::TestWithParam<MidGameCase> {};

// Brings the game to the wanted moment, leaves by the control, then checks twice: at once for the
// cancel lines, and a minute later for signs that the old game went on.
TEST_P(MidGameTable, NothingFiresAfterLeaving) {
  const MidGameCase& c = GetParam();
  PlayWorld w;
  // Level 2 rather than 1, because the Previous control needs a level below.
  w.enter(1, 2);
  const std::string moment = c.moment;
  if (moment == "bonus") {
    // The player reads and acts through these two functions only, and stops with the bonus
    // question still unanswered.
    AutoPlayer player([&] { return w.state(); }, [&](const std::string& l) { return w.run(l); });
    AutoPlayer::Options o;
    o.stopAtBonus = true;
    const auto g = player.playGame(o);
    ASSERT_FALSE(g.bonusQuestion.empty());
    ASSERT_TRUE(w.gui.find("Bonus")->visible());
  } else {
    // The wait that follows comes to 6000 ms for a question and 9600 ms for a move; the phase
    // check after it confirms that the moment was really reached.
    w.run("tap beginGame");
    // The second turn, so that a move has been made before.
    w.wait(5000 + (moment == "question" ? 1000 : 4600));
    ASSERT_EQ(w.state()["game"]["phase"], moment == "question" ? "Question" : "Moving");
  }
  w.state();
  ASSERT_TRUE(w.run(std::string("tap ") + c.control)["ok"].get<bool>());
  // Read before any time passes, so the cancel lines must come from the tap itself and not from a
  // later step.
  const json s = w.state();
  for (const char* line : {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}) {
    const bool want = std::find(c.cancelled.begin(), c.cancelled.end(), line) != c.cancelled.end();
    EXPECT_EQ(logged(s, line), want) << line;
  }
  w.wait(1000);
  // Checked after the second in which the screens change, since the change itself may use
  // transitions. Both counts must be zero on a fresh play screen as well as in the menu.
  EXPECT_EQ(w.engine.timers.liveCount(), 0u);
  EXPECT_EQ(w.engine.transitions.liveCount(), 0u);
  w.wait(60000);
  const json later = w.state();
  // Covers only what was logged since the read that followed the tap, so earlier turns of the game
  // cannot trip these checks.
  for (const auto& l : later["log"]) {
    const std::string line = l;
    EXPECT_EQ(line.find("initCalc"), std::string::npos) << line;
    EXPECT_EQ(line.find("passToMoveCell"), std::string::npos) << line;
    EXPECT_NE(line, "timer resume");
  }
  // Reload and Previous lead to a new play screen, which must be back at its start: no cubes,
  // score 0 and only the opening window of these three showing. Go_menu leaves no game at all.
  if (std::string(c.control) != "Go_menu") {
    ASSERT_TRUE(later["game"].is_object());
    EXPECT_EQ(later["game"]["cubes"].size(), 0u);
    EXPECT_EQ(later["game"]["score"], 0);
    EXPECT_TRUE(w.gui.find("WIN2")->visible());
    EXPECT_FALSE(w.gui.find("Bonus")->visible());
    EXPECT_FALSE(w.gui.find("WIN")->visible());
  } else {
    EXPECT_TRUE(later["game"].is_null());
  }
}

// Each row expects all three lines because a move has already been made by then. The next test
// covers the first question, where the tween line is missing.
INSTANTIATE_TEST_SUITE_P(
    Moments, MidGameTable,
    ::testing::Values(
        MidGameCase{"QuestionToMenu", "question", "Go_menu", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}},
        MidGameCase{"QuestionReload", "question", "Reload", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}},
        MidGameCase{"MoveToMenu", "move", "Go_menu", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}},
        MidGameCase{"MoveReload", "move", "Reload", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}},
        MidGameCase{"BonusToMenu", "bonus", "Go_menu", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}},
        MidGameCase{"BonusPrevious", "bonus", "Previous", {"theTimer cancled", "move_Cube_Timer cancled", "cellTween1 cancled"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One second into the first question no cube has moved yet, so there is no tween whose cancelling
// could be logged.
TEST(Leave, FirstQuestionLeavesNoMoveToCancel) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  w.wait(1000);
  w.state();
  w.run("tap Go_menu");
  const json s = w.state();
  EXPECT_TRUE(logged(s, "theTimer cancled"));
  EXPECT_TRUE(logged(s, "move_Cube_Timer cancled"));
  EXPECT_FALSE(logged(s, "cellTween1 cancled"));
}

// No control is tapped here, so the clean-up has to come from the scene change alone.
TEST(Leave, ScopeEndsTheGameWhenTheSceneIsReplacedWithoutTheControls) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  w.wait(4700);  // mid-move
  // Another part of the game asks for a scene: the play screen's scope goes with it.
  w.engine.scenes.gotoScene("menu");
  w.engine.scenes.processPending();
  w.wait(1000);
  EXPECT_EQ(w.engine.timers.liveCount(), 0u);
  EXPECT_EQ(w.engine.transitions.liveCount(), 0u);
  // Drops the log of the change, so that the last read covers only the thirty seconds after it.
  w.state();
  w.wait(30000);
  const json later = w.state();
  for (const auto& l : later["log"]) EXPECT_EQ(l.get<std::string>().find("initCalc"), std::string::npos) << l;
}

}  // namespace
}  // namespace zorbel::testing
