// The game with a keyboard or a controller alone, and the window's life on a desktop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "engine/store/store_reader.hpp"
#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

enum class Input { Keyboard, Controller };

// The centre of what the focus names, as `state` shows it; nothing when it is not there.
std::optional<std::pair<double, double>> centreOf(const json& s, const std::string& name) {
  if (name.rfind("space:", 0) == 0 && s["game"].is_object()) {
    const int id = std::stoi(name.substr(6));
    for (const auto& sp : s["game"]["spaces"])
      if (sp["id"] == id) return std::pair{sp["x"].get<double>(), sp["y"].get<double>()};
    return std::nullopt;
  }
  const auto& w = s["widgets"];
  if (!w.contains(name)) return std::nullopt;
  const auto& b = w[name];
  return std::pair{b["x"].get<double>() + b["w"].get<double>() / 2, b["y"].get<double>() + b["h"].get<double>() / 2};
}

// Presses `goal` (a widget's name or "space:N") as a player without a mouse would: moves the
// focus there with Tab or the arrows (the controller has only its d-pad), then Return or A.
// Answers as `tap` does, with the name hit, or ok:false when the focus cannot get there.
json pressWith(Harness& h, Input input, const std::string& goal) {
  const bool pad = input == Input::Controller;
  auto send = [&](const std::string& key) {
    static const std::map<std::string, std::string> kPad{
        {"Up", "dpad-up"}, {"Down", "dpad-down"}, {"Left", "dpad-left"}, {"Right", "dpad-right"}, {"Return", "a"}};
    return h.run(pad ? "pad " + kPad.at(key) : "key " + key);
  };
  const bool space = goal.rfind("space:", 0) == 0;
  for (int step = 0; step < 60; ++step) {
    const json s = h.state();
    const std::string focus = s["focus"].is_string() ? s["focus"].get<std::string>() : "";
    if (!focus.empty() && !s["focusShown"].get<bool>()) {
      send(pad ? "Down" : "Tab");  // the first key shows where the ring went
      continue;
    }
    if (focus == goal) {
      send("Return");
      return json{{"ok", true}, {"hit", space ? "space" + goal.substr(6) : goal}};
    }
    // The keyboard tabs through the controls and walks the board with the arrows.
    if (!pad && !space) {
      send("Tab");
      continue;
    }
    auto from = focus.empty() ? std::nullopt : centreOf(s, focus);
    if (!from) {
      send("Down");  // the first press shows the ring
      continue;
    }
    auto to = centreOf(s, goal);
    if (!to) return json{{"ok", false}, {"error", "no " + goal + " on the screen"}};
    const double dx = to->first - from->first, dy = to->second - from->second;
    const bool across = std::fabs(dx) > std::fabs(dy);
    send(across ? (dx > 0 ? "Right" : "Left") : (dy > 0 ? "Down" : "Up"));
    if (h.state()["focus"] == focus) {
      // Straight ahead is blocked: the other axis gets there by another way.
      if (across && std::fabs(dy) > 1) send(dy > 0 ? "Down" : "Up");
      else if (!across && std::fabs(dx) > 1) send(dx > 0 ? "Right" : "Left");
      else return json{{"ok", false}, {"error", "the focus is stuck on " + focus}};
    }
  }
  return json{{"ok", false}, {"error", "the focus never reached " + goal}};
}

// The automation lines of the automatic player, with every tap made by `input` instead.
json runWith(Harness& h, Input input, const std::string& line) {
  const auto words = engine::Automation::split(line);
  if (words.size() == 2 && words[0] == "tap") return pressWith(h, input, words[1]);
  if (words.size() == 2 && words[0] == "tapspace") return pressWith(h, input, "space:" + words[1]);
  return h.run(line);
}

void enterLevelWith(Harness& h, Input input, const std::string& operation, int level) {
  h.run("wait 4400");
  while (!h.state()["alerts"].empty()) ASSERT_TRUE(pressWith(h, input, "alert:1")["ok"].get<bool>());
  for (const std::string& goal : {std::string("Play"), operation, "Level" + std::to_string(level)}) {
    const json answer = pressWith(h, input, goal);
    ASSERT_TRUE(answer["ok"].get<bool>()) << goal << " -> " << answer.dump();
    h.run("wait 1000");
  }
  ASSERT_EQ(h.state()["scene"], "level");
}

class WholeGame : public ::testing::TestWithParam<Input> {};

TEST_P(WholeGame, IsPlayedToTheBonusWithoutATouch) {
  Harness h({"--ads", "off"});
  enterLevelWith(h, GetParam(), "Add", 1);
  AutoPlayer player([&h] { return h.state(); }, [&](const std::string& l) { return runWith(h, GetParam(), l); });
  const auto g = player.playGame();
  ASSERT_TRUE(g.finished);
  ASSERT_EQ(g.turns.size(), 5u);
  for (const auto& t : g.turns) EXPECT_EQ(t.tapped, t.target) << t.question;
  h.run("wait 500");
  const json last = h.state();
  EXPECT_EQ(last["boxes"]["scores"]["addLevel1"], g.score);
  EXPECT_TRUE(last["widgets"]["WIN2"]["visible"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Desktop, WholeGame, ::testing::Values(Input::Keyboard, Input::Controller),
                         [](const auto& info) { return info.param == Input::Keyboard ? "Keyboard" : "Controller"; });

TEST(Keys, TheRingIsShownByAKeyAndHiddenByATouch) {
  Harness h({"--ads", "off"});
  h.run("wait 4400");
  while (!h.state()["alerts"].empty()) h.run("alert 1");
  EXPECT_TRUE(h.state()["focus"].is_null()) << "no focus before a key";
  h.run("key Tab");
  EXPECT_EQ(h.state()["focus"], "Play");
  // A touch elsewhere hides the ring; Return then shows it again before it presses anything.
  h.run("touch began 5 5");
  h.run("touch ended 5 5");
  h.run("key Return");
  h.run("wait 1000");
  EXPECT_FALSE(h.state()["widgets"]["WIN1"]["visible"].get<bool>()) << "the first Return only showed the ring";
  h.run("key Return");
  h.run("wait 1000");
  EXPECT_TRUE(h.state()["widgets"]["WIN1"]["visible"].get<bool>());
}

TEST(Keys, EscapeClosesTheFrontWindowAndLeavesThePlayScreen) {
  Harness h({"--ads", "off"});
  enterLevelWith(h, Input::Keyboard, "Add", 1);
  h.run("key Escape");
  h.run("wait 1500");
  const json s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  // In the menu, the Levels window has a close button: Escape goes back as it does.
  ASSERT_TRUE(pressWith(h, Input::Keyboard, "Play")["ok"].get<bool>());
  h.run("wait 1000");
  ASSERT_TRUE(pressWith(h, Input::Keyboard, "Add")["ok"].get<bool>());
  h.run("wait 1000");
  ASSERT_TRUE(h.state()["widgets"]["LVL_MENU"]["visible"].get<bool>());
  h.run("key Escape");
  h.run("wait 1000");
  const json back = h.state();
  EXPECT_FALSE(back["widgets"]["LVL_MENU"]["visible"].get<bool>());
  EXPECT_TRUE(back["widgets"]["WIN1"]["visible"].get<bool>());
}

// Where Tab goes from the ring's place, the first press only showing it, until it comes round.
std::vector<std::string> tabRound(Harness& h) {
  h.run("key Tab");
  std::vector<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    const json f = h.state()["focus"];
    const std::string name = f.is_string() ? f.get<std::string>() : "(none)";
    if (!seen.empty() && name == seen.front()) break;
    seen.push_back(name);
    h.run("key Tab");
  }
  return seen;
}

TEST(Keys, TabGoesRoundTheFrontWindowOnly) {
  struct Case {
    const char* window;
    std::vector<std::string> args;
    std::function<void(Harness&)> open;
    std::vector<std::string> round;
  };
  const auto menuTo = [](std::vector<std::string> taps) {
    return [taps](Harness& h) {
      h.run("wait 4400");
      closeAlerts(h);
      for (const auto& t : taps) {
        ASSERT_TRUE(h.run("tap " + t)["ok"].get<bool>()) << t;
        h.run("wait 400");
      }
    };
  };
  const auto toBonus = [](Harness& h) {
    enterLevel(h, "Add", 1);
    AutoPlayer::Options o;
    o.stopAtBonus = true;
    ASSERT_FALSE(autoPlayer(h).playGame(o).bonusQuestion.empty());
  };
  const std::vector<Case> cases{
      {"an alert", {}, [](Harness& h) { h.run("wait 4400"); }, {"alert:1"}},
      {"the Game Menu",
       {},
       menuTo({"Play"}),
       {"Add", "Subtract", "Multiply", "Division", "settings", "More_games", "Rate_it", "Like_Us", "Go_back"}},
      {"the Settings window", {}, menuTo({"Play", "settings"}), {"SWITCH", "SLIDER", "BUT_DRAG", "moreSettings"}},
      {"More settings",
       {},
       menuTo({"Play", "settings", "moreSettings"}),
       {"untimedSwitch", "motionSwitch", "largeTextSwitch"}},
      // Locked levels cannot be pressed, so the keys pass them by; developer mode opens two more.
      {"the Levels window", {}, menuTo({"Play", "Add"}), {"Level1"}},
      {"the Levels window in developer mode", {"--debug", "on"}, menuTo({"Play", "Add"}), {"Level1", "Level10", "Level15"}},
      // The bottom bar stands in front of "New Game?": a tap reaches it, and so do the keys.
      {"New Game?",
       {},
       [](Harness& h) { enterLevel(h, "Add", 1); },
       {"beginGame", "leader_button", "Home", "Go_menu", "Reload"}},
      {"the leaderboard",
       {},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         h.run("tap leader_button");
       },
       {"gamenet_leaderboard_close"}},
      {"the bonus question",
       {},
       toBonus,
       {"bonus_Button1", "bonus_Button2", "bonus_Button3", "bonus_Button4"}},
      {"the end of a game",
       {},
       [](Harness& h) {
         enterLevel(h, "Add", 1);
         ASSERT_TRUE(autoPlayer(h).playGame().finished);
         h.run("wait 500");
       },
       {"beginGame", "Next", "leader_button", "Home", "Go_menu", "Reload", "Next_Level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    std::vector<std::string> args{"--ads", "off"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Harness h(args);
    c.open(h);
    EXPECT_EQ(tabRound(h), c.round);
  }
}

// The volume (in percent) and the timer (in seconds) from the keys or the pad alone: a step a key,
// kept in the settings box as a lifted finger keeps it, held at the ends of the scale.
TEST(Keys, LeftAndRightStepTheValueControls) {
  struct Case {
    std::string control;
    std::string_view key;
    double start, step, min, max;  // as the control shows its value
    double saved;                  // the box's unit per shown unit
  };
  for (const Input input : {Input::Keyboard, Input::Controller}) {
    for (const Case& c : {Case{"SLIDER", data::volumeKey, 100, 10, 0, 100, 0.01},
                          Case{"BUT_DRAG", data::timerKey, 5, 1, 5, 15, 1000}}) {
      SCOPED_TRACE(c.control + (input == Input::Keyboard ? " by keys" : " by the pad"));
      Harness h({"--ads", "off"});
      h.run("wait 4400");
      closeAlerts(h);
      h.run("tap Play");
      h.run("wait 400");
      h.run("tap settings");
      h.run("wait 400");
      for (int i = 0; i < 6 && !(h.state()["focus"] == c.control && h.state()["focusShown"].get<bool>()); ++i)
        h.run("key Tab");
      ASSERT_EQ(h.state()["focus"], c.control);
      auto press = [&](const std::string& way) {
        const std::string pad = way == "Left" ? "dpad-left" : way == "Right" ? "dpad-right" : "a";
        return h.run(input == Input::Keyboard ? "key " + way : "pad " + pad);
      };
      auto shown = [&] { return h.state()["widgets"][c.control]["value"].get<double>(); };
      auto saved = [&] { return h.state()["boxes"]["settings"][std::string(c.key)].get<double>(); };
      ASSERT_DOUBLE_EQ(shown(), c.start);
      for (int i = 0; i < 20; ++i) press("Left");
      EXPECT_DOUBLE_EQ(shown(), c.min);
      EXPECT_DOUBLE_EQ(saved(), c.min * c.saved);
      press("Right");
      EXPECT_DOUBLE_EQ(shown(), c.min + c.step);
      EXPECT_DOUBLE_EQ(saved(), (c.min + c.step) * c.saved);
      EXPECT_EQ(h.state()["focus"], c.control) << "the ring stays on the value it changes";
      // Return used to tap the centre: the slider jumped to the middle of its scale.
      press("Return");
      EXPECT_DOUBLE_EQ(shown(), c.min + c.step);
      for (int i = 0; i < 20; ++i) press("Right");
      EXPECT_DOUBLE_EQ(shown(), c.max);
      EXPECT_DOUBLE_EQ(saved(), c.max * c.saved);
      // Up and Down still leave the control.
      h.run(input == Input::Keyboard ? "key Up" : "pad dpad-up");
      EXPECT_NE(h.state()["focus"], c.control);
    }
  }
}

TEST(Keys, TheBonusWindowTakesTheRingAtOnce) {
  Harness h({"--ads", "off"});
  enterLevelWith(h, Input::Keyboard, "Add", 1);
  AutoPlayer::Options o;
  o.stopAtBonus = true;
  AutoPlayer player([&h] { return h.state(); }, [&](const std::string& l) { return runWith(h, Input::Keyboard, l); });
  ASSERT_FALSE(player.playGame(o).bonusQuestion.empty());
  json s = h.state();
  ASSERT_TRUE(s["widgets"]["Bonus"]["visible"].get<bool>());
  EXPECT_EQ(s["focus"], "bonus_Button1") << "off the board at once";
  EXPECT_FALSE(s["focusShown"].get<bool>()) << "it opened by itself: the next key shows where the ring went";
  h.run("key Down");
  s = h.state();
  EXPECT_EQ(s["focus"], "bonus_Button1");
  EXPECT_TRUE(s["focusShown"].get<bool>());
  h.run("key Return");
  h.run("wait 400");  // the bonus fades out over New Game?
  s = h.state();
  EXPECT_EQ(s["game"]["bonus"]["chosen"], 1);
  EXPECT_TRUE(s["widgets"]["WIN2"]["visible"].get<bool>());
  EXPECT_EQ(s["focus"], "beginGame") << "the key that closed the bonus opened New Game?";
}

class OneButtonAlert : public ::testing::TestWithParam<Input> {};

TEST_P(OneButtonAlert, IsPressedByTheFirstReturnOrA) {
  Harness h({"--ads", "off"});
  h.run("wait 4400");
  const json alerts = h.state()["alerts"];
  ASSERT_EQ(alerts.size(), 1u);
  ASSERT_EQ(alerts[0]["buttons"].size(), 1u);
  h.run(GetParam() == Input::Keyboard ? "key Return" : "pad a");
  const json s = h.state();
  EXPECT_TRUE(s["alerts"].empty());
  EXPECT_EQ(s["focus"], "Play") << "the keys are in use: the ring comes to the screen's first control";
}

INSTANTIATE_TEST_SUITE_P(Desktop, OneButtonAlert, ::testing::Values(Input::Keyboard, Input::Controller),
                         [](const auto& info) { return info.param == Input::Keyboard ? "Keyboard" : "Controller"; });

// Each game's outcome and score as the data folder keeps them.
std::vector<std::string> gamesKept(const std::filesystem::path& data) {
  std::string why;
  auto reader = engine::StoreReader::open(data / "zorbel.db", why);
  if (!reader) return {"unreadable: " + why};
  std::vector<std::string> out;
  reader->query("SELECT outcome, score FROM games ORDER BY id", {}, [&](const engine::StoreReader::Row& r) {
    out.push_back(std::string(r.text(0).value_or("-")) + " " + std::to_string(r.integer(1).value_or(-1)));
  });
  return out;
}

TEST(Keys, EscapeMidGameLeavesExactlyAsTheHomeButtonDoes) {
  json after[2];
  std::vector<std::string> kept[2];
  for (int run = 0; run < 2; ++run) {
    Harness h({"--ads", "off"});
    enterLevel(h, "Add", 1);
    ASSERT_TRUE(h.run("tap beginGame")["ok"].get<bool>());
    h.run("wait 7000");
    json s = h.state();
    ASSERT_EQ(s["game"]["phase"], "Question");
    ASSERT_TRUE(s["widgets"]["WIN"]["visible"].get<bool>()) << "the question window is no front to close";
    h.run(run == 0 ? "tap Go_menu" : "key Escape");
    h.run("wait 1500");
    after[run] = h.state();
    kept[run] = gamesKept(h.data());
  }
  EXPECT_EQ(after[1]["scene"], "menu");
  EXPECT_EQ(kept[1], std::vector<std::string>{"left 0"}) << "the game is kept as left";
  EXPECT_EQ(kept[1], kept[0]);
  for (json& s : after) {
    s.erase("focus");
    s.erase("focusShown");
  }
  EXPECT_EQ(after[1], after[0]);
}

TEST(Keys, EscapeOnThePlayScreenClosesTheFrontWindowFirst) {
  struct Case {
    const char* front;
    bool stays;  // the first Escape closes it and the play screen stays
  };
  for (const Case& c : {Case{"the leaderboard window", true}, Case{"the bonus question, without a close button", false}}) {
    SCOPED_TRACE(c.front);
    Harness h({"--ads", "off"});
    enterLevelWith(h, Input::Keyboard, "Add", 1);
    if (c.stays) {
      ASSERT_TRUE(pressWith(h, Input::Keyboard, "leader_button")["ok"].get<bool>());
      ASSERT_TRUE(h.state()["widgets"].contains("gamenet_leaderboard"));
    } else {
      AutoPlayer::Options o;
      o.stopAtBonus = true;
      ASSERT_FALSE(autoPlayer(h).playGame(o).bonusQuestion.empty());
    }
    h.run("key Escape");
    h.run("wait 1500");
    json s = h.state();
    EXPECT_EQ(s["scene"], c.stays ? "level" : "menu");
    EXPECT_FALSE(s["widgets"].contains("gamenet_leaderboard"));
    if (!c.stays) continue;
    EXPECT_EQ(s["focus"], "leader_button") << "back to what opened it";
    h.run("key Escape");
    h.run("wait 1500");
    EXPECT_EQ(h.state()["scene"], "menu") << "then Escape leaves as Home does";
  }
}

TEST(Keys, EscapeClosesAFullScreenAdvert) {
  Harness h({"--ads", "on"});
  h.run("wait 4400");
  while (!h.state()["alerts"].empty()) h.run("alert 1");
  for (const char* goal : {"Play", "Add", "Level1"}) {
    ASSERT_TRUE(pressWith(h, Input::Keyboard, goal)["ok"].get<bool>()) << goal;
    h.run("wait 1000");
  }
  json s = h.state();
  ASSERT_TRUE(s["ads"].contains("closeButton")) << "a full-screen advert comes before the level";
  // It covers every control: the keys reach only its close button.
  h.run("key Tab");
  EXPECT_EQ(h.state()["focus"], "advert.close");
  h.run("key Escape");
  h.run("wait 500");
  s = h.state();
  EXPECT_FALSE(s["ads"].contains("closeButton"));
  EXPECT_EQ(s["scene"], "level");
}

TEST(Keys, CtrlMTurnsTheSoundOffAndOnAsTheSwitchDoes) {
  Harness h({"--ads", "off"});
  h.run("wait 4400");
  const bool before = h.state()["widgets"]["SWITCH"]["value"].get<bool>();
  h.run("key Ctrl+M");
  json s = h.state();
  EXPECT_EQ(s["widgets"]["SWITCH"]["value"].get<bool>(), !before);
  EXPECT_EQ(s["boxes"]["settings"][data::onOffKey].get<bool>(), !before);
  EXPECT_EQ(s["volume"].get<double>() == 0, before);
  h.run("key ctrl+m");
  s = h.state();
  EXPECT_EQ(s["boxes"]["settings"][data::onOffKey].get<bool>(), before);
}

// The switches of More settings from the keys alone: Return turns the one the ring is on and saves it,
// Escape goes back to the Settings window.
TEST(Keys, ReturnTurnsEachSwitchOfMoreSettingsAndEscapeGoesBack) {
  for (const char* sw : {"untimedSwitch", "motionSwitch", "largeTextSwitch"}) {
    SCOPED_TRACE(sw);
    const std::string key = std::string(sw).substr(0, std::string(sw).size() - 6);
    Harness h({"--ads", "off"});
    h.run("wait 4400");
    closeAlerts(h);
    for (const char* goal : {"Play", "settings", "moreSettings"}) {
      ASSERT_TRUE(pressWith(h, Input::Keyboard, goal)["ok"].get<bool>()) << goal;
      h.run("wait 400");
    }
    const bool before = h.state()["boxes"]["settings"][key].get<bool>();
    for (int i = 0; i < 6 && !(h.state()["focus"] == sw && h.state()["focusShown"].get<bool>()); ++i) h.run("key Tab");
    ASSERT_EQ(h.state()["focus"], sw);
    h.run("key Return");
    json s = h.state();
    EXPECT_EQ(s["widgets"][sw]["value"].get<bool>(), !before);
    EXPECT_EQ(s["boxes"]["settings"][key].get<bool>(), !before);
    h.run("key Escape");
    h.run("wait 500");
    s = h.state();
    EXPECT_FALSE(s["widgets"]["More_Settings_Window"]["visible"].get<bool>());
    EXPECT_TRUE(s["widgets"]["Settings_Window"]["visible"].get<bool>());
  }
}

TEST(Keys, CtrlQEndsTheRunAsClosingTheWindowDoes) {
  Harness h({"--ads", "off"});
  h.run("wait 4400");
  EXPECT_FALSE(h.app().engine().quitRequested());
  h.run("key Ctrl+Q");
  EXPECT_TRUE(h.app().engine().quitRequested());
}

TEST(Keys, BadNamesAreRefused) {
  Harness h({"--ads", "off"});
  EXPECT_TRUE(h.run("key Keypad Enter")["ok"].get<bool>());
  EXPECT_TRUE(h.run("key Keypad Enter up")["ok"].get<bool>());
  for (const char* line : {"key", "key Hyper+Q", "key Ctrl+", "key Return sideways", "pad x", "pad", "window",
                           "window resized", "window resized 0x100", "window resized 1e10x5", "window shaken"})
    EXPECT_FALSE(h.run(line)["ok"].get<bool>()) << line;
}

// Minimised or without focus, nothing of the game moves; it resumes where it stood.
TEST(Suspend, TheClockStandsStillWhileTheWindowIsAway) {
  Harness h({"--ads", "off"});
  enterLevelWith(h, Input::Keyboard, "Add", 1);
  ASSERT_TRUE(h.run("tap beginGame")["ok"].get<bool>());
  h.run("wait 3000");
  const json before = h.state();
  struct Case {
    const char* away;
    const char* back;
  };
  for (const Case c : {Case{"minimized", "restored"}, Case{"focus-lost", "focus-gained"}}) {
    EXPECT_TRUE(h.run(std::string("window ") + c.away)["suspended"].get<bool>()) << c.away;
    h.run("wait 15000");
    const json away = h.state();
    EXPECT_TRUE(away["suspended"].get<bool>());
    EXPECT_EQ(away["t"], before["t"]) << c.away;
    EXPECT_EQ(away["game"]["cubes"], before["game"]["cubes"]) << c.away;
    EXPECT_FALSE(h.run(std::string("window ") + c.back)["suspended"].get<bool>()) << c.back;
  }
  // Both at once: it stays away until both have come back.
  h.run("window minimized");
  h.run("window focus-lost");
  h.run("window restored");
  EXPECT_TRUE(h.state()["suspended"].get<bool>());
  h.run("window focus-gained");
  h.run("wait 1000");
  const json after = h.state();
  EXPECT_FALSE(after["suspended"].get<bool>());
  EXPECT_DOUBLE_EQ(after["t"].get<double>(), before["t"].get<double>() + 1000);
}

TEST(Window, AResizedWindowKeepsTheScreenShapeInTheMiddle) {
  Harness h({"--ads", "off"});
  json w = h.state()["window"];
  EXPECT_EQ(w["w"], 640);
  EXPECT_EQ(w["h"], 960);
  EXPECT_EQ(w["content"], (json{{"x", 0}, {"y", 0}, {"w", 640}, {"h", 960}}));
  EXPECT_FALSE(w["fullscreen"].get<bool>());
  h.run("window resized 1000x960");
  w = h.state()["window"];
  EXPECT_EQ(w["w"], 1000);
  EXPECT_EQ(w["content"], (json{{"x", 180}, {"y", 0}, {"w", 640}, {"h", 960}}));
}

}  // namespace
}  // namespace zorbel::testing
