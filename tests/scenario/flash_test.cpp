// Nothing on the play screen flashes more than three times in any second over more than 1 % of
// the screen, with a flash counted as WCAG counts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

// sRGB channel to linear light, by table: the test reads millions of pixels.
const std::array<float, 256>& linear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

float luminance(std::uint32_t p) {
  const auto& t = linear();
  return 0.2126f * t[(p >> 16) & 0xff] + 0.7152f * t[(p >> 8) & 0xff] + 0.0722f * t[p & 0xff];
}

// Counts, pixel by pixel, the changes of relative luminance of 0.1 or more that alternate in
// direction with the darker side below 0.8: two of them make a flash.
class FlashCounter {
 public:
  static constexpr int kFramesPerSecond = 60;
  static constexpr int kMostChanges = 6;  // three flashes

  void add(const std::vector<std::uint32_t>& frame) {
    if (pixels_.empty()) pixels_.resize(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) step(pixels_[i], luminance(frame[i]));
    ++frame_;
  }

  // The share of the screen that flashed more than three times within some second.
  double failingShare() const {
    std::size_t failing = 0;
    for (const Pixel& p : pixels_) failing += p.failed ? 1 : 0;
    return pixels_.empty() ? 0 : static_cast<double>(failing) / static_cast<double>(pixels_.size());
  }

 private:
  struct Pixel {
    float anchor = -1;  // the luminance of the last turning point
    signed char direction = 0;
    bool failed = false;
    std::array<int, kMostChanges + 1> changes{};  // frame numbers of the latest changes, a ring
    int count = 0;
  };

  void step(Pixel& p, float l) {
    if (p.anchor < 0) {
      p.anchor = l;
      return;
    }
    const float d = l - p.anchor;
    const bool darkerBelow = std::min(l, p.anchor) < 0.8f;
    if (p.direction >= 0 && d <= -0.1f && darkerBelow) {
      change(p, -1, l);
    } else if (p.direction <= 0 && d >= 0.1f && darkerBelow) {
      change(p, 1, l);
    } else if ((p.direction > 0 && l > p.anchor) || (p.direction < 0 && l < p.anchor)) {
      p.anchor = l;  // still going the same way: the turning point moves with it
    }
  }

  void change(Pixel& p, signed char direction, float l) {
    p.direction = direction;
    p.anchor = l;
    p.changes[static_cast<std::size_t>(p.count % (kMostChanges + 1))] = frame_;
    ++p.count;
    // Seven changes within one second are more than three flashes in it.
    if (p.count > kMostChanges &&
        frame_ - p.changes[static_cast<std::size_t>(p.count % (kMostChanges + 1))] < kFramesPerSecond)
      p.failed = true;
  }

  std::vector<Pixel> pixels_;
  int frame_ = 0;
};

TEST(Flashing, APlayedGameFlashesOverLessThanOnePercentOfTheScreen) {
  Harness h({"--ads", "off", "--gamenet", "silent"});
  enterLevel(h, "Add", 1);
  h.run("tap beginGame");
  h.run("wait 500");
  engine::Engine& e = h.app().engine();
  e.setDrawFrames(true);
  FlashCounter counter;
  std::vector<std::uint32_t> pixels;
  // Four seconds at 60 frames a second, marking the right space halfway so that a cube falls.
  for (int f = 0; f < 4 * FlashCounter::kFramesPerSecond; ++f) {
    if (f == 2 * FlashCounter::kFramesPerSecond) {
      const auto s = h.state();
      for (const auto& sp : s["game"]["spaces"])
        if (sp["value"] == s["game"]["answer"]) {
          EXPECT_TRUE(h.run("tapspace " + sp["id"].dump())["ok"].get<bool>());
          break;
        }
    }
    h.run(f % 3 == 2 ? "wait 16" : "wait 17");
    e.drawFrame();
    int w = 0, hgt = 0;
    ASSERT_TRUE(e.backend()->fullFrame(e.stage, pixels, w, hgt));
    counter.add(pixels);
  }
  const double share = counter.failingShare();
  std::cout << "  flashing more than three times a second: " << share * 100 << " % of the screen\n";
  EXPECT_LE(share, 0.01);
}

// The counter itself, on a pixel made to flash at known rates.
TEST(Flashing, TheCounterCountsFlashesAsPairsOfOpposingChanges) {
  struct Case {
    int periodFrames;  // a full dark-light-dark cycle
    std::uint32_t dark, light;
    bool fails;
  };
  for (const Case c : {Case{12, 0x000000, 0xffffff, true},    // five flashes a second
                       Case{24, 0x000000, 0xffffff, false},   // two and a half
                       Case{12, 0x303030, 0x383838, false},   // a step far below 0.1
                       Case{12, 0xf0f0f0, 0xffffff, false}}) {  // both sides above 0.8
    FlashCounter counter;
    for (int f = 0; f < 120; ++f) counter.add({(f % c.periodFrames) < c.periodFrames / 2 ? c.dark : c.light});
    EXPECT_EQ(counter.failingShare() > 0, c.fails) << c.periodFrames << " frames a cycle";
  }
}

}  // namespace
}  // namespace zorbel::testing
