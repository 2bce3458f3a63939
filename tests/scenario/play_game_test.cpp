// Whole games in the real program, through the automation interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Joins the array at [part][key] from the states the player kept during the game with the one in
// the final state, oldest first. A snapshot carries just what came after the one before it, so an
// entry read mid-game would be lost to a check that looked at the final state alone.
json gathered(const AutoPlayer::Game& g, const json& last, const char* part, const char* key) {
  json out = json::array();
  for (const auto& s : g.states)
    for (const auto& e : s[part][key]) out.push_back(e);
  for (const auto& e : last[part][key]) out.push_back(e);
  return out;
}

// Nothing is asked of the player but its default play, so five turns are five hits. The score is
// then rebuilt from the recorded turns and compared with the log, the leaderboard post, the saved
// box and the captions, which must all agree on one number.
TEST(PlayScenario, PerfectGameEndsThroughTheBonusAndSavesThePostedBest) {
  Harness h({"--ads", "off"});
  enterLevel(h, "Add", 1);
  json s = h.state();
  ASSERT_TRUE(s["game"].is_object());
  EXPECT_EQ(s["game"]["operation"], "Add");
  EXPECT_EQ(s["game"]["level"], 1);
  // The Next button must be absent before the win, or finding it under WIN2 afterwards would not
  // show that the win created it.
  EXPECT_FALSE(s["widgets"].contains("Next"));
  auto player = autoPlayer(h);
  const auto g = player.playGame();
  ASSERT_TRUE(g.finished);
  ASSERT_EQ(g.turns.size(), 5u);
  std::int64_t hits = 0;
  for (const auto& t : g.turns) {
    EXPECT_EQ(t.tapped, t.target) << t.question;
    // A hit is worth the id of the target space, so the sum of the targets is the score before the
    // bonus.
    hits += t.target;
  }
  EXPECT_GE(g.bonusAnswer, 40);
  EXPECT_LE(g.bonusAnswer, 48);
  // The bonus answer is added whole on top of the hits: hits summing to 25 and a bonus answer of
  // 44 must give 69.
  EXPECT_EQ(g.score, hits + g.bonusAnswer);
  h.run("wait 500");
  const json last = h.state();
  const std::string score = std::to_string(g.score);
  const json lines = gameLines(g, last);
  // Counting to exactly one catches a score announced twice as well as one never announced.
  EXPECT_EQ(countLines(lines, " score " + score + " to leaderboards id = 1"), 1);
  EXPECT_EQ(countLines(lines, score + "\t1"), 1);
  // Logged in at launch, so the score reached the Add board.
  const json posts = gathered(g, last, "gamenet", "posts");
  ASSERT_EQ(posts.size(), 1u) << posts.dump();
  EXPECT_NE(posts.dump().find("com.Ostrel.Plinkett.Add"), std::string::npos) << posts.dump();
  // The box entry, the game's own SavedScore and the caption are checked separately, since each
  // could go stale while the others are right.
  EXPECT_EQ(last["boxes"]["scores"]["addLevel1"], g.score);
  EXPECT_EQ(last["game"]["SavedScore"], g.score);
  EXPECT_EQ(last["widgets"]["High_score"]["caption"], "Best IQ = " + score);
  EXPECT_EQ(last["widgets"]["Current_score"]["caption"], "Current IQ = " + score);
  EXPECT_EQ(last["widgets"]["Next"]["parent"], "WIN2");
  EXPECT_EQ(last["widgets"]["Next_Level"]["parent"], "WIN3");
  EXPECT_TRUE(last["widgets"]["WIN2"]["visible"].get<bool>());
  EXPECT_TRUE(last["widgets"]["WIN3"]["visible"].get<bool>());
  EXPECT_FALSE(last["widgets"]["Bonus"]["visible"].get<bool>());

  // A second game in the same scene: it starts from 0 and adds no second Next button.
  const auto second = player.playGame();
  ASSERT_TRUE(second.finished);
  // A score carried over from the first game would show here, before the first mark of the second.
  EXPECT_EQ(second.turns.front().scoreBefore, 0);
  h.run("wait 500");
  const json after = h.state();
  for (const auto& l : gameLines(second, after)) EXPECT_EQ(l.get<std::string>().find("in use"), std::string::npos) << l;
  // The best never drops: after 70 and then 65 the box and the caption still say 70, while 65 and
  // then 70 raises both.
  EXPECT_EQ(after["boxes"]["scores"]["addLevel1"], std::max(g.score, second.score));
  EXPECT_EQ(after["widgets"]["High_score"]["caption"], "Best IQ = " + std::to_string(std::max(g.score, second.score)));

  // Next leads on to level 2 of the same operation.
  h.run("tap Next");
  h.run("wait 1000");
  const json next = h.state();
  EXPECT_EQ(next["game"]["level"], 2);
  EXPECT_EQ(next["game"]["levelStepper"], 49);
  EXPECT_EQ(next["menu"]["levelRange"], 2);
  EXPECT_EQ(next["widgets"]["WIN2"]["caption"], "New Game?    Level 2");
}

// Misses and hits alternate, beginning with a miss at score 0, and the expected score is replayed
// turn by turn beside the game's. With targets 7, 5 and 9 the score goes max(0, 0 - 7) = 0, then
// 5, then max(0, 5 - 9) = 0.
TEST(PlayScenario, MissesThatWouldGoBelowZeroLeaveZero) {
  TempDir data;
  prepareSaved(data.path(), {{"multLevel1", 5}});  // level 2 is open
  Harness h({"--ads", "off", "--gamenet", "silent"}, data.path());
  enterLevel(h, "Multiply", 2);
  auto player = autoPlayer(h);
  AutoPlayer::Options o;
  o.mark = [](int turn) { return turn % 2 == 0 ? AutoPlayer::Mark::Miss : AutoPlayer::Mark::Answer; };
  const auto g = player.playGame(o);
  // Half the questions are missed, so the game may end either way. The arithmetic of the turns
  // holds for both endings, and the test needs just that the game did end.
  ASSERT_TRUE(g.finished || g.failed);
  std::int64_t score = 0;
  for (const auto& t : g.turns) {
    SCOPED_TRACE(t.question);
    if (t.tapped == t.target) {
      score += t.target;  // the id, not the composite shown
    } else {
      // The turn must carry a real mark on a wrong space before it is charged as a miss.
      ASSERT_NE(t.tapped, 0);
      score = std::max<std::int64_t>(0, score - t.target);
    }
    EXPECT_EQ(t.scoreAfter, score);
  }
  // Turn 0 is even and therefore a miss, which pins the floor at zero even if later turns never
  // reach it.
  EXPECT_EQ(g.turns[0].scoreAfter, 0);
}

TEST(PlayScenario, NoMarksUntilARow8CubeIsPickedEndsInFail) {
  TempDir data;
  // The saved best of 30 gives the failed game something it could wrongly overwrite, and the 6000
  // ms period differs from the 5 s of a fresh start, so the timing checks below also prove that
  // the saved setting is used.
  prepareSaved(data.path(), {{"subLevel1", 30}}, 6000.0);
  Harness h({"--ads", "off"}, data.path());
  enterLevel(h, "Subtract", 1);
  EXPECT_EQ(h.state()["game"]["T"], 6000);
  auto player = autoPlayer(h);
  AutoPlayer::Options o;
  o.mark = [](int) { return AutoPlayer::Mark::None; };
  o.maxTurns = 100;
  const auto g = player.playGame(o);
  ASSERT_TRUE(g.failed);
  // Turns fall exactly on the period, and so does the fatal pick.
  for (std::size_t i = 0; i < g.turns.size(); ++i)
    EXPECT_DOUBLE_EQ(g.turns[i].t - g.beginT, 6000.0 * static_cast<double>(i));
  // The end comes one full period after the last question. With 8 turns the last question starts
  // at 42000 ms and the game ends at 48000 ms.
  EXPECT_DOUBLE_EQ(g.endT - g.beginT, 6000.0 * static_cast<double>(g.turns.size()));
  const json last = h.state();
  const json lines = gameLines(g, last);
  for (const auto& l : lines) {
    // rfind with position 0 can match at the start of the line alone, so this rejects lines that
    // begin with " score " and ignores the word elsewhere.
    EXPECT_EQ(l.get<std::string>().rfind(" score ", 0), std::string::npos) << l;
    // A finished game logs its score, a tab and a number, so a tab in any line would mean that the
    // failed game was reported as finished.
    EXPECT_EQ(l.get<std::string>().find('\t'), std::string::npos) << l;
  }
  EXPECT_TRUE(gathered(g, last, "gamenet", "posts").empty());
  // The failed game leaves the earlier best alone, both in the box and in the caption below.
  EXPECT_EQ(last["boxes"]["scores"]["subLevel1"], 30);
  EXPECT_EQ(last["widgets"]["Current_score"]["caption"], "Fail");
  EXPECT_EQ(last["widgets"]["High_score"]["caption"], "Best IQ = 30");
  EXPECT_FALSE(last["widgets"]["WIN3"]["visible"].get<bool>());
  EXPECT_TRUE(last["widgets"]["WIN2"]["visible"].get<bool>());
  // Still hidden a while later; "Begin" brings the bottom bar back.
  h.run("wait 10000");
  EXPECT_FALSE(h.state()["widgets"]["WIN3"]["visible"].get<bool>());
  h.run("tap beginGame");
  const json begun = h.state();
  EXPECT_TRUE(begun["widgets"]["WIN3"]["visible"].get<bool>());
  EXPECT_EQ(begun["widgets"]["Current_score"]["caption"], "Current IQ = 0");
  EXPECT_EQ(begun["game"]["cubesLeft"], 6);
}

// The No timer switch, as the player turns it in More settings, and the play screen that follows: on,
// a question waits 40 s for its mark and still scores, and the finished game keeps its best and opens
// the next level without being posted; untouched, the same 40 s are a timed game's.
TEST(PlayScenario, TheNoTimerSwitchDecidesWhetherAQuestionWaitsAndAGameIsPosted) {
  for (const bool untimed : {true, false}) {
    SCOPED_TRACE(untimed ? "no timer" : "timed");
    // The game network is left at its default, as in the perfect game where a post does arrive.
    // With it silent, the empty post list checked further down would prove nothing.
    Harness h({"--ads", "off"});
    h.run("wait 4400");
    closeAlerts(h);
    std::vector<std::string> route{"tap Play", "wait 400", "tap settings", "wait 400", "tap moreSettings", "wait 400"};
    // Both passes open and close the same windows and differ in this one tap, so any difference in
    // the game comes from the switch.
    if (untimed) route.push_back("tap untimedSwitch");
    for (const char* more : {"tap More_Settings_Window.close", "wait 400", "tap Settings_Window.close", "wait 400",
                             "tap Add", "wait 400", "tap Level1", "wait 1000"})
      route.push_back(more);
    for (const auto& line : route) ASSERT_TRUE(h.run(line).value("ok", false)) << line;
    json s = h.state();
    ASSERT_EQ(s["scene"], "level");
    EXPECT_EQ(s["boxes"]["settings"]["untimed"], untimed);
    EXPECT_EQ(s["game"]["untimed"], untimed);

    h.run("tap beginGame");
    // The question is kept before the wait, to show later that the same one is still on screen.
    const std::string question = h.state()["widgets"]["LBL"]["caption"];
    h.run("wait 40000");
    s = h.state();
    // This refers into s and must not be used once s is assigned again further down.
    const json& turns = s["game"]["turns"];
    // At 5 s a question, 40 s hold 8 periods. The check asks for 7 judged turns, which leaves room
    // for the last one to be still open.
    if (!untimed) {
      // A question every 5 s, each gone unmarked with its cube a row lower.
      EXPECT_GE(turns.size(), 7u);
      for (const auto& t : turns) EXPECT_EQ(t["result"], "none") << t.dump();
      EXPECT_EQ(s["game"]["score"], 0);
      continue;
    }
    EXPECT_TRUE(turns.empty()) << "nothing judged, nothing missed: " << turns.dump();
    EXPECT_EQ(s["game"]["phase"], "Question");
    EXPECT_TRUE(s["game"]["canMark"].get<bool>());
    EXPECT_TRUE(s["widgets"]["WIN"]["visible"].get<bool>());
    EXPECT_EQ(s["widgets"]["LBL"]["caption"], question);
    // An unmarked question in a timed game drops its cube a row, so row 1 throughout means that no
    // turn was lost during the wait.
    for (const auto& c : s["game"]["cubes"]) EXPECT_EQ(c["row"], 1) << c.dump();

    // The answer is worked out from the caption, and the space showing that value is then looked
    // up. The two numbers can differ, and the score below is compared with the space's id, not
    // with the answer.
    const auto answer = AutoPlayer::solve(question);
    ASSERT_TRUE(answer.has_value()) << question;
    const auto target = AutoPlayer::spaceWithValue(s["game"], *answer);
    ASSERT_TRUE(target.has_value());
    auto player = autoPlayer(h);
    ASSERT_TRUE(player.tapSpace(*target));
    h.run("wait 600");
    s = h.state();
    EXPECT_EQ(s["game"]["score"], *target);
    ASSERT_EQ(s["game"]["turns"].size(), 1u);
    EXPECT_EQ(s["game"]["turns"][0]["result"], "hit");
    // The question was up before the 40 s wait began, so the measured answer time cannot be
    // shorter than that.
    EXPECT_GE(s["game"]["turns"][0]["answerMs"].get<double>(), 40000);
    // The next question came with the landing.
    EXPECT_EQ(s["game"]["phase"], "Question");
    EXPECT_TRUE(s["game"]["canMark"].get<bool>());
    EXPECT_TRUE(s["widgets"]["WIN"]["visible"].get<bool>());

    // The rest of the game, answered; Begin is out of sight, so the player only plays on.
    const auto g = player.playGame();
    ASSERT_TRUE(g.finished);
    h.run("wait 500");
    const json last = h.state();
    const std::string score = std::to_string(g.score);
    const json lines = gameLines(g, last);
    EXPECT_EQ(countLines(lines, "a game without a timer: " + score + " is not posted"), 1);
    // These are the two lines a timed win logs exactly once. Here neither may appear, while the
    // best is still saved and Next still opens.
    EXPECT_EQ(countLines(lines, " score " + score + " to leaderboards id = 1"), 0);
    EXPECT_EQ(countLines(lines, score + "\t1"), 0);
    EXPECT_TRUE(gathered(g, last, "gamenet", "posts").empty());
    EXPECT_EQ(last["boxes"]["scores"]["addLevel1"], g.score);
    EXPECT_EQ(last["widgets"]["High_score"]["caption"], "Best IQ = " + score);
    EXPECT_TRUE(last["widgets"].contains("Next")) << "the next level opens";
    for (const auto& t : last["game"]["turns"]) EXPECT_EQ(t["result"], "hit") << t.dump();
  }
}

