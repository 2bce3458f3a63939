// Tests of the asset finder's choice of image file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

// The file drawn for a picture: the nearest density at or below the content scale, and that
// density's uncompressed twin when there is one (never a twin of another density).
TEST(Assets, BestImageFileTakesTheDensityThenItsRawTwin) {
  testing::TempDir dir;
  for (const char* name : {"bg.png", "bg@2x.png", "bg@2x.bmp", "bg@4x.png", "icon.png", "icon@2x.png", "sky.bmp"})
    std::ofstream(dir.path() / name) << "x";
  Log log;
  log.setSink(nullptr);
  Assets assets(dir.path(), log);
  struct Case {
    double scale;
    const char* file;
    const char* drawn;
  };
  const Case cases[] = {
      {1, "bg.png", "bg.png"},        {2, "bg.png", "bg@2x.bmp"},     {3, "bg.png", "bg@2x.bmp"},
      {4, "bg.png", "bg@4x.png"},     {2, "icon.png", "icon@2x.png"}, {1, "sky.bmp", "sky.bmp"},
      {2, "none.png", "none.png"},
  };
  for (const Case& c : cases) {
    assets.setContentScale(c.scale);
    EXPECT_EQ(assets.bestImageFile(c.file), dir.path() / c.drawn) << c.file << " at " << c.scale;
  }
}

}  // namespace
}  // namespace zorbel::engine
