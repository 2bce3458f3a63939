// Tests of frame animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/display/group.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/sprite.hpp"

namespace zorbel::engine {
namespace {

// Checks frame animations by stepping time by hand at 60 Hz, without a window. A test takes a
// sprite from the animator, sets its speed and range and, in most cases, moves it into the scene;
// each call of frame() then runs the frame listeners, through which the animator advances its
// sprites. File names count from 1 while frame indexes count from 0, so frame 0 shows
// explode1.png.
std::vector<std::string> numbered(const std::string& stem, int count) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back(stem + std::to_string(i) + ".png");
  return files;
}

class SpriteTest : public ::testing::Test {
 protected:
  SpriteTest() { log.setSink({}); }

  void frame() { frames.run(kFrameMs); }

  // About 16.7 ms. At the base rate of 30 frames per second a sprite changes its picture every
  // second step.
  static constexpr double kFrameMs = 1000.0 / 60;
  Log log;
  FrameListeners frames;
  Assets assets{"/nonexistent-assets", log};
  // Built from frames and assets, so it must come after them. The scene is declared last and
  // therefore destroyed first, while the animator its sprites came from is still there.
  SpriteAnimator animator{frames, assets};
  Group scene;
};

TEST_F(SpriteTest, OncePlayedExplosionShowsEveryFrameThenLeavesItsGroup) {
  auto made = animator.newSprite(numbered("explode", 9), 60, 60);
  made->setSpeed(0.5);
  made->setRemoveAtEnd(true);
  made->playAll(1);
  Sprite& s = scene.insert(std::move(made));
  const std::weak_ptr<void> life = s.lifeToken();
  EXPECT_EQ(s.kind(), NodeKind::Sprite);
  EXPECT_EQ(s.file(), "explode1.png");

  // 9 frames at half the base rate.
  const double allMs = 9 * 1000 / (Sprite::kBaseFramesPerSecond * 0.5);
  std::vector<std::size_t> shown{0};
  double t = 0;
  while (!life.expired() && t < 2000) {
    if (s.frame() != shown.back()) shown.push_back(s.frame());
    EXPECT_EQ(s.file(), "explode" + std::to_string(s.frame() + 1) + ".png");
    frame();
    t += kFrameMs;
  }
  EXPECT_TRUE(life.expired());
  EXPECT_NEAR(t, allMs, kFrameMs);
  EXPECT_EQ(shown, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(scene.numChildren(), 0u);
  EXPECT_EQ(animator.liveCount(), 0u);
  // With nothing left to animate the animator asks for no more frames.
  EXPECT_EQ(frames.liveCount(), 0u);
}

TEST_F(SpriteTest, LoopingShimmerCyclesWithoutEnd) {
  auto made = animator.newSprite(numbered("square", 8), 45, 45);
  made->setSpeed(0.4);
  made->playAll(0);
  Sprite& s = scene.insert(std::move(made));
  int steps = 0;
  std::size_t last = s.frame();
  for (int f = 0; f < 600; ++f) {
    frame();
    if (s.frame() != last) {
      EXPECT_EQ(s.frame(), (last + 1) % 8);
      last = s.frame();
      ++steps;
    }
  }
  // 10 s at 0.4 of the base rate.
  EXPECT_NEAR(steps, 10 * Sprite::kBaseFramesPerSecond * 0.4, 1);
  EXPECT_TRUE(s.playing());
  EXPECT_EQ(scene.numChildren(), 1u);
}

TEST_F(SpriteTest, RangePlayedTwiceStopsOnItsLastFrameAndStaysWhenNotAskedToGo) {
  auto made = animator.newSprite(numbered("cube", 6), 40, 40);
  // Frames 2 to 4, both included and counted from 0, played twice.
  made->play(2, 4, 2);
  Sprite& s = scene.insert(std::move(made));
  std::vector<std::size_t> shown{s.frame()};
  int ends = 0;
  // Six pictures at 30 per second take 200 ms and 60 steps take 1000 ms, so the later steps check
  // that the end is not reported again.
  for (int f = 0; f < 60; ++f) {
    // Stepped by hand here, as the animator does, to see the end reported once.
    if (s.advance(kFrameMs)) ++ends;
    if (s.frame() != shown.back()) shown.push_back(s.frame());
  }
  EXPECT_EQ(shown, (std::vector<std::size_t>{2, 3, 4, 2, 3, 4}));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(s.playing());
  EXPECT_EQ(s.frame(), 4u);
  EXPECT_EQ(scene.numChildren(), 1u);
}

TEST_F(SpriteTest, SpeedFactorScalesTheBaseRateAndZeroHolds) {
  auto made = animator.newSprite(numbered("cube", 6), 40, 40);
  made->playAll(0);
  made->setSpeed(0);
  Sprite& s = scene.insert(std::move(made));
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_EQ(s.frame(), 0u);
  s.setSpeed(60 / Sprite::kBaseFramesPerSecond);  // one frame per 60 Hz step
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(s.frame(), 5u);
}

TEST_F(SpriteTest, DestroyedSpritesAreDroppedAndEndingsInOneFrameAllGo) {
  std::vector<std::weak_ptr<void>> lives;
  for (int i = 0; i < 3; ++i) {
    auto made = animator.newSprite(numbered("explode", 9), 60, 60);
    made->setSpeed(0.5);
    made->setRemoveAtEnd(true);
    made->playAll(1);
    lives.push_back(scene.insert(std::move(made)).lifeToken());
  }
  auto loose = animator.newSprite(numbered("explode", 9), 60, 60);
  loose->setRemoveAtEnd(true);  // in no group: it just stops
  loose->playAll(1);
  frame();
  // One of them goes with its scene part before it ends.
  scene.remove(scene.child(1));
  EXPECT_TRUE(lives[1].expired());
  // Two sprites remain in the scene, and the loose one is counted although it belongs to no group.
  EXPECT_EQ(animator.liveCount(), 3u);
  // Sprites 0 and 2 started together at the same speed, so both end in the same step and are
  // removed while the animator is working through its sprites.
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_TRUE(lives[0].expired());
  EXPECT_TRUE(lives[2].expired());
  EXPECT_EQ(scene.numChildren(), 0u);
  EXPECT_FALSE(loose->playing());
  EXPECT_EQ(loose->frame(), 8u);
  // The loose sprite has stopped but the test still owns it, so the animator still counts it.
  EXPECT_EQ(animator.liveCount(), 1u);
}

TEST_F(SpriteTest, AHugeStepEndsAOncePlayedRangeAtOnce) {
  auto s = animator.newSprite(numbered("explode", 9), 60, 60);
  s->playAll(1);
  // The range lasts 300 ms at the base rate; a step far beyond that must stop on the last frame
  // and not run past it.
  EXPECT_TRUE(s->advance(1e12));
  EXPECT_EQ(s->frame(), 8u);
  s->playAll(0);
  // A range without end has no last frame to stop on, so the step must wrap to some valid index;
  // which one is left open.
  EXPECT_FALSE(s->advance(1e12));
  EXPECT_TRUE(s->playing());
  EXPECT_LT(s->frame(), 9u);
}

TEST_F(SpriteTest, MissingFramesAreReportedOnceAndDrawnAsPlaceholders) {
  const std::size_t before = log.history().size();
  auto s = animator.newSprite({"gone1.png", "gone2.png"});
  // No size was given and no image could be read, so the placeholder's own width is used.
  EXPECT_EQ(s->width(), 32);
  EXPECT_TRUE(s->missing());
  EXPECT_EQ(log.history().size(), before + 2);
  auto again = animator.newSprite({"gone1.png"});
  // A file already reported as missing stays known across sprites, so gone1.png adds no second
  // line.
  EXPECT_EQ(log.history().size(), before + 2);
  // An empty frame list still gives something to show.
  auto empty = animator.newSprite({}, 10, 10);
  EXPECT_EQ(empty->frameCount(), 1u);
  empty->playAll(1);
  // Ten steps are about 167 ms, more than the 33 ms that the single frame lasts.
  for (int f = 0; f < 10; ++f) frame();
  EXPECT_FALSE(empty->playing());
}

}  // namespace
}  // namespace zorbel::engine