// Leaving during a question, a move and the bonus question: nothing of the game is left.
struct LeaveMoment {
  const char* name;
  // Picks the branch in the test: "bonus" plays up to the bonus question, "question" waits into a
  // question, and any other text is taken as the move.
  const char* moment;
  const char* control;
};

class PlayLeave : public ::testing::TestWithParam<LeaveMoment> {};

TEST_P(PlayLeave, NothingRunsAfterTheScreenIsLeft) {
  const LeaveMoment& c = GetParam();
  // Developer mode is on because the "cancled" lines checked below are printed only there.
  Harness h({"--ads", "off", "--gamenet", "silent", "--debug", "on"});
  enterLevel(h, "Division", 1);
  const std::string moment = c.moment;
  if (moment == "bonus") {
    auto player = autoPlayer(h);
    AutoPlayer::Options o;
    o.stopAtBonus = true;
    ASSERT_FALSE(player.playGame(o).bonusQuestion.empty());
  } else {
    h.run("tap beginGame");
    // Questions start every 5 s, so 7000 ms is 2 s into the second one and 9700 ms is 300 ms
    // before the third, while the cube moves. The phase is asserted next, so a change in timing
    // fails here and not in the checks on leaving.
    h.run(moment == "question" ? "wait 7000" : "wait 9700");
    ASSERT_EQ(h.state()["game"]["phase"], moment == "question" ? "Question" : "Moving");
  }
  // The result is dropped on purpose. Reading the state takes the game's earlier log lines out of
  // the next snapshot, so the cancel lines found there belong to the tap on the control.
  h.state();
  ASSERT_TRUE(h.run(std::string("tap ") + c.control).value("ok", false));
  const json left = h.state();
  EXPECT_TRUE(logged(left, "theTimer cancled"));
  EXPECT_TRUE(logged(left, "move_Cube_Timer cancled"));
  EXPECT_TRUE(logged(left, "cellTween1 cancled"));
  // Twelve periods of 5 s pass, long enough for a surviving turn timer to fire and leave one of
  // the lines looked for below.
  h.run("wait 60000");
  const json later = h.state();
  for (const auto& l : later["log"]) {
    const std::string line = l;
    EXPECT_EQ(line.find("initCalc"), std::string::npos) << line;
    EXPECT_EQ(line.find("passToMoveCell"), std::string::npos) << line;
    EXPECT_NE(line, "timer resume");
  }
  if (std::string(c.control) == "Go_menu") {
    EXPECT_EQ(later["scene"], "menu");
    EXPECT_TRUE(later["game"].is_null());
    for (const char* w : {"WIN", "WIN2", "WIN3", "Bonus", "LBL", "Score"}) EXPECT_FALSE(later["widgets"].contains(w)) << w;
  } else {
    EXPECT_EQ(later["scene"], "level");
    // Reload stays on the play screen, so the proof is a fresh one: no cubes dealt, WIN2 shown and
    // the bonus window hidden.
    EXPECT_EQ(later["game"]["cubes"].size(), 0u);
    EXPECT_TRUE(later["widgets"]["WIN2"]["visible"].get<bool>());
    EXPECT_FALSE(later["widgets"]["Bonus"]["visible"].get<bool>());
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, PlayLeave,
                         ::testing::Values(LeaveMoment{"QuestionMenu", "question", "Go_menu"},
                                           LeaveMoment{"QuestionReload", "question", "Reload"},
                                           LeaveMoment{"MoveMenu", "move", "Go_menu"},
                                           LeaveMoment{"MoveReload", "move", "Reload"},
                                           LeaveMoment{"BonusMenu", "bonus", "Go_menu"},
                                           LeaveMoment{"BonusReload", "bonus", "Reload"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayScenario, HomeGoesToTheMenuAndTheNextPlayScreenBuildsAgain) {
  Harness h({"--ads", "off", "--gamenet", "silent"});
  json arrived;
  enterLevel(h, "Add", 1, &arrived);
  EXPECT_EQ(arrived["ads"]["fullscreen"].size(), 1u);
  h.run("tap Home");
  h.run("wait 1000");
  json s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_TRUE(s["game"].is_null());
  for (const char* line : {"tap Play", "wait 400", "tap Add", "wait 400", "tap Level1", "wait 1000"})
    ASSERT_TRUE(h.run(line).value("ok", false)) << line;
  s = h.state();
  EXPECT_EQ(s["scene"], "level");
  for (const char* w : {"Bonus", "WIN2", "WIN", "WIN3", "beginGame", "Go_menu", "Reload"})
    EXPECT_TRUE(s["widgets"].contains(w)) << w;
  // Again one entry and not two: the second arrival adds its own and does not repeat the first.
  EXPECT_EQ(s["ads"]["fullscreen"].size(), 1u);
  for (const auto& l : s["log"]) EXPECT_EQ(l.get<std::string>().find("in use"), std::string::npos) << l;
}

// The desktop service's inventory is empty unless asked: nothing covers the play screen's controls.
TEST(PlayScenario, NoAdvertIsShownUnlessAsked) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "--ads on" : "no --ads");
    Harness h(asked ? std::vector<std::string>{"--ads", "on", "--gamenet", "silent"}
                    : std::vector<std::string>{"--gamenet", "silent"});
    json s;
    enterLevel(h, "Add", 1, &s);
    EXPECT_EQ(s["ads"]["showing"]["fullscreen"].get<bool>(), asked) << s["ads"].dump();
    EXPECT_EQ(s["ads"]["showing"]["banners"].get<int>() > 0, asked) << s["ads"].dump();
    if (!asked) {
      // The tap goes to whatever lies on top at that place, and "hit" names what took it, so this
      // shows that nothing covers the button.
      EXPECT_EQ(h.run("tap Reload")["hit"], "Reload");
    }
  }
}

