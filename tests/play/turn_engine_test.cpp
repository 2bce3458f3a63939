// The turn engine: the rhythm of a turn, marking, scoring, the bonus question and "Fail".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "auto_player.hpp"
#include "play_world.hpp"

namespace zorbel::testing {
namespace {

// ---- helpers ----

AutoPlayer playerFor(PlayWorld& w) {
  // The player keeps a reference to the world, so the world must outlive it. Its state reads go
  // through PlayWorld::state(), which drains the log, adverts, game network and sounds, so what
  // the player has read is gone from a later w.state().
  return AutoPlayer([&w] { return w.state(); }, [&w](const std::string& l) { return w.run(l); });
}

// Compares whole lines: a line that merely contains the text is not counted.
int count(const json& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), json(line)));
}

// Every log line of a game's states, in order.
json allLines(const AutoPlayer::Game& g, const json& last) {
  // A state drains the log, so no line appears in two states and joining them in order gives one
  // unbroken log. `last` must be read after the game's own states.
  json out = json::array();
  for (const auto& s : g.states)
    for (const auto& l : s["log"]) out.push_back(l);
  for (const auto& l : last["log"]) out.push_back(l);
  return out;
}

// Columns and cube rows count from 1. The space below a cube has the same row number when its rows
// are counted from 0, which is why one division gives cubeRow.
struct Target {
  int id = 0;
  int column = 0;
  int cubeRow = 0;  // the row the picked cube stands on
};

// The space below the picked cube, found from the question's answer.
Target targetOf(const json& game) {
  Target t;
  // When no space shows the answer the id becomes 0, and column and cubeRow then mean nothing, so
  // check the id before using them.
  t.id = AutoPlayer::spaceWithValue(game, game["answer"].get<std::int64_t>()).value_or(0);
  // The offset from the level's first id, six spaces to a row. With levelStepper 1, id 15 gives o
  // = 14, so column 14 % 6 + 1 = 3 and cubeRow 14 / 6 = 2.
  const int o = t.id - game["levelStepper"].get<int>();
  t.column = o % 6 + 1;
  t.cubeRow = o / 6;
  return t;
}

// `column` counts from 1 and the array from 0, so column 0 would wrap to a huge index.
double cubeY(const json& game, int column) {
  return game["cubes"][static_cast<std::size_t>(column - 1)]["y"].get<double>();
}

// ---- rhythm ----

class Rhythm : public ::testing::TestWithParam<double> {};

