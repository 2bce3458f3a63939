// The play screen's four windows and their controls as built, and bad saved input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play_world.hpp"

namespace zorbel::testing {
namespace {

using engine::gui::Widget;
using engine::gui::WidgetKind;

// One widget as it must stand after a build. The theme is given per widget because a child need
// not share its window's: Bonus has theme_3 and its buttons theme_2.
struct Expect {
  const char* name;
  WidgetKind kind;
  const char* parent;  // "" for a window
  const char* theme;
  int icon;
};

// Every control that exists whatever the level and best.
const std::vector<Expect> kAlways{
    {"Bonus", WidgetKind::Window, "", "theme_3", 0},
    {"Bonus_Q", WidgetKind::Label, "Bonus", "theme_2", 0},
    {"bonus_Button1", WidgetKind::Button, "Bonus", "theme_2", 0},
    {"bonus_Button2", WidgetKind::Button, "Bonus", "theme_2", 0},
    {"bonus_Button3", WidgetKind::Button, "Bonus", "theme_2", 0},
    {"bonus_Button4", WidgetKind::Button, "Bonus", "theme_2", 0},
    {"WIN2", WidgetKind::Window, "", "theme_2", 0},
    {"High_score", WidgetKind::Label, "WIN2", "theme_2", 0},
    {"Current_score", WidgetKind::Label, "WIN2", "theme_2", 0},
    {"beginGame", WidgetKind::Button, "WIN2", "theme_2", 0},
    {"leader_button", WidgetKind::Button, "WIN2", "theme_2", 41},
    {"Home", WidgetKind::Button, "WIN2", "theme_2", 0},
    {"WIN", WidgetKind::Window, "", "theme_3", 0},
    {"LBL", WidgetKind::Label, "WIN", "theme_2", 0},
    {"WIN3", WidgetKind::Window, "", "theme_3", 0},
    {"Score", WidgetKind::Label, "WIN3", "theme_2", 0},
    {"Go_menu", WidgetKind::SquareButton, "WIN3", "theme_3", 10},
    {"Reload", WidgetKind::SquareButton, "WIN3", "theme_3", 3},
};
// Expected only above level 1, since there is no level below it to go to.
const Expect kPrevious{"Previous", WidgetKind::SquareButton, "WIN3", "theme_3", 43};
// Next and Next_Level exist together or not at all: the level must be below 15 and the best above
// 1.
const Expect kNext{"Next", WidgetKind::Button, "WIN2", "theme_2", 6};
const Expect kNextLevel{"Next_Level", WidgetKind::SquareButton, "WIN3", "theme_3", 6};

// Compares one widget with its row. The ASSERT leaves only this function, so when a widget is
// missing the caller's loop still goes on to the next.
void checkWidget(PlayWorld& w, const Expect& e, double scale) {
  SCOPED_TRACE(e.name);
  const Widget* wd = w.gui.find(e.name);
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(wd->kind(), e.kind);
  // A window has no parent, which is turned into the empty name used in the table.
  EXPECT_EQ(wd->parent() == nullptr ? std::string() : wd->parent()->name(), e.parent);
  EXPECT_EQ(wd->theme().name, e.theme);
  EXPECT_EQ(wd->icon(), e.icon);
  // Score is drawn at three quarters of the common scale, for example 0.525 where the others have
  // 0.7.
  EXPECT_DOUBLE_EQ(wd->scale(), std::string(e.name) == "Score" ? 0.75 * scale : scale);
  const bool button = e.kind == WidgetKind::Button || e.kind == WidgetKind::SquareButton;
  // Both kinds of button are partly see-through; windows and labels are not.
  EXPECT_DOUBLE_EQ(wd->opacity(), button ? 0.75 : 1.0);
}

struct BuildCase {
  const char* name;
  int level;
  double best;
};

class WindowsTable : public ::testing::TestWithParam<BuildCase> {};

// Works out from level and best which optional controls belong on the screen, then checks the set
// of widgets, their captions, which windows show, and their places. The same two flags, previous
// and next, steer all of these.
TEST_P(WindowsTable, WindowsAndControlsAtBuild) {
  const BuildCase& c = GetParam();
  PlayWorld w;
  // The key must belong to operation 4, which the screen is opened with below, or the best would
  // not be found.
  w.setBest("divLevel" + std::to_string(c.level), c.best);
  w.enter(4, c.level);
  const bool previous = c.level > 1;
  // The best must be above 1, not merely above 0: a best of 1 gives no way forward and 2 does.
  const bool next = c.level < 15 && c.best > 1;

  std::vector<Expect> expected = kAlways;
  if (previous) expected.push_back(kPrevious);
  if (next) {
    expected.push_back(kNext);
    expected.push_back(kNextLevel);
  }
  for (const auto& e : expected) checkWidget(w, e, 1);
  // The loop above finds missing widgets; the count finds surplus ones. Level 1 without a best has
  // 18, level 7 with a best of 50 has 21.
  EXPECT_EQ(w.gui.count(), expected.size());
  EXPECT_EQ(w.gui.exists("Previous"), previous);
  EXPECT_EQ(w.gui.exists("Next"), next);
  EXPECT_EQ(w.gui.exists("Next_Level"), next);

  // Created in this order, each later window above the earlier ones.
  std::vector<std::string> windows;
  for (const auto& n : w.gui.names())
    if (w.gui.find(n)->kind() == WidgetKind::Window) windows.push_back(n);
  // Relies on names giving the widgets in the order they were made.
  EXPECT_EQ(windows, (std::vector<std::string>{"Bonus", "WIN2", "WIN", "WIN3"}));

  // Follows the pointer from find without a test, so it may only be used for names that exist in
  // this case; Next is asked for under its flag for that reason.
  const auto cap = [&](const char* n) { return w.gui.find(n)->caption(); };
  EXPECT_EQ(cap("Bonus"), "Bonus Question");
  EXPECT_EQ(cap("WIN2"), "New Game?    Level " + std::to_string(c.level));
  EXPECT_EQ(cap("WIN"), "Question");
  EXPECT_EQ(cap("WIN3"), "");
  EXPECT_EQ(cap("Bonus_Q"), std::string(17, ' '));
  for (int i = 1; i <= 4; ++i) {
    const std::string b = "bonus_Button" + std::to_string(i);
    EXPECT_EQ(w.gui.find(b)->caption(), std::string(21, ' '));
    // Compared as an optional, so a button without the property fails just as one marked correct
    // does.
    EXPECT_EQ(w.gui.property(b, "correct"), std::optional<bool>(false));
  }
  // The cast drops the decimals that to_string would print for a double: 50 instead of 50.000000.
  EXPECT_EQ(cap("High_score"), "Best IQ = " + std::to_string(static_cast<int>(c.best)));
  EXPECT_EQ(cap("Current_score"), "Current IQ = 0");
  EXPECT_EQ(cap("beginGame"), "Begin");
  EXPECT_EQ(cap("leader_button"), "Leader Boards");
  EXPECT_EQ(cap("Home"), "Home");
  EXPECT_EQ(cap("LBL"), "Label");
  EXPECT_EQ(cap("Score"), "IQ = 0");
  if (next) {
    EXPECT_EQ(cap("Next"), "Next");
  }

  // Which window shows when the screen is built.
  EXPECT_FALSE(w.gui.find("Bonus")->visible());
  EXPECT_TRUE(w.gui.find("WIN2")->visible());
  EXPECT_FALSE(w.gui.find("WIN")->visible());
  EXPECT_TRUE(w.gui.find("WIN3")->visible());

  // Placement.
  const auto b = [&](const char* n) { return w.gui.find(n)->bounds(); };
  const auto win2 = b("WIN2");
  EXPECT_DOUBLE_EQ(win2.x, 0);
  EXPECT_DOUBLE_EQ(win2.y, 0);
  EXPECT_DOUBLE_EQ(win2.w, 320);
  EXPECT_DOUBLE_EQ(win2.h, 480);
  const auto win3 = b("WIN3");
  EXPECT_DOUBLE_EQ(win3.x, 0);
  EXPECT_DOUBLE_EQ(win3.w, 320);
  // The bar's height is left open; what counts is that it ends exactly at the bottom edge of the
  // screen.
  EXPECT_DOUBLE_EQ(win3.y + win3.h, 480);
  EXPECT_GE(win3.y, 425);  // over the dark bar
  const auto win = b("WIN");
  EXPECT_DOUBLE_EQ(win.x + win.w / 2, 160);
  // The top edge lies at 312 of 480, whatever the height of the window.
  EXPECT_DOUBLE_EQ(win.y, 0.65 * 480);
  const auto bonus = b("Bonus");
  EXPECT_DOUBLE_EQ(bonus.x + bonus.w / 2, 160);
  // Half a unit of play is allowed in the vertical centre, while the horizontal one must be exact.
  EXPECT_NEAR(bonus.y + bonus.h / 2, 240, 0.5);

  // Order: top to bottom in WIN2 and Bonus, left to right in WIN3 with Score at the right end.
  std::vector<std::string> column{"High_score", "Current_score", "beginGame"};
  // Next belongs between beginGame and leader_button, so it has to be added at this point of the
  // list.
  if (next) column.push_back("Next");
  column.push_back("leader_button");
  column.push_back("Home");
  // Starts at 1 to compare each control with the one before. A top edge equal to the bottom edge
  // above passes, so controls may touch but not overlap.
  for (std::size_t i = 1; i < column.size(); ++i)
    EXPECT_GE(b(column[i].c_str()).y, b(column[i - 1].c_str()).y + b(column[i - 1].c_str()).h) << column[i];
  const std::vector<std::string> stack{"Bonus_Q", "bonus_Button1", "bonus_Button2", "bonus_Button3", "bonus_Button4"};
  for (std::size_t i = 1; i < stack.size(); ++i)
    EXPECT_GE(b(stack[i].c_str()).y, b(stack[i - 1].c_str()).y + b(stack[i - 1].c_str()).h) << stack[i];
  // Built left to right with the optional squares in their places, so that neighbours are compared
  // rightly in each case.
  std::vector<std::string> row{"Go_menu"};
  if (previous) row.push_back("Previous");
  row.push_back("Reload");
  if (next) row.push_back("Next_Level");
  row.push_back("Score");
  for (std::size_t i = 1; i < row.size(); ++i)
    EXPECT_GE(b(row[i].c_str()).x, b(row[i - 1].c_str()).x + b(row[i - 1].c_str()).w) << row[i];
  EXPECT_LE(b("Score").x + b("Score").w, 320);
  // Beyond the order, each control has to lie within the height of the bar and not stick out above
  // it or below the screen.
  for (const auto& n : row) {
    const auto r = b(n.c_str());
    EXPECT_GE(r.y, win3.y) << n;
    EXPECT_LE(r.y + r.h, 480) << n;
  }
}

// The levels are both ends and one between. Level 15 with a best of 50 shows that a good best
// offers no next level there; bests of 1 and 2 lie on the two sides of the limit.
INSTANTIATE_TEST_SUITE_P(Build, WindowsTable,
                         ::testing::Values(BuildCase{"Level1Best0", 1, 0}, BuildCase{"Level1Best50", 1, 50},
                                           BuildCase{"Level7Best0", 7, 0}, BuildCase{"Level7Best50", 7, 50},
                                           BuildCase{"Level15Best0", 15, 0}, BuildCase{"Level15Best50", 15, 50},
                                           BuildCase{"Level7Best1", 7, 1}, BuildCase{"Level7Best2", 7, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Windows, TabletScaleShrinksEveryWidgetAndScoreMore) {
  PlayWorld w(PlaySetup{.GUIScale = 0.7});
  // A best of 9 on level 4 brings all three optional controls onto the screen, so the smaller
  // scale is checked on each of them.
  w.setBest("addLevel4", 9);
  w.enter(1, 4);
  std::vector<Expect> all = kAlways;
  all.push_back(kPrevious);
  all.push_back(kNext);
  all.push_back(kNextLevel);
  for (const auto& e : all) checkWidget(w, e, 0.7);
  EXPECT_DOUBLE_EQ(w.gui.find("Score")->scale(), 0.525);
  // Sizes given in units or percent keep their size on the screen.
  EXPECT_DOUBLE_EQ(w.gui.find("WIN2")->bounds().h, 480);
}

// The two taps use controls of different themes, Reload with theme_3 and leader_button with
// theme_2, so a cue taken from one fixed theme would fail. The press cue comes before the release
// cue.
TEST(Windows, ButtonsPlayPressAndReleaseCuesOfTheirOwnTheme) {
  PlayWorld w;
  w.enter(1, 2);
  // Drops the sounds of the build; the next read then holds only what the touch causes.
  w.state();
  // A touch on the bottom bar itself sounds nothing.
  const auto bar = w.gui.find("WIN3")->bounds();
  // Three units below the bar's upper edge, a point on the window itself and not on a control.
  w.tapAt(bar.x + 150, bar.y + 3);
  EXPECT_EQ(w.state()["sounds"], json::array());

  EXPECT_EQ(w.run("tap Reload")["hit"], "Reload");
  EXPECT_EQ(w.state()["sounds"], json({"themes/theme_3/snd_button.mp3", "themes/theme_3/snd_slidertick.mp3"}));
  w.wait(1000);

  w.globals.gc_or_else = false;  // the provider's view opens without a login
  w.state();
  w.run("tap leader_button");
  const json s = w.state();
  EXPECT_EQ(s["sounds"], json({"themes/theme_2/snd_button.mp3", "themes/theme_2/snd_slidertick.mp3"}));
  EXPECT_TRUE(logged(s, "go to leader boards"));
  EXPECT_EQ(s["gamenet"]["views"].size(), 1u) << s["gamenet"].dump();
}

TEST(Windows, LeaderBoardsOpenForTheOperationsIndex) {
  // A new world for each operation, so that the list of views holds just the one opened here.
  for (int op = 1; op <= 4; ++op) {
    PlayWorld w;
    w.logIn();
    w.enter(op, 1);
    w.run("tap leader_button");
    const json views = w.state()["gamenet"]["views"];
    ASSERT_EQ(views.size(), 1u) << views.dump();
    // Searches the printed form of the view, so the check does not depend on which field carries
    // the id.
    EXPECT_NE(views.dump().find(std::string(game::operationByIndex(op).leaderboardId)), std::string::npos)
        << views.dump();
  }
}

// Each read of the state gives the adverts asked for since the last, so a count of 1 after each
// control means one request per build and not a growing total.
TEST(Windows, EveryBuildAsksForOneFullScreenAdvert) {
  PlayWorld w;
  w.setBest("addLevel3", 5);
  w.enter(1, 3);
  EXPECT_EQ(w.state()["ads"]["fullscreen"].size(), 1u);
  // The order matters: the best saved for level 3 makes Next_Level available there, and only the
  // step to level 4 and back uses Previous. The levels run 3, 3, 4, 3.
  for (const char* control : {"Reload", "Next_Level", "Previous"}) {
    ASSERT_TRUE(w.run(std::string("tap ") + control)["ok"].get<bool>()) << control;
    w.wait(1000);
    EXPECT_EQ(w.state()["ads"]["fullscreen"].size(), 1u) << control;
  }
  w.run("tap Go_menu");
  w.wait(1000);
  // Going to the menu builds no play screen and so must ask for nothing.
  EXPECT_EQ(w.state()["ads"]["fullscreen"].size(), 0u);
}

// A saved value that cannot serve is taken as missing, said in one line; the screen is built.
struct BadInput {
  const char* name;
  // Passed to the world's setup. The rows for a missing value turn it off and store nothing.
  bool seeded;
  const char* box;
  const char* key;
  // Nothing is stored when this is empty, which is how a missing value is tested.
  std::optional<engine::Value> value;
  double expectT;
  double expectBest;
  int lines;  // saved-data lines about the key
};

class BadInputTable : public ::testing::TestWithParam<BadInput> {};

// Opens operation 3 at level 2, which is why the rows for the best use the key multLevel2.
TEST_P(BadInputTable, FallsBackWithOneLine) {
  const BadInput& c = GetParam();
  PlayWorld w(PlaySetup{.seed = c.seeded});
  if (c.value) w.storeValue(c.box, c.key, *c.value);
  w.enter(3, 2);
  const json s = w.state();
  ASSERT_TRUE(s["game"].is_object());
  EXPECT_DOUBLE_EQ(s["game"]["T"].get<double>(), c.expectT);
  EXPECT_DOUBLE_EQ(s["game"]["SavedScore"].get<double>(), c.expectBest);
  int lines = 0;
  for (const auto& l : s["log"]) {
    const std::string line = l;
    // Both the prefix and the key must match, so a line about some other saved value is not
    // counted. That matters where the world starts unseeded and more than one value may be
    // missing.
    if (line.rfind("saved data:", 0) == 0 && line.find(c.key) != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, c.lines) << s["log"].dump();
  EXPECT_EQ(s["game"]["spaces"].size(), 48u);
  EXPECT_TRUE(w.gui.find("WIN2")->visible());
  EXPECT_EQ(w.gui.find("High_score")->caption(), "Best IQ = " + std::to_string(static_cast<int>(c.expectBest)));
}

// The timer accepts 5000 and 15000 themselves and falls back to 5000 outside them. TimerLowest
// gives the same number as the fallback, so only its count of 0 lines shows that the value was
// accepted. A best falls back to 0, and both the negative and the very large one are refused.
INSTANTIATE_TEST_SUITE_P(
    SavedData, BadInputTable,
    ::testing::Values(BadInput{"TimerGood", true, "settings", "timer", engine::Value(12000.0), 12000, 0, 0},
                      BadInput{"TimerLowest", true, "settings", "timer", engine::Value(5000.0), 5000, 0, 0},
                      BadInput{"TimerHighest", true, "settings", "timer", engine::Value(15000.0), 15000, 0, 0},
                      BadInput{"TimerMissing", false, "settings", "timer", std::nullopt, 5000, 0, 1},
                      BadInput{"TimerBoolean", true, "settings", "timer", engine::Value(true), 5000, 0, 1},
                      BadInput{"TimerTooLong", true, "settings", "timer", engine::Value(20000.0), 5000, 0, 1},
                      BadInput{"TimerTooShort", true, "settings", "timer", engine::Value(100.0), 5000, 0, 1},
                      BadInput{"BestGood", true, "scores", "multLevel2", engine::Value(77.0), 5000, 77, 0},
                      BadInput{"BestMissing", false, "scores", "multLevel2", std::nullopt, 5000, 0, 1},
                      BadInput{"BestBoolean", true, "scores", "multLevel2", engine::Value(false), 5000, 0, 1},
                      BadInput{"BestNegative", true, "scores", "multLevel2", engine::Value(-3.0), 5000, 0, 1},
                      BadInput{"BestHuge", true, "scores", "multLevel2", engine::Value(2e9), 5000, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing
