// Damage under an opaque cover drawn later: what is left to draw, on each of the four sides.
#include <gtest/gtest.h>

#include <string>

#include "engine/sdl/sdl_painter.hpp"

namespace zorbel::engine::sdl {
namespace {

struct TrimCase {
  const char* name;
  ScreenBox cover;
  ScreenBox left;  // of the damaged box {10, 20, 50, 60}
};

class DamageTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(DamageTrim, LeavesExactlyWhatTheCoverDoesNotHide) {
  const TrimCase& c = GetParam();
  const ScreenBox damaged{10, 20, 50, 60};
  const ScreenBox got = Painter::trimUnder(damaged, c.cover);
  EXPECT_EQ(got, c.left) << "left " << got.x0 << "," << got.y0 << " - " << got.x1 << "," << got.y1;
  // Whatever is left, together with the cover, still holds every damaged pixel.
  for (int y = damaged.y0; y < damaged.y1; ++y)
    for (int x = damaged.x0; x < damaged.x1; ++x) {
      const ScreenBox p{x, y, x + 1, y + 1};
      ASSERT_TRUE(got.contains(p) || c.cover.contains(p)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, DamageTrim,
    ::testing::Values(
        // A cover as wide as the box, over its top or bottom part; as tall, over its left or right part.
        TrimCase{"Top", {0, 0, 60, 30}, {10, 30, 50, 60}}, TrimCase{"Bottom", {10, 45, 50, 70}, {10, 20, 50, 45}},
        TrimCase{"Left", {0, 20, 25, 60}, {25, 20, 50, 60}}, TrimCase{"Right", {41, 0, 90, 90}, {10, 20, 41, 60}},
        // Covers that end one pixel inside the box's edge take exactly that one row or column.
        TrimCase{"TopRow", {10, 20, 50, 21}, {10, 21, 50, 60}}, TrimCase{"BottomRow", {10, 59, 50, 60}, {10, 20, 50, 59}},
        TrimCase{"LeftColumn", {10, 20, 11, 60}, {11, 20, 50, 60}},
        TrimCase{"RightColumn", {49, 20, 50, 60}, {10, 20, 49, 60}},
        // Hidden whole, or not trimmable: a cover short of a whole side, in the middle, or beside it.
        TrimCase{"Whole", {10, 20, 50, 60}, {}}, TrimCase{"Corner", {0, 0, 30, 30}, {10, 20, 50, 60}},
        TrimCase{"Middle", {20, 30, 40, 50}, {10, 20, 50, 60}}, TrimCase{"Beside", {50, 20, 70, 60}, {10, 20, 50, 60}},
        TrimCase{"Above", {10, 0, 50, 20}, {10, 20, 50, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::engine::sdl
