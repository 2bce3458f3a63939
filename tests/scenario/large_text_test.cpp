// Large text: the factor in state as the saved setting gives it, and captions drawn that much taller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/gui.hpp"
#include "play_helpers.hpp"
#include "shell/startup.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Writes one value into the settings box of `zorbel.db` in `data`. It has to run before the
// Harness is built on that directory, so that the factor is read from an already saved setting.
void saveSetting(const std::filesystem::path& data, const std::string& key, const engine::Value& v) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  engine::Box settings = store->openBox(data::settingsBox);
  settings.store(key, v);
  // A failed ASSERT returns from this helper only: the calling test is marked as failed but still
  // goes on.
  ASSERT_TRUE(settings.save());
}

TEST(LargeText, TheFactorFollowsTheSavedSetting) {
  struct Case {
    const char* name;
    std::optional<engine::Value> saved;
    double textScale;
  };
  const Case cases[] = {
      {"never chosen", std::nullopt, 1},
      {"off", engine::Value{false}, 1},
      {"on", engine::Value{true}, 1.25},
      {"not a boolean reads as its default", engine::Value{1.0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    // The "never chosen" case writes nothing, so it starts without the key, unlike "off", which
    // saves an explicit false.
    if (c.saved) saveSetting(data.path(), std::string(data::largeTextKey), *c.saved);
    Harness h({"--ads", "off", "--gamenet", "silent"}, data.path());
    h.run("wait 100");
    EXPECT_DOUBLE_EQ(h.state()["globals"]["textScale"].get<double>(), c.textScale);
  }
}

// The height in pixels of a widget's drawn caption: the rows that change when it is blanked.
int glyphHeight(Harness& h, const std::string& name) {
  engine::Engine& e = h.app().engine();
  engine::gui::Gui& gui = h.app().startup().gui();
  e.setDrawFrames(true);
  // Draws one frame and reads its pixels back, giving the width through `w`. The check is an
  // EXPECT because ASSERT can't be used in a lambda that returns a value.
  auto frame = [&](int& w) {
    std::vector<std::uint32_t> pixels;
    int hgt = 0;
    e.drawFrame();
    EXPECT_TRUE(e.backend()->fullFrame(e.stage, pixels, w, hgt));
    return pixels;
  };
  // Taken before the caption is blanked, so it keeps both the rectangle and the text to put back.
  const json wd = h.state()["widgets"][name];
  int w = 0;
  const auto with = frame(w);
  const std::string caption = wd["caption"].get<std::string>();
  gui.setCaption(name, " ");
  const auto without = frame(w);
  // Puts the text back, as callers go on to measure other widgets and read the state of the same
  // Harness.
  gui.setCaption(name, caption);
  // Widget positions are in content units, 320 across. A frame 1280 pixels wide gives a scale of
  // 4, so x = 10 starts at pixel 40.
  const double scale = w / 320.0;
  const int x0 = static_cast<int>(wd["x"].get<double>() * scale);
  const int x1 = static_cast<int>((wd["x"].get<double>() + wd["w"].get<double>()) * scale);
  const int y0 = static_cast<int>(wd["y"].get<double>() * scale);
  // A window's caption lies in its caption bar; the controls below it are left out.
  const double tall = wd["kind"] == "window" ? 40 : wd["h"].get<double>();
  const int y1 = static_cast<int>((wd["y"].get<double>() + tall) * scale);
  int top = -1, bottom = -1;
  // Clipped to the frame, so a widget reaching past an edge never indexes outside the pixels. The
  // frame's height is the pixel count divided by its width.
  for (int y = std::max(0, y0); y < std::min(static_cast<int>(with.size()) / w, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (with[i] == without[i]) continue;
      // The first row that differs fixes `top` and each later one moves `bottom`. One differing
      // pixel settles a row, hence the break.
      if (top < 0) top = y;
      bottom = y;
      break;
    }
  // Both ends count: rows 100 to 124 are 25 pixels. With no row changed the result is 0, which the
  // callers refuse by asserting more than 20.
  return top < 0 ? 0 : bottom - top + 1;
}

TEST(LargeText, CaptionsAreDrawnAQuarterTallerOrMore) {
  struct Screen {
    const char* name;
    std::vector<std::string> taps;
    std::vector<std::string> widgets;
  };
  const Screen screens[] = {
      {"menu", {}, {"Play"}},
      {"Game Menu", {"Play"}, {"WIN1", "Add", "Go_back"}},
      {"Settings", {"Play", "settings"}, {"Settings_Window", "OnOff", "LBL_DRAG1"}},
  };
  // A phone of the content's shape, so that content units map straight onto its pixels.
  for (const Screen& s : screens) {
    std::map<std::string, int> heights[2];
    // `large` is also the index into `heights`: 0 holds the normal sizes, 1 the large ones. Each
    // pass has its own data directory, so the setting can't carry over.
    for (const bool large : {false, true}) {
      TempDir data;
      if (large) saveSetting(data.path(), std::string(data::largeTextKey), engine::Value{true});
      Harness h({"--ads", "off", "--gamenet", "silent", "--device", "iphone", "--screen", "1280x1920", "--pixel-ratio",
                 "3"},
                data.path());
      h.run("wait 4400");
      closeAlerts(h);
      h.run("wait 700");
      for (const auto& t : s.taps) {
        // Stops at a failed tap, since the widgets would otherwise be measured on the wrong
        // screen.
        ASSERT_TRUE(h.run("tap " + t)["ok"].get<bool>()) << t;
        h.run("wait 700");
      }
      for (const auto& name : s.widgets) heights[large][name] = glyphHeight(h, name);
    }
    for (const auto& name : s.widgets) {
      SCOPED_TRACE(std::string(s.name) + " " + name);
      const int made = heights[0][name], large = heights[1][name];
      // Without this a caption that drew nothing would pass the comparison below, as any height is
      // at least 1.25 times 0.
      ASSERT_GT(made, 20);
      std::cout << "  " << s.name << " " << name << ": " << made << " px, large " << large << " px\n";
      // A pixel of rounding at either end.
      EXPECT_GE(large + 1, 1.25 * made) << made << " px, then " << large << " px";
    }
  }
}

// The switch in More settings: the factor and the captions of the window it sits in change at once,
// and back again.
TEST(LargeText, TheSwitchTakesEffectAtOnce) {
  Harness h({"--ads", "off", "--gamenet", "silent", "--device", "iphone", "--screen", "1280x1920", "--pixel-ratio",
             "3"});
  h.run("wait 4400");
  closeAlerts(h);
  for (const char* line : {"wait 700", "tap Play", "wait 700", "tap settings", "wait 700", "tap moreSettings",
                           "wait 700"})
    ASSERT_TRUE(h.run(line)["ok"].get<bool>()) << line;
  const int made = glyphHeight(h, "motionLabel");
  ASSERT_GT(made, 20);
  ASSERT_TRUE(h.run("tap largeTextSwitch")["ok"].get<bool>());
  h.run("wait 100");
  nlohmann::json s = h.state();
  EXPECT_DOUBLE_EQ(s["globals"]["textScale"].get<double>(), 1.25);
  // The tap also stores the choice in the settings box, besides changing the factor in use.
  EXPECT_EQ(s["boxes"]["settings"]["largeText"], true);
  const int large = glyphHeight(h, "motionLabel");
  EXPECT_GE(large + 1, 1.25 * made) << made << " px, then " << large << " px";
  // Larger text must not outgrow its widget. Hidden widgets are skipped, so this covers what is
  // visible with More settings open.
  for (const auto& [name, w] : s["widgets"].items()) {
    if (!w["visible"].get<bool>()) continue;
    EXPECT_TRUE(w["captionFits"].get<bool>()) << name;
  }
  // The Levels window is built again in two columns, so that "Level 10" is drawn whole.
  const auto& levels = s["widgets"];
  // In two columns Level3 starts the second row, under Level1, and Level2 stands to the right.
  EXPECT_EQ(levels["Level3"]["x"], levels["Level1"]["x"]);
  EXPECT_GT(levels["Level2"]["x"].get<double>(), levels["Level1"]["x"].get<double>());
  ASSERT_TRUE(h.run("tap largeTextSwitch")["ok"].get<bool>());
  h.run("wait 100");
  s = h.state();
  EXPECT_DOUBLE_EQ(s["globals"]["textScale"].get<double>(), 1);
  // Exact, with no pixel of allowance: the same caption is drawn again at the same factor.
  EXPECT_EQ(glyphHeight(h, "motionLabel"), made);
  // Three columns again: Level4 is now the one that starts the second row.
  EXPECT_EQ(s["widgets"]["Level4"]["x"], s["widgets"]["Level1"]["x"]);
}

}  // namespace
}  // namespace zorbel::testing