TEST(PlayScenario, FullScreenAdvertComesWithEveryBuild) {
  Harness h({"--ads", "on", "--gamenet", "silent"});
  json s;
  enterLevel(h, "Add", 1, &s);
  ASSERT_EQ(s["ads"]["fullscreen"].size(), 1u) << s["ads"].dump();
  ASSERT_TRUE(s["ads"]["showing"]["fullscreen"].get<bool>());
  // Over the play screen it takes the touches until it is closed.
  EXPECT_NE(h.run("tap beginGame")["hit"], "beginGame");
  // The close button is pressed by raw touches at the position the state reports, so the test does
  // not depend on where the advert puts it.
  const double x = s["ads"]["closeButton"]["x"], y = s["ads"]["closeButton"]["y"];
  h.run("touch began " + std::to_string(x) + " " + std::to_string(y));
  h.run("touch ended " + std::to_string(x) + " " + std::to_string(y));
  h.run("wait 500");
  EXPECT_FALSE(h.state()["ads"]["showing"]["fullscreen"].get<bool>());
  EXPECT_EQ(h.run("tap beginGame")["hit"], "beginGame");
  // Where the touch landed does not show that the game began; the six cubes do.
  EXPECT_EQ(h.state()["game"]["cubesLeft"], 6);
}

