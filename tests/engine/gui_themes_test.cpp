// Tests of the game's five theme records, their caption contrast and their art sheets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "themes/themes.hpp"

namespace zorbel::themes {
namespace {

using engine::gui::Theme;

TEST(GuiThemes, TheFiveRecordsCarryTheirOwnValues) {
  struct Row {
    double caption, control, offset, iconOffset;
  };
  const Row rows[] = {{18, 20, -2, 0}, {20, 18, -2, 0}, {18, 16, -2, 0}, {18, 16, -8, 30}, {18, 16, -2, 6}};
  const auto all = allThemes();
  ASSERT_EQ(all.size(), 5u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Theme& t = all[i];
    SCOPED_TRACE(t.name);
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(t.name, "theme_" + n);
    EXPECT_EQ(t.folder, "themes/theme_" + n + "/");
    EXPECT_EQ(t.captionFont, "Harrowprint");
    EXPECT_EQ(t.controlFont, "Harrowprint");
    EXPECT_EQ(t.captionSize, rows[i].caption);
    EXPECT_EQ(t.controlTextSize, rows[i].control);
    EXPECT_EQ(t.captionOffset, rows[i].offset);
    EXPECT_EQ(t.windowIconOffset, rows[i].iconOffset);
    EXPECT_THAT(t.cues, ::testing::ElementsAre("snd_button.mp3", "snd_release.mp3", "snd_slidertick.mp3",
                                               "snd_type.mp3", "snd_switch.mp3"));
    EXPECT_EQ(t.frameOpacity, 1);
    EXPECT_EQ(t.windowShadow.offset, 10);
    EXPECT_EQ(t.windowShadow.radius, 8);
    EXPECT_EQ(t.windowShadow.opacity, 0.32);
    EXPECT_EQ(t.windowIconSize, 32);
    EXPECT_EQ(t.buttonIconSize, 26);
    EXPECT_EQ(t.textMargin, 4);
    EXPECT_EQ(t.disabledOpacity, 0.5);
  }
}

// Light text on a dark shadow in theme_1 and theme_3, dark text on a light one in theme_2.
TEST(GuiThemes, CaptionColoursContrastWithTheirShadows) {
  auto light = [](engine::Color c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  for (const Theme& t : {theme_1(), theme_3()}) {
    EXPECT_GT(light(t.captionColor), 200) << t.name;
    EXPECT_LT(light(t.captionShadowColor), 80) << t.name;
  }
  EXPECT_LT(light(theme_2().captionColor), 80);
  EXPECT_GT(light(theme_2().captionShadowColor), 200);
}

// The generated art: every theme folder holds both sheets at their sizes, 1x to 4x,
// and loading the five themes reports nothing missing.
TEST(GuiThemes, TheBuiltSheetsAreThereAtEveryDensity) {
  const char* dir = std::getenv("ZORBEL_ASSET_DIR");
  if (dir == nullptr) GTEST_SKIP() << "ZORBEL_ASSET_DIR is not set";
  const std::filesystem::path root(dir);
  for (int n = 1; n <= 5; ++n) {
    const auto folder = root / ("themes/theme_" + std::to_string(n));
    for (int k = 1; k <= 4; ++k) {
      // Appended, not "@" + to_string(): GCC 12 at -O3 warns falsely on the inlined insert (-Wrestrict).
      const std::string suffix = k == 1 ? "" : std::string("@").append(std::to_string(k)).append("x");
      auto widgets = engine::readPngSize(folder / ("gfx_widgets" + suffix + ".png"));
      auto icons = engine::readPngSize(folder / ("gfx_icons" + suffix + ".png"));
      ASSERT_TRUE(widgets && icons) << folder << " " << suffix;
      EXPECT_EQ(*widgets, std::make_pair(512 * k, 512 * k));
      EXPECT_EQ(*icons, std::make_pair(256 * k, 256 * k));
    }
  }
  engine::EngineOptions o;
  o.assetRoot = root;
  engine::Engine e(o);
  e.log.setSink({});
  engine::gui::Gui gui(e);
  loadThemes(gui);
  EXPECT_THAT(gui.themeNames(), ::testing::ElementsAre("theme_1", "theme_2", "theme_3", "theme_4", "theme_5"));
  EXPECT_THAT(e.log.drain(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace zorbel::themes