// Steps the clock to both sides of the turn's edges. With T = 5000 the question is open from 0,
// the move starts at 4500, is halfway at 4750 and lands at 5000, which is also the start of the
// next question.
TEST_P(Rhythm, QuestionMoveAndLandingFallOnThePeriod) {
  const double T = GetParam();
  PlayWorld w;
  w.setTimer(T);
  w.enter(1, 3);
  w.wait(123);  // Begin at an odd moment
  // Taps do not advance the clock, so this is the exact moment of Begin and the origin of the
  // times below.
  const double t0 = w.nowMs();
  w.run("tap beginGame");
  std::int64_t score = 0;
  // Four turns, not five: a fifth hit would leave one cube and open the bonus question, so no next
  // turn would be asked at start + T.
  for (int k = 0; k < 4; ++k) {
    const double start = t0 + k * T;
    SCOPED_TRACE("turn " + std::to_string(k));
    w.waitUntil(start);
    json s = w.state();
    ASSERT_TRUE(s["game"]["canMark"].get<bool>());
    EXPECT_TRUE(AutoPlayer::widgetVisible(s, "WIN"));
    EXPECT_TRUE(AutoPlayer::solve(AutoPlayer::caption(s, "LBL")).has_value()) << AutoPlayer::caption(s, "LBL");
    // Checked here for the first turn alone. For later turns the line was logged at the previous
    // landing and already drained by the state read there.
    if (k == 0) {
      EXPECT_TRUE(logged(s, "calling initCalc"));
    }
    const Target t = targetOf(s["game"]);
    // Must stop the test before cubeY, whose index would be out of range for the column that id 0
    // gives.
    ASSERT_NE(t.id, 0);
    const double y0 = cubeY(s["game"], t.column);
    // Row 1 stands at y = 30 and rows are 52.5 apart, so a cube on row 3 stands at 30 + 2 * 52.5 =
    // 135.
    EXPECT_DOUBLE_EQ(y0, 30 + 52.5 * (t.cubeRow - 1));
    // Mark the target at once, so the landing is a hit.
    playerFor(w).tapSpace(t.id);
    EXPECT_EQ(w.state()["game"]["lastSpaceSelected"], t.id);

    // One millisecond before the move: the cube still rests, which pins the edge to exactly T -
    // 500.
    w.waitUntil(start + T - 500 - 1);
    s = w.state();
    EXPECT_DOUBLE_EQ(cubeY(s["game"], t.column), y0);
    EXPECT_EQ(s["game"]["phase"], "Question");

    w.waitUntil(start + T - 500);
    s = w.state();
    EXPECT_FALSE(s["game"]["canMark"].get<bool>());
    EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN"));
    EXPECT_EQ(s["game"]["phase"], "Moving");
    // The row changes when the move starts, while y is still that of the old row. Code reading a
    // moving cube's row gets the row it is heading for.
    EXPECT_EQ(s["game"]["cubes"][static_cast<std::size_t>(t.column - 1)]["row"], t.cubeRow + 1);

    w.waitUntil(start + T - 250);
    s = w.state();
    // The move is linear over 500 ms, so after 250 ms the cube has covered half a row, 26.25.
    EXPECT_DOUBLE_EQ(cubeY(s["game"], t.column), y0 + 52.5 / 2);

    w.waitUntil(start + T - 1);
    s = w.state();
    EXPECT_EQ(s["game"]["score"], score);  // not judged before T
    EXPECT_EQ(s["game"]["phase"], "Moving");
    // Also drains the log, so the "calling initCalc" found at T below must have been written at
    // the landing instant.
    EXPECT_FALSE(logged(s, "calling initCalc"));

    w.waitUntil(start + T);
    s = w.state();
    // A hit is worth the id of the space, which at level 3 is more than 96.
    score += t.id;
    EXPECT_EQ(s["game"]["score"], score);
    EXPECT_DOUBLE_EQ(cubeY(s["game"], t.column), y0 + 52.5);
    EXPECT_FALSE(s["game"]["cubes"][static_cast<std::size_t>(t.column - 1)]["visible"].get<bool>());
    // Six cubes at the start and one removed by each hit: 5 after turn 0, 2 after turn 3.
    EXPECT_EQ(s["game"]["cubesLeft"], 5 - k);
    // The next turn is asked in the same instant, after the landing.
    EXPECT_TRUE(s["game"]["canMark"].get<bool>());
    EXPECT_TRUE(logged(s, "calling initCalc"));
  }
}

// 5000 is also the period the tests below rely on when they store no timer.
INSTANTIATE_TEST_SUITE_P(Periods, Rhythm, ::testing::Values(5000.0, 7000.0, 15000.0));

// Landing and next pick happen at the same clock time, so timestamps cannot tell them apart; their
// order is read from the log lines of that one instant.
TEST(Turns, FirstLandingIsJudgedBeforeTheSecondTurnIsPicked) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  json s = w.state();
  const Target t = targetOf(s["game"]);
  playerFor(w).tapSpace(t.id);
  w.waitUntil(s["t"].get<double>() + 5000 - 1);
  // Throws away everything logged up to 1 ms before the landing, so that the first line left is
  // the landing's own.
  w.state();
  w.waitUntil(s["t"].get<double>() + 5000);
  const json lines = w.state()["log"];
  std::vector<std::string> order;
  for (const auto& l : lines) order.push_back(l);
  const auto landed = std::find(order.begin(), order.end(), " xy = " + std::to_string(t.id));
  const auto resumed = std::find(order.begin(), order.end(), "timer resume");
  const auto picked = std::find(order.begin(), order.end(), "calling initCalc");
  ASSERT_NE(landed, order.end()) << lines.dump();
  ASSERT_NE(picked, order.end()) << lines.dump();
  // Iterators into one vector compare by position. If "timer resume" were absent, `resumed` would
  // be end() and the next check would fail, so it needs no assert of its own.
  EXPECT_LT(landed, resumed);
  EXPECT_LT(resumed, picked);
  EXPECT_EQ(order.front(), std::to_string(t.id));  // onCubeLanded says the target first
}

// ---- scores and the bonus ----

struct PerfectCase {
  const char* name;
  int operation;
  int level;
  // The best score stored before the scene is entered; 0 stands for no earlier best.
  double best;
};

class PerfectGame : public ::testing::TestWithParam<PerfectCase> {};

// Plays five hits up to the open bonus question, inspects that question, answers it by hand, then
// follows the total through the log, the post, the stored best and the captions.
TEST_P(PerfectGame, FiveHitsAndTheBonusScoreSaveAndPost) {
  const PerfectCase& c = GetParam();
  static const char* kPrefix[] = {"addLevel", "subLevel", "multLevel", "divLevel"};
  // Operations count from 1, so operation 3 at level 2 gives "multLevel2", the key the game must
  // save under.
  const std::string key = kPrefix[c.operation - 1] + std::to_string(c.level);
  PlayWorld w;
  // Logging in comes first so that its alert is closed before the scene is tapped and its network
  // events are drained before posts are counted.
  w.logIn();
  w.setBest(key, c.best);
  w.enter(c.operation, c.level);
  auto player = playerFor(w);
  AutoPlayer::Options o;
  // Leaves the bonus question unanswered, so the test can look at its buttons and press one
  // itself.
  o.stopAtBonus = true;
  const auto g = player.playGame(o);
  ASSERT_EQ(g.turns.size(), 5u);
  std::int64_t expected = 0;
  for (const auto& t : g.turns) {
    EXPECT_EQ(t.tapped, t.target) << t.question;
    // Points are the space's id, also where the space shows a composite.
    expected += t.target;
    EXPECT_EQ(t.scoreAfter, expected) << t.question;
    // Multiply and divide spaces show a number larger than their id, so these cases tell points by
    // id from points by answer; for add and subtract the two are equal.
    if (c.operation >= 3) {
      EXPECT_GT(t.answer, t.target);
    } else {
      EXPECT_EQ(t.answer, t.target);
    }
  }

  // The bonus question: from the nine highest ids, one correct button showing the answer.
  json s = w.state();
  ASSERT_TRUE(AutoPlayer::widgetVisible(s, "Bonus"));
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN"));
  EXPECT_EQ(s["game"]["cubesLeft"], 1);
  int visibleCubes = 0;
  for (const auto& cube : s["game"]["cubes"]) visibleCubes += cube["visible"].get<bool>() ? 1 : 0;
  EXPECT_EQ(visibleCubes, 1);
  const auto bonusId = AutoPlayer::spaceWithValue(s["game"], g.bonusAnswer);
  ASSERT_TRUE(bonusId.has_value()) << g.bonusAnswer;
  // Ids end at 48 * level, so at level 3 the bonus lies in 136 to 144, nine ids.
  EXPECT_GE(*bonusId, 48 * c.level - 8);
  EXPECT_LE(*bonusId, 48 * c.level);
  int correct = 0, correctButton = 0;
  for (int i = 1; i <= 4; ++i) {
    const std::string b = "bonus_Button" + std::to_string(i);
    if (w.gui.property(b, "correct").value_or(false)) {
      ++correct;
      correctButton = i;
      EXPECT_EQ(w.gui.find(b)->caption(), std::to_string(g.bonusAnswer));
    } else {
      // A wrong button's offset depends on its place: for an answer of 45 with button 2 correct,
      // the captions are 47, 45, 51 and 53. No wrong button can show the answer.
      EXPECT_EQ(w.gui.find(b)->caption(), std::to_string(g.bonusAnswer + 2 * i));
    }
  }
  // Exactly one match also means correctButton is a real button number for the tap below.
  EXPECT_EQ(correct, 1);
  // No more turns while the bonus question is open.
  w.wait(30000);
  s = w.state();
  EXPECT_FALSE(logged(s, "calling initCalc"));
  EXPECT_EQ(s["game"]["score"], expected);

  w.run("tap bonus_Button" + std::to_string(correctButton));
  // The bonus adds the answer itself, unlike a turn, which adds the id. For multiply and divide
  // the two differ.
  expected += g.bonusAnswer;
  // Lets the windows finish fading before their visibility is read.
  w.wait(400);
  s = w.state();
  EXPECT_EQ(s["game"]["score"], expected);
  const std::string scoreText = std::to_string(expected);
  EXPECT_EQ(count(s["log"], " score " + scoreText + " to leaderboards id = " + std::to_string(c.operation)), 1);
  EXPECT_EQ(count(s["log"], scoreText + "\t" + std::to_string(c.operation)), 1);
  // Covers the posts since the last state read, which was taken before the bonus button was
  // pressed.
  const auto& posts = s["gamenet"]["posts"];
  ASSERT_EQ(posts.size(), 1u) << s["gamenet"].dump();
  EXPECT_NE(posts.dump().find(std::string(game::operationByIndex(c.operation).leaderboardId)),
            std::string::npos);
  // A saved best outside its range counts as missing for the rule as for the display.
  const double saved = c.best <= data::maxBest ? c.best : 0;
  const double best = std::max(saved, static_cast<double>(expected));
  EXPECT_DOUBLE_EQ(s["boxes"]["scores"][key].get<double>(), best);
  EXPECT_DOUBLE_EQ(s["game"]["SavedScore"].get<double>(), best);
  // The cast to an integer matches the caption, which has no decimals; std::to_string of the
  // double would add ".000000".
  EXPECT_EQ(w.gui.find("High_score")->caption(), "Best IQ = " + std::to_string(static_cast<long long>(best)));
  EXPECT_EQ(w.gui.find("Current_score")->caption(), "Current IQ = " + scoreText);
  EXPECT_EQ(w.gui.find("Score")->caption(), "IQ = " + scoreText);
  // Level 15 is the last, so it offers no Next buttons whatever the score.
  const bool next = c.level < 15 && best > 1;
  EXPECT_EQ(w.gui.exists("Next"), next);
  EXPECT_EQ(w.gui.exists("Next_Level"), next);
  if (next) {
    // In their places: Next between Begin and Leader Boards, Next_Level right of Reload.
    const auto b = [&](const char* n) { return w.gui.find(n)->bounds(); };
    EXPECT_GT(b("Next").y, b("beginGame").y);
    EXPECT_LT(b("Next").y, b("leader_button").y);
    EXPECT_GT(b("Next_Level").x, b("Reload").x);
  }
  // After a finished game both WIN2 and WIN3 show, the bar in front; every cube is gone.
  EXPECT_TRUE(AutoPlayer::widgetVisible(s, "WIN2"));
  EXPECT_TRUE(AutoPlayer::widgetVisible(s, "WIN3"));
  auto& layer = w.engine.stage.guiLayer();
  // A higher index in the layer is drawn later, so it lies in front.
  EXPECT_GT(layer.indexOf(w.gui.find("WIN3")->node()), layer.indexOf(w.gui.find("WIN2")->node()));
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "Bonus"));
  // The count is back at its starting value of 6 although no cube is visible, so it must not be
  // read as the number of cubes on screen here.
  EXPECT_EQ(s["game"]["cubesLeft"], 6);
  for (const auto& cube : s["game"]["cubes"]) EXPECT_FALSE(cube["visible"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Games, PerfectGame,
                         ::testing::Values(PerfectCase{"AddLevel1", 1, 1, 0}, PerfectCase{"SubtractLevel15", 2, 15, 0},
                                           PerfectCase{"MultiplyLevel1", 3, 1, 0},
                                           PerfectCase{"DivisionLevel3BestKept", 4, 3, 1e6},
                                           PerfectCase{"AddLevel7BestBeaten", 1, 7, 50},
                                           PerfectCase{"MultiplyLevel2BestOutOfRangeReplaced", 3, 2, 2e9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Turns, AWrongBonusAnswerAddsNothingAndStillEndsTheGame) {
  PlayWorld w;
  w.enter(1, 1);
  auto player = playerFor(w);
  AutoPlayer::Options o;
  o.bonusCorrect = false;
  const auto g = player.playGame(o);
  ASSERT_TRUE(g.finished);
  std::int64_t hits = 0;
  for (const auto& t : g.turns) hits += t.target;
  // The five hits alone: the wrong answer neither adds nor takes away points.
  EXPECT_EQ(g.score, hits);
  const json s = w.state();
  EXPECT_EQ(s["boxes"]["scores"]["addLevel1"], hits);
}

TEST(Turns, MissesCostTheTargetsIdButNeverGoBelowZero) {
  PlayWorld w;
  w.enter(1, 2);
  auto player = playerFor(w);
  AutoPlayer::Options o;
  // Miss, hit, miss, miss, hit, miss, hit...: the first miss starts from 0.
  o.mark = [](int turn) {
    static const AutoPlayer::Mark plan[] = {AutoPlayer::Mark::Miss, AutoPlayer::Mark::Answer,
                                            AutoPlayer::Mark::Miss, AutoPlayer::Mark::Miss};
    // From turn 4 on, even turns hit and odd turns miss, so hits keep coming until the cubes run
    // out or one gets too low.
    return turn < 4 ? plan[turn] : (turn % 2 == 0 ? AutoPlayer::Mark::Answer : AutoPlayer::Mark::Miss);
  };
  const auto g = player.playGame(o);
  // Missed cubes keep sinking and the picks vary, so the game may end either way; the score rule
  // is checked turn by turn in both.
  ASSERT_TRUE(g.finished || g.failed);
  std::int64_t score = 0;
  int clamped = 0;
  for (std::size_t i = 0; i < g.turns.size(); ++i) {
    const auto& t = g.turns[i];
    SCOPED_TRACE(t.question);
    // A tapped id of 0 means no mark was made, which would be counted as a miss below.
    ASSERT_NE(t.tapped, 0);
    if (t.tapped == t.target) {
      score += t.target;
    } else {
      // The mark lies on the top row or next to it: never the target.
      EXPECT_LE(t.tapped, 48 + 2);
      if (score < t.target) ++clamped;
      // The same rule as the game's: with a score of 60 and a target of 70 a miss leaves 0, not
      // -10. `clamped` proves that this case did occur.
      score = std::max<std::int64_t>(0, score - t.target);
    }
    EXPECT_EQ(t.scoreAfter, score);
  }
  EXPECT_GE(clamped, 1);
  EXPECT_EQ(g.turns[0].scoreAfter, 0);
}

// ---- fail and the question window ----

TEST(Turns, NoMarksUntilACubeOnRow8EndsTheGameWithFail) {
  PlayWorld w;
  w.setBest("addLevel4", 20);
  w.logIn();
  w.enter(1, 4);
  auto player = playerFor(w);
  AutoPlayer::Options o;
  o.mark = [](int) { return AutoPlayer::Mark::None; };
  // Well above the 42 possible moves, so the game ends by its own rule and not by the player's
  // limit.
  o.maxTurns = 100;
  const auto g = player.playGame(o);
  ASSERT_TRUE(g.failed);
  EXPECT_FALSE(g.finished);
  // Each unmarked turn moves one cube one row; at most 6 x 7 moves come before the fatal pick.
  EXPECT_GE(g.turns.size(), 7u);
  EXPECT_LE(g.turns.size(), 42u);
  // The fatal pick falls on the period and asks nothing.
  const double T = 5000;
  // N turns are asked at 0, T, up to (N - 1) * T, and the fatal pick comes at N * T: ten turns end
  // after 50000 ms.
  EXPECT_DOUBLE_EQ(g.endT - g.beginT, T * static_cast<double>(g.turns.size()));
  const json last = w.state();
  const json lines = allLines(g, last);
  EXPECT_EQ(count(lines, "END OF ROUND OR KILL CUBE"), 1);
  int cleaned = 0;
  for (const auto& l : lines) cleaned += l.get<std::string>().rfind("loop for calc and clean # = ", 0) == 0 ? 1 : 0;
  // One cleaning line for each of the level's 48 spaces.
  EXPECT_EQ(cleaned, 48);
  for (const auto& l : lines) {
    const std::string line = l;
    // Neither the leaderboard line nor the tab-separated score line may appear: a failed game is
    // not scored.
    EXPECT_EQ(line.rfind(" score ", 0), std::string::npos) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
  const json& s = g.states.back();
  EXPECT_EQ(AutoPlayer::caption(s, "Current_score"), "Fail");
  EXPECT_EQ(AutoPlayer::caption(s, "High_score"), "Best IQ = 20");
  EXPECT_EQ(s["game"]["score"], 0);
  EXPECT_TRUE(AutoPlayer::widgetVisible(s, "WIN2"));
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN3"));
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN"));
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "Bonus"));
  for (const auto& cube : s["game"]["cubes"]) EXPECT_FALSE(cube["visible"].get<bool>());
  bool onRow8 = false;
  for (const auto& cube : s["game"]["cubes"]) onRow8 = onRow8 || cube["row"] == 8;
  // The cubes are hidden but keep their rows, so the one that ended the game can still be found on
  // row 8.
  EXPECT_TRUE(onRow8);
  for (const auto& sp : s["game"]["spaces"]) {
    EXPECT_FALSE(sp["isSelected"].get<bool>());
    EXPECT_FALSE(sp["marked"].get<bool>());
  }
  EXPECT_EQ(last["boxes"]["scores"]["addLevel4"], 20);
  EXPECT_EQ(last["gamenet"]["posts"].size(), 0u);
  // The question window went up once a cube on row 6 was asked about.
  EXPECT_DOUBLE_EQ(w.gui.find("WIN")->bounds().y, 48);

  // The bottom bar stays hidden until "Begin"; nothing runs meanwhile.
  w.wait(20000);
  json idle = w.state();
  EXPECT_FALSE(AutoPlayer::widgetVisible(idle, "WIN3"));
  EXPECT_FALSE(logged(idle, "calling initCalc"));
  w.run("tap beginGame");
  idle = w.state();
  EXPECT_TRUE(AutoPlayer::widgetVisible(idle, "WIN3"));
  EXPECT_EQ(AutoPlayer::caption(idle, "Current_score"), "Current IQ = 0");
  // Near the top for the rest of the screen, also for a cube on row 1.
  w.wait(400);
  // The window's raised place outlives the game that caused it: the new cubes start at the top,
  // yet y stays 48 and not 312.
  EXPECT_DOUBLE_EQ(w.gui.find("WIN")->bounds().y, 48);
  EXPECT_TRUE(w.gui.find("WIN")->visible());
}

TEST(Turns, QuestionWindowStaysLowUntilACubeOnRow6IsAskedAbout) {
  PlayWorld w;
  w.enter(2, 1);
  w.run("tap beginGame");
  bool wentUp = false;
  // Six cubes with seven moves each make 42 turns at most. A cube must be asked about on row 6
  // before it can reach row 8, so the window goes up before the game can fail.
  for (int turn = 0; turn < 42 && !wentUp; ++turn) {
    const json s = w.state();
    if (!s["game"]["canMark"].get<bool>()) break;
    const Target t = targetOf(s["game"]);
    const double y = w.gui.find("WIN")->bounds().y;
    if (t.cubeRow >= 6) {
      EXPECT_DOUBLE_EQ(y, 48);
      wentUp = true;
    } else {
      EXPECT_DOUBLE_EQ(y, 312) << "turn " << turn;
    }
    // One full period, which lands exactly on the next question.
    w.wait(5000);
  }
  EXPECT_TRUE(wentUp);
}

TEST(Turns, ASecondGameInTheSameSceneStartsAfresh) {
  PlayWorld w;
  w.enter(3, 2);
  auto player = playerFor(w);
  const auto first = player.playGame();
  ASSERT_TRUE(first.finished);
  w.wait(500);
  const auto second = player.playGame();
  ASSERT_TRUE(second.finished);
  std::int64_t hits = 0;
  for (const auto& t : second.turns) {
    EXPECT_EQ(t.tapped, t.target);
    hits += t.target;
  }
  EXPECT_EQ(second.turns.front().scoreBefore, 0);
  // Holds only if nothing of the first game's score is carried over.
  EXPECT_EQ(second.score, hits + second.bonusAnswer);
  const json s = w.state();
  const double best = static_cast<double>(std::max(first.score, second.score));
  EXPECT_DOUBLE_EQ(s["boxes"]["scores"]["multLevel2"].get<double>(), best);
  // One of each Next button, and no refused second creation.
  for (const auto& st : second.states)
    for (const auto& l : st["log"]) EXPECT_EQ(l.get<std::string>().find("in use"), std::string::npos) << l;
  EXPECT_TRUE(w.gui.exists("Next"));
  EXPECT_TRUE(w.gui.exists("Next_Level"));
  // The second game's cubes were new ones on the top row.
  const json& begun = second.states[1];
  ASSERT_EQ(begun["game"]["cubes"].size(), 6u);
  int onTop = 0;
  // Row 2 is accepted because a cube's row already changes when its move starts. The whole `||`
  // expression is the condition of `?:`, so each cube adds 1 or 0.
  for (const auto& cube : begun["game"]["cubes"]) onTop += cube["row"] == 1 || cube["row"] == 2 ? 1 : 0;
  EXPECT_EQ(onTop, 6);
  EXPECT_EQ(AutoPlayer::caption(second.states[1], "Current_score"), "Current IQ = 0");
}

// ---- touches ----

TEST(Turns, OnlyTheEndOfATouchMarksAndOnlyOncePerQuestion) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  w.wait(400);  // WIN2 has faded out
  json s = w.state();
  const auto p = w.module()->spaceCentre(20);
  ASSERT_TRUE(p.has_value());
  // Began, moved and cancelled touches do nothing.
  w.touch(engine::TouchPhase::Began, p->x, p->y);
  w.touch(engine::TouchPhase::Moved, p->x + 1, p->y);
  w.touch(engine::TouchPhase::Cancelled, p->x + 1, p->y);
  s = w.state();
  EXPECT_TRUE(s["game"]["canMark"].get<bool>());
  EXPECT_FALSE(s["game"]["marker"]["visible"].get<bool>());
  // A tap on the question window hides it; the question stays open.
  w.run("tap WIN");
  w.wait(400);
  s = w.state();
  EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN"));
  EXPECT_TRUE(s["game"]["canMark"].get<bool>());
  // The hit name shows that the tap reached the space; it can because the question window was
  // hidden and given 400 ms to fade.
  EXPECT_EQ(w.run("tapspace 20")["hit"], "space20");
  s = w.state();
  EXPECT_TRUE(logged(s, " self id =  20"));
  EXPECT_FALSE(s["game"]["canMark"].get<bool>());
  EXPECT_EQ(s["game"]["lastSpaceSelected"], 20);
  // Spaces are stored from index 0, so at level 1 id 20 is at index 19.
  const json& sp = s["game"]["spaces"][19];
  EXPECT_TRUE(sp["isSelected"].get<bool>());
  EXPECT_TRUE(sp["marked"].get<bool>());
  EXPECT_EQ(s["game"]["marker"]["visible"], true);
  EXPECT_DOUBLE_EQ(s["game"]["marker"]["x"].get<double>(), sp["x"].get<double>());
  EXPECT_DOUBLE_EQ(s["game"]["marker"]["y"].get<double>(), sp["y"].get<double>());
  EXPECT_EQ(s["game"]["marker"]["top"], true);
  // A second mark in the same question is ignored.
  w.run("tapspace 21");
  s = w.state();
  EXPECT_EQ(s["game"]["lastSpaceSelected"], 20);
  EXPECT_FALSE(s["game"]["spaces"][20]["isSelected"].get<bool>());
  // At the landing the marker goes and the mark is cleared, hit or miss.
  w.wait(5000);
  s = w.state();
  EXPECT_FALSE(s["game"]["spaces"][19]["isSelected"].get<bool>());
  EXPECT_FALSE(s["game"]["spaces"][19]["marked"].get<bool>());
  EXPECT_FALSE(s["game"]["marker"]["visible"].get<bool>());
  // Marking a top-row space works like any other.
  EXPECT_EQ(w.run("tapspace 2")["hit"], "space2");
  EXPECT_EQ(w.state()["game"]["lastSpaceSelected"], 2);
}

TEST(Turns, TheQuestionWindowHidesOnItsCloseButtonAndAtTheEndOfADrag) {
  for (const char* how : {"close", "drag", "label"}) {
    SCOPED_TRACE(how);
    PlayWorld w;
    w.enter(1, 1);
    w.run("tap beginGame");
    w.wait(400);
    ASSERT_TRUE(w.gui.find("WIN")->visible());
    const std::string way = how;
    if (way == "close") {
      ASSERT_TRUE(w.run("tap WIN.close")["ok"].get<bool>());
    } else if (way == "label") {
      w.run("tap LBL");
    } else {
      const auto b = w.gui.find("WIN")->bounds();
      // The drag has to start on the caption bar; it moves up 10 at a time and is released 50
      // higher.
      const double x = b.x + 20, y = b.y + 20;  // the caption bar
      w.touch(engine::TouchPhase::Began, x, y);
      for (int i = 1; i <= 5; ++i) w.touch(engine::TouchPhase::Moved, x, y - 10 * i);
      w.touch(engine::TouchPhase::Ended, x, y - 50);
    }
    const json s = w.state();
    EXPECT_FALSE(AutoPlayer::widgetVisible(s, "WIN"));
    EXPECT_TRUE(s["game"]["canMark"].get<bool>());
    // The question stays open: a mark still counts until the move.
    const Target t = targetOf(s["game"]);
    w.wait(400);
    EXPECT_EQ(w.run("tapspace " + std::to_string(t.id))["hit"], "space" + std::to_string(t.id));
    // 400 + 400 + 4600 = 5400 ms after Begin, past the landing at 5000 that judges the mark.
    w.wait(4600);
    EXPECT_EQ(w.state()["game"]["score"], t.id);
  }
}

TEST(Turns, MarksOutsideAQuestionDoNothing) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  // Between the start of the move at 4500 and the landing at 5000, when marking is closed.
  w.wait(4600);  // moving
  w.run("tapspace 30");
  w.run("tapspace 30");
  json s = w.state();
  // 1 is the value held while nothing has been marked, so neither tap changed it.
  EXPECT_EQ(s["game"]["lastSpaceSelected"], 1);
  EXPECT_FALSE(logged(s, " self id =  30"));
}

TEST(Turns, ABonusAnswerCountsOnceEvenWhenTwoButtonsAreReleased) {
  PlayWorld w;
  w.enter(1, 1);
  auto player = playerFor(w);
  AutoPlayer::Options o;
  o.stopAtBonus = true;
  const auto g = player.playGame(o);
  ASSERT_FALSE(g.bonusQuestion.empty());
  // Drains the log so that the count below starts at the bonus answer.
  w.state();
  int correct = 1;
  for (int i = 1; i <= 4; ++i)
    if (w.gui.property("bonus_Button" + std::to_string(i), "correct").value_or(false)) correct = i;
  w.run("tap bonus_Button" + std::to_string(correct));
  // Some other button than the correct one. The clock stands still between the three taps, so the
  // bonus window has had no time to fade out.
  w.run("tap bonus_Button" + std::to_string(correct == 1 ? 2 : 1));
  w.run("tap bonus_Button" + std::to_string(correct));
  w.wait(400);
  const json s = w.state();
  EXPECT_EQ(count(s["log"], std::to_string(g.score + g.bonusAnswer) + "\t1"), 1) << s["log"].dump();
  EXPECT_EQ(s["game"]["score"], g.score + g.bonusAnswer);
}

TEST(Turns, BeginOnlyStartsOneGame) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  w.run("tap beginGame");  // WIN2 is still fading out
  // Four periods to the millisecond, so the pick at 4T is included. A second running game would
  // add picks of its own.
  w.wait(20000);
  const json s = w.state();
  EXPECT_EQ(count(s["log"], "calling initCalc"), 5);  // at 0, T, 2T, 3T, 4T
  EXPECT_EQ(count(s["log"], " after initCalc called"), 1);
}

// ---- diagnostics ----

TEST(Turns, WithoutDebugOnlyTheAlwaysLinesArePrinted) {
  // The other settings keep their defaults, so the log level is the one difference from a normal
  // game.
  PlayWorld w(PlaySetup{.debug = false});
  w.enter(4, 1);
  auto player = playerFor(w);
  const auto g = player.playGame();
  ASSERT_TRUE(g.finished);
  const json lines = allLines(g, w.state());
  EXPECT_EQ(count(lines, "timer.cancel (theTimer)"), 1);
  EXPECT_EQ(count(lines, "timer.cancel (move_Cube_Timer)"), 1);
  EXPECT_EQ(count(lines, std::to_string(g.score) + "\t4"), 1);
  EXPECT_EQ(count(lines, " score " + std::to_string(g.score) + " to leaderboards id = 4"), 1);
  for (const auto& l : lines) {
    const std::string line = l;
    for (const char* debugOnly : {"calling initCalc", "math gen", "timer resume", "self id", "passToMoveCell",
                                  "lastSpaceSelected", "Button #", " xy = ", "looking for the cube"})
      EXPECT_EQ(line.find(debugOnly), std::string::npos) << line;
  }
}

TEST(Turns, DebugLinesOfATurn) {
  PlayWorld w;
  w.enter(1, 1);
  w.run("tap beginGame");
  json s = w.state();
  const Target t = targetOf(s["game"]);
  const std::string q = AutoPlayer::caption(s, "LBL");
  // "a + b = ?" is said as "a + b = answer", after the generator's own line.
  const std::string said = q.substr(0, q.size() - 1) + std::to_string(t.id);
  EXPECT_TRUE(logged(s, said)) << s["log"].dump();
  EXPECT_TRUE(logged(s, "math gen called the var is " + std::to_string(t.id)));
  EXPECT_TRUE(logged(s, " in the while loop in the calc function "));
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(logged(s, "looking for the cube " + std::to_string(i)));
  EXPECT_TRUE(logged(s, " after initCalc called"));
  // T - 500, the instant the move starts, so its line is logged and the landing's is not yet.
  w.wait(4500);
  s = w.state();
  // The last number is the y the cube will land on, 30 + 52.5 * cubeRow: 82.5 from row 1 and 135
  // from row 2.
  const std::string move = "from passToMoveCell Function = cell " + std::to_string(t.column) + " row " +
                           std::to_string(t.cubeRow) + " newSapce " + std::to_string(t.id) + " nextDist " +
                           (t.cubeRow == 1 ? "82.5" : "135");
  EXPECT_TRUE(logged(s, move)) << s["log"].dump();
  EXPECT_TRUE(logged(s, "lastSpaceSelected is 1"));
}

}  // namespace
}  // namespace zorbel::testing