// A whole game from launch back to the menu: developer mode's diagnostics only when asked for,
// and the offline alert of the leaderboards only without it, as on a device.
struct DiagnosticsCase {
  const char* name;
  std::vector<std::string> args;
  // What the test expects, not what turns the mode on: it must agree with args.
  bool debug;
  // GoogleTest calls this to print the parameter; without it the struct would be shown as raw
  // bytes.
  friend void PrintTo(const DiagnosticsCase& c, std::ostream* os) { *os << c.name; }
};

class PlayDiagnostics : public ::testing::TestWithParam<DiagnosticsCase> {};

TEST_P(PlayDiagnostics, DebugLinesOnlyInDeveloperMode) {
  const DiagnosticsCase& c = GetParam();
  std::vector<std::string> args{"--ads", "off", "--gamenet", "silent"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Harness h(args);
  json lines = json::array();
  // Called after each step, because a snapshot holds just the log lines since the last one and the
  // markers are spread over several screens.
  const auto keep = [&](const json& s) {
    for (const auto& l : s["log"]) lines.push_back(l);
  };
  for (const std::string line :
       {"wait 4400", "tap Play", "wait 400", "tap Add", "wait 400", "tap Level1", "wait 1000"}) {
    ASSERT_TRUE(h.run(line).value("ok", false)) << line;
    keep(h.state());
  }
  auto player = autoPlayer(h);
  const auto g = player.playGame();
  ASSERT_TRUE(g.finished);
  h.run("wait 500");
  json last = h.state();
  for (const auto& l : gameLines(g, last)) lines.push_back(l);
  // Nobody is logged in: the leaderboards are offline.
  ASSERT_TRUE(h.run("tap leader_button").value("ok", false));
  const json afterLeaders = h.state();
  keep(afterLeaders);
  EXPECT_EQ(afterLeaders["alerts"].size(), c.debug ? 0u : 1u) << afterLeaders["alerts"].dump();
  if (!c.debug) {
    EXPECT_EQ(afterLeaders["alerts"][0]["title"], "Game Network Offline");
    // The alert is answered before Home is tapped, so that it does not stand in the way of the
    // return to the menu.
    h.run("alert 1");
  }
  for (const std::string line : {"tap Home", "wait 1500"}) {
    ASSERT_TRUE(h.run(line).value("ok", false)) << line;
    keep(h.state());
  }
  EXPECT_EQ(h.state()["scene"], "menu");

  // The lines that only developer mode says, each a marker of one of its diagnostics.
  static const char* const kDebugOnly[] = {
      "clean is called in laodmenu", "page is complete", "clean menu function ", "Number of localGroup = ",
      "timer time = ", "Level start", "SavedScore = ", "score name = ", "calling initCalc", " after initCalc called",
      "math gen called the var is ", " in the while loop in the calc function ", "looking for the cube ",
      "from passToMoveCell", "lastSpaceSelected is ", "timer resume", " self id =  ", "Button #",
      "END OF ROUND OR KILL CUBE", "loop for calc and clean # = ", "go to leader boards", "cancled"};
  // Matches a whole line such as "12 + 7 = 19". The two escaped bytes are the UTF-8 form of the
  // division sign, which the regex sees as two characters.
  const std::regex question(R"(^\d+ (\+|-|x|\xC3\xB7) \d+ = \d+$)");
  std::set<std::string> seen;
  int questions = 0;
  for (const auto& l : lines) {
    const std::string line = l;
    for (const char* marker : kDebugOnly)
      if (line.find(marker) != std::string::npos) seen.insert(marker);
    questions += std::regex_match(line, question) ? 1 : 0;
  }
  if (c.debug) {
    // One of each screen's: the loading screen, the menu, the play screen, a turn, the leaderboards button.
    for (const char* marker : {"clean is called in laodmenu", "page is complete", "clean menu function ",
                               "Level start", "calling initCalc", "math gen called the var is ", "go to leader boards"})
      EXPECT_EQ(seen.count(marker), 1u) << marker;
    // At least one line a turn; more are allowed.
    EXPECT_GE(questions, static_cast<int>(g.turns.size())) << "each question said with its answer";
  } else {
    // On failure the set itself is printed, which names the markers that leaked.
    EXPECT_TRUE(seen.empty()) << json(seen).dump();
    EXPECT_EQ(questions, 0) << lines.dump();
    // What a device prints as well stays.
    EXPECT_EQ(countLines(lines, " score " + std::to_string(g.score) + " to leaderboards id = 1"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Launch, PlayDiagnostics,
                         ::testing::Values(DiagnosticsCase{"WithoutDebug", {}, false},
                                           DiagnosticsCase{"DebugOn", {"--debug", "on"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing
