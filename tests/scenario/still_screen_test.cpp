// Without moving pictures the play screen does not change while nothing happens; with them it does.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

// The frame drawn in full now.
std::vector<std::uint32_t> frame(Harness& h) {
  engine::Engine& e = h.app().engine();
  e.setDrawFrames(true);
  e.drawFrame();
  std::vector<std::uint32_t> pixels;
  int w = 0, hgt = 0;
  // EXPECT and not ASSERT, because GoogleTest's fatal checks need a function that returns void.
  // Frame drawing stays switched on after the first call.
  EXPECT_TRUE(e.backend()->fullFrame(e.stage, pixels, w, hgt));
  return pixels;
}

// Frames of different size give the larger size, which cannot be 0, so they do not pass as equal.
std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// Has to run before the harness is made on the same folder. The log is declared before the store,
// so it outlives the store that was given it.
void saveMotion(const std::filesystem::path& data, bool on) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  engine::Box settings = store->openBox(data::settingsBox);
  settings.store(data::motionKey, on);
  settings.save();
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<bool> saved;  // the player's own choice, if made
  bool still;
};

TEST(StillScreen, TwoFramesHalfASecondApartMatchOnlyWithoutMotion) {
  // Without a saved choice the system's wish decides; a saved one wins over it.
  const Case cases[] = {
      {"moving by default", {}, std::nullopt, false},
      {"the system asks for less motion", {"--reduced-motion", "on"}, std::nullopt, true},
      {"the player turned it off", {}, false, true},
      {"the player's choice wins over the system's", {"--reduced-motion", "on"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    // Tests that a choice exists, not what it is: a saved false is written too, while nullopt
    // leaves the store untouched.
    if (c.saved) saveMotion(data.path(), *c.saved);
    std::vector<std::string> args{"--ads", "off", "--gamenet", "silent"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Harness h(args, data.path());
    enterLevel(h, "Add", 1);
    h.run("tap beginGame");
    h.run("wait 2600");
    const nlohmann::json s = h.state();
    // Both frames are meant to show the question; from another phase, a change of phase could
    // account for the difference.
    ASSERT_EQ(s["game"]["phase"], "Question");
    EXPECT_EQ(s["globals"]["motion"], !c.still);
    EXPECT_EQ(s["game"]["motion"], !c.still);
    const auto before = frame(h);
    h.run("wait 500");
    const auto after = frame(h);
    if (c.still) {
      EXPECT_EQ(differing(before, after), 0u);
    } else {
      // Asks for more than 1000 changed pixels, so that a stray one does not count as motion.
      EXPECT_GT(differing(before, after), 1000u);
    }
  }
}

// A marked space shows the marker; with motion, the fire's particles too, and only then.
TEST(StillScreen, AMarkedSpaceShowsTheMarkerAloneWithoutMotion) {
  for (const bool moving : {true, false}) {
    SCOPED_TRACE(moving ? "moving" : "still");
    std::vector<std::string> args{"--ads", "off", "--gamenet", "silent"};
    if (!moving) args.insert(args.end(), {"--reduced-motion", "on"});
    Harness h(args);
    enterLevel(h, "Add", 1);
    h.run("tap beginGame");
    h.run("wait 1200");
    const nlohmann::json asked = h.state();
    int wrong = -1;
    // Keeps the last space that has a text label and a value other than the answer; any wrong one
    // would do. -1 remains if there is none, and the assertion below stops the test.
    for (const auto& sp : asked["game"]["spaces"])
      if (sp["value"] != asked["game"]["answer"] && sp["label"].is_string()) wrong = sp["id"].get<int>();
    ASSERT_GE(wrong, 0);
    ASSERT_TRUE(h.run("tapspace " + std::to_string(wrong))["ok"].get<bool>());
    h.run("wait 300");
    const auto marked = frame(h);
    const nlohmann::json s = h.state();
    EXPECT_TRUE(s["game"]["marker"]["visible"].get<bool>());
    EXPECT_EQ(s["game"]["emitter"]["alpha"].get<double>(), moving ? 1.0 : 0.0);
    if (moving) {
      EXPECT_GT(s["particles"].get<int>(), 0);
    } else {
      EXPECT_EQ(s["particles"].get<int>(), 0);
      h.run("wait 500");
      EXPECT_EQ(differing(marked, frame(h)), 0u);
    }
  }
}

// Moving pictures turned off in More settings: the next play screen is built still.
TEST(StillScreen, TheSwitchTakesEffectOnTheNextPlayScreen) {
  Harness h({"--ads", "off", "--gamenet", "silent"});
  // Past the 4000 ms loading screen; open alerts are closed before the taps begin.
  h.run("wait 4400");
  closeAlerts(h);
  for (const char* line : {"wait 700", "tap Play", "wait 700", "tap settings", "wait 700", "tap moreSettings",
                           "wait 700", "tap motionSwitch", "wait 100"})
    ASSERT_TRUE(h.run(line)["ok"].get<bool>()) << line;
  // The tap changes the running game and the saved box at once, before any play screen is built.
  nlohmann::json s = h.state();
  EXPECT_EQ(s["globals"]["motion"], false);
  EXPECT_EQ(s["boxes"]["settings"]["motion"], false);
  // A play screen takes its motion when it is built, so a level is entered after the switch. The
  // windows close in the reverse of their opening order.
  for (const char* line : {"tap More_Settings_Window.close", "wait 700", "tap Settings_Window.close", "wait 700",
                           "tap Add", "wait 700", "tap Level1", "wait 1000", "tap beginGame", "wait 2600"})
    ASSERT_TRUE(h.run(line)["ok"].get<bool>()) << line;
  s = h.state();
  ASSERT_EQ(s["scene"], "level");
  EXPECT_EQ(s["game"]["motion"], false);
  const auto before = frame(h);
  h.run("wait 500");
  EXPECT_EQ(differing(before, frame(h)), 0u);
}

}  // namespace
}  // namespace zorbel::testing
