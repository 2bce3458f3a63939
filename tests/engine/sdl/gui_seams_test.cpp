// Window skins at window scales that are not whole numbers: their pieces meet without a seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/sdl/pixel_image.hpp"

namespace zorbel::engine::gui {
namespace {

namespace fs = std::filesystem;

struct SeamCase {
  const char* name;
  int windowW, windowH;  // the letterboxed window a 640 x 960 screen is shown in
  double x, y, w, h;     // the window's place in content units
};

class Seams : public ::testing::TestWithParam<SeamCase> {
 protected:
  Seams()
      : root_(fs::temp_directory_path() / ("zorbel-seams-" + std::to_string(std::random_device{}()))),
        engine_(options(root_)),
        gui_(engine_) {
    engine_.log.setSink({});
  }
  ~Seams() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static EngineOptions options(const fs::path& root) {
    // The art first: the engine looks for it as it starts.
    fs::create_directories(root / "themes/white");
    std::string error;
    // Every frame of the sheet opaque white, so a gap between two pieces shows the black beneath.
    EXPECT_TRUE(writePng(PixelImage(512, 512, Color{255, 255, 255, 255}), root / "themes/white/gfx_widgets.png", error))
        << error;
    EXPECT_TRUE(writePng(PixelImage(256, 256, Color{255, 255, 255, 0}), root / "themes/white/gfx_icons.png", error))
        << error;
    EngineOptions o;
    o.headless = true;
    o.assetRoot = root;
    o.backend.headless = true;
    o.backend.screenWidth = 640;
    o.backend.screenHeight = 960;
    return o;
  }

  fs::path root_;
  Engine engine_;
  Gui gui_;
};

TEST_P(Seams, AWindowsPiecesMeetOnEveryRowAndColumn) {
  const SeamCase& c = GetParam();
  std::string error;
  ASSERT_TRUE(engine_.startBackend(error)) << error;
  Theme white;
  white.name = "white";
  white.folder = "themes/white/";
  ASSERT_TRUE(gui_.loadTheme(white));
  WindowDesc d;
  d.name = "w";
  d.theme = "white";
  d.shadow = false;
  d.place = Place::at(Length::units(c.x), Length::units(c.y), Length::units(c.w), Length::units(c.h));
  ASSERT_TRUE(gui_.create(d));
  Backend& b = *engine_.backend();
  b.resizeWindow(c.windowW, c.windowH);
  engine_.stage.root().invalidate();
  engine_.drawFrame();
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  PixelRect content;
  ASSERT_TRUE(b.shownWindow(shown, w, h, content));
  const double k = static_cast<double>(content.w) / 320;
  // Every pixel wholly inside the window: its edge pixels may be partly covered.
  const int x0 = content.x + static_cast<int>(std::ceil(c.x * k)), x1 = content.x + static_cast<int>((c.x + c.w) * k);
  const int y0 = content.y + static_cast<int>(std::ceil(c.y * k)), y1 = content.y + static_cast<int>((c.y + c.h) * k);
  ASSERT_LT(x0 + 10, x1);
  ASSERT_LT(y0 + 10, y1);
  int seamRows = 0, seamColumns = 0;
  std::string first;
  for (int y = y0; y < y1; ++y) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) {
      if (shown[static_cast<std::size_t>(y) * w + x] == 0xFFFFFFu) continue;
      if (first.empty()) first = std::to_string(x) + "," + std::to_string(y);
      ++dark;
    }
    seamRows += dark > (x1 - x0) / 4 ? 1 : 0;
  }
  for (int x = x0; x < x1; ++x) {
    int dark = 0;
    for (int y = y0; y < y1; ++y) dark += shown[static_cast<std::size_t>(y) * w + x] != 0xFFFFFFu ? 1 : 0;
    seamColumns += dark > (y1 - y0) / 4 ? 1 : 0;
  }
  EXPECT_EQ(seamRows, 0) << "first pixel that is not the skin's at " << first;
  EXPECT_EQ(seamColumns, 0) << "first pixel that is not the skin's at " << first;
  EXPECT_EQ(first, "");
}

INSTANTIATE_TEST_SUITE_P(
    Scales, Seams,
    ::testing::Values(SeamCase{"Window600x1000", 600, 1000, 35, 312.5, 250, 90},  // 1.875 x
                      SeamCase{"Fullscreen1920x1080", 1920, 1080, 0, 430, 320, 50},  // 2.25 x
                      SeamCase{"OddPlace", 600, 1000, 33.3, 101.7, 201.1, 150.3},
                      SeamCase{"Screen640x960", 640, 960, 35, 312.5, 250, 90}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::engine::gui
