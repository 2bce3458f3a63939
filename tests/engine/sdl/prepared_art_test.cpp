// Prepared art and baked pictures kept within a byte limit: what goes first, what never
// goes, and that what comes back draws what it drew.
#include "engine/sdl/sdl_prepared.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/log.hpp"
#include "engine/sdl/sdl_fonts.hpp"
#include "engine/sdl/sdl_handles.hpp"
#include "engine/sdl/sdl_painter.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine::sdl {
namespace {

constexpr int kSide = 16;
constexpr std::size_t kPiece = kSide * kSide * 4;

// Boxes under names, made as pictures or as textures; counts how often each is painted.
class Boxes {
 public:
  Boxes(bool textures, std::size_t most, std::size_t mostBytes)
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(textures ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr),
        art(renderer_.get(), most, mostBytes) {
    art.makePictures(!textures);
  }

  const PreparedArt::Piece* get(const std::string& name, int side = kSide) {
    return art.box(name, side, side, [this, name](SDL_Renderer* r) {
      ++painted[name];
      SDL_SetRenderDrawColor(r, 200, 60, 20, 255);
      SDL_RenderClear(r);
    });
  }
  // Draws `names` in a frame of their own; whether every one came out.
  bool frame(const std::vector<std::string>& names) {
    art.nextFrame();
    bool all = true;
    for (const auto& n : names) all = get(n) != nullptr && all;
    return all;
  }
  int paintings() const {
    int n = 0;
    for (const auto& [name, times] : painted) n += times;
    return n;
  }

 private:
  SurfacePtr surface_;
  RendererPtr renderer_;

 public:
  PreparedArt art;
  std::map<std::string, int> painted;
};

class PreparedArtCache : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Kinds, PreparedArtCache, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Textures" : "Pictures"; });

TEST_P(PreparedArtCache, TheLeastRecentlyDrawnGoFirst) {
  Boxes b(GetParam(), 100, 3 * kPiece);
  ASSERT_TRUE(b.frame({"a"}));
  ASSERT_TRUE(b.frame({"b"}));
  ASSERT_TRUE(b.frame({"c"}));
  ASSERT_TRUE(b.frame({"a"}));  // drawn again: now the most recent
  ASSERT_TRUE(b.frame({}));
  ASSERT_TRUE(b.frame({}));
  ASSERT_TRUE(b.frame({"d"}));
  EXPECT_EQ(b.art.bytes(), 3 * kPiece);
  EXPECT_EQ(b.art.size(), 3u);
  EXPECT_FALSE(b.art.overflowed());
  // The three kept come without painting; only b went.
  ASSERT_TRUE(b.frame({"a", "c", "d"}));
  EXPECT_EQ(b.paintings(), 4);
  ASSERT_TRUE(b.frame({"b"}));
  EXPECT_EQ(b.painted["b"], 2);
}

TEST_P(PreparedArtCache, WhatTheLastTwoFramesDrewStaysPastTheLimitAndIsNotMadeAgain) {
  Boxes b(GetParam(), 100, 3 * kPiece);
  const std::vector<std::string> set{"a", "b", "c", "d", "e"};
  // Five in one frame against room for three: none goes while it may still be drawn.
  b.art.nextFrame();
  const PreparedArt::Piece* first = b.get("a");
  ASSERT_NE(first, nullptr);
  for (const auto& n : set) ASSERT_NE(b.get(n), nullptr) << n;
  EXPECT_EQ(first->w, kSide);  // still the piece it was
  EXPECT_EQ(b.art.size(), 5u);
  EXPECT_TRUE(b.art.overflowed());
  // The same set frame after frame, each time with one new piece: nothing is painted twice.
  for (int f = 0; f < 20; ++f) {
    std::vector<std::string> names = set;
    names.push_back("new" + std::to_string(f));
    ASSERT_TRUE(b.frame(names)) << f;
  }
  for (const auto& [name, times] : b.painted) EXPECT_EQ(times, 1) << name;
  // The old new ones went; the set and the last two frames' new ones are what is left.
  EXPECT_EQ(b.art.size(), set.size() + 2);
  EXPECT_EQ(b.art.bytes(), (set.size() + 2) * kPiece);
}

TEST_P(PreparedArtCache, ChurnStaysWithinTheLimitBytesAndPieces) {
  struct Limit {
    std::size_t most, bytes;
  };
  for (const Limit& l : {Limit{100, 10 * kPiece}, Limit{6, 100 * kPiece}}) {
    Boxes b(GetParam(), l.most, l.bytes);
    std::vector<std::size_t> made;  // bytes of the piece each frame made
    for (int f = 0; f < 300; ++f) {
      b.art.nextFrame();
      // A fixed piece every frame, and one of a size seen never before or long ago.
      ASSERT_NE(b.get("fixed"), nullptr);
      const int side = 4 + (f * 7) % 29;
      ASSERT_NE(b.get("churn" + std::to_string(f), side), nullptr);
      made.push_back(static_cast<std::size_t>(side) * side * 4);
      const std::size_t lastTwo = kPiece + made.back() + (made.size() > 1 ? made[made.size() - 2] : 0);
      EXPECT_LE(b.art.bytes(), std::max(l.bytes, lastTwo)) << f;
      EXPECT_LE(b.art.size(), std::max<std::size_t>(l.most, 3)) << f;
    }
    EXPECT_EQ(b.painted["fixed"], 1);
  }
}

TEST(PreparedArtRepeats, OnlyAPieceAskedForInTwoFramesIsMade) {
  Boxes b(false, 100, 1000 * kPiece);
  b.art.setOnlyRepeated(true);
  b.art.nextFrame();
  EXPECT_EQ(b.get("still"), nullptr);
  EXPECT_EQ(b.get("still"), nullptr);  // twice in one frame is still one sighting
  b.art.nextFrame();
  EXPECT_NE(b.get("still"), nullptr);
  EXPECT_EQ(b.painted["still"], 1);
  // A box whose size, so its key, changes every frame, as a pop's does, is never made.
  for (int f = 0; f < 40; ++f) {
    b.art.nextFrame();
    EXPECT_EQ(b.get("pop" + std::to_string(f), 8 + f), nullptr) << f;
    EXPECT_NE(b.get("still"), nullptr) << f;
  }
  EXPECT_EQ(b.paintings(), 1);
  EXPECT_EQ(b.art.bytes(), kPiece);

  // A picture asked for `now` (the other frames of a sprite) is made at its first sighting.
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(s.get(), nullptr, 0xFF102030u);
  const Picture art = Picture::fromSurface(*s);
  bool made = false;
  EXPECT_EQ(b.art.picture("frame1.png", 20, 20, 0, 255, &made, &art), nullptr);
  EXPECT_FALSE(made);
  const PreparedArt::Piece* now = b.art.picture("frame2.png", 20, 20, 0, 255, &made, &art, true);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(made);
  EXPECT_EQ(now->w, 20);
}

// ---- baked pictures ----

constexpr int kW = 320, kH = 480;

struct Frame {
  SurfacePtr target{SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888)};
  RendererPtr renderer{SDL_CreateSoftwareRenderer(target.get())};
};

bool samePixels(const SDL_Surface& a, const SDL_Surface& b, std::string& where) {
  for (int y = 0; y < a.h; ++y) {
    const auto* ra = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(a.pixels) + y * a.pitch);
    const auto* rb = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(b.pixels) + y * b.pitch);
    for (int x = 0; x < a.w; ++x)
      if ((ra[x] & 0xFFFFFFu) != (rb[x] & 0xFFFFFFu)) {
        where = std::to_string(x) + "," + std::to_string(y);
        return false;
      }
  }
  return true;
}

TEST(BakedPictures, PastTheLimitTheLeastRecentlyDrawnGoAndComeBackWithTheirPixels) {
  testing::TempDir dir;
  Log log;
  log.setSink(nullptr);
  Assets assets(dir.path(), log);
  Fonts fonts(assets);
  Stage stage;
  // Three baked columns of translucent rounded boxes over a gradient, and a loose box above them.
  {
    auto& bg = stage.sceneLayer().insert(std::make_unique<Rect>(320, 480));
    bg.setAnchor(0, 0);
    bg.setGradient({20, 40, 90, 255}, {200, 120, 30, 255});
  }
  std::vector<Group*> columns;
  for (int c = 0; c < 3; ++c) {
    auto& g = stage.sceneLayer().insert(std::make_unique<Group>());
    g.setBaked(true);
    for (int i = 0; i < 6; ++i) {
      auto& r = g.insert(std::make_unique<Rect>(90, 60));
      r.setAnchor(0, 0);
      r.setPosition(c * 105 + 5, i * 78 + 10.5);
      r.setGradient({static_cast<std::uint8_t>(80 * c), 200, 90, 180}, {250, static_cast<std::uint8_t>(40 * i), 10, 220});
      r.setCornerRadius(9);
    }
    columns.push_back(&g);
  }
  auto& loose = stage.sceneLayer().insert(std::make_unique<Rect>(30, 30));
  loose.setAnchor(0, 0);
  loose.setPosition(20, 20);
  loose.setFill({250, 250, 250, 160});

  Frame shown;
  Painter painter(shown.renderer.get(), assets, fonts, shown.target.get());
  ASSERT_TRUE(painter.compositing());
  const auto draw = [&](bool full) {
    painter.drawBoxes(stage, painter.damage(stage, kW, kH, full));
    SDL_RenderFlush(shown.renderer.get());
    stage.clearDirty();
  };
  const auto expectFull = [&](const char* when) {
    Frame fresh;
    Painter reference(fresh.renderer.get(), assets, fonts, fresh.target.get());
    reference.drawStage(stage, kW, kH);
    std::string where;
    EXPECT_TRUE(samePixels(*shown.target, *fresh.target, where)) << when << ": first at " << where;
  };
  draw(true);
  const std::size_t all = painter.layerBytes();
  ASSERT_GT(all, 0u);
  // Room for little more than one column: the two not drawn for a while go.
  painter.setKeptLimit(1u << 20, all / 2);
  for (int f = 0; f < 4; ++f) {
    loose.setPosition(20 + f, 20);  // over the first column only
    draw(false);
  }
  EXPECT_LE(painter.layerBytes(), all / 2);
  expectFull("with two columns gone");
  // The loose box over the others: each is baked again where it is drawn.
  for (int c = 1; c < 3; ++c) {
    loose.setPosition(c * 105 + 30, 200);
    draw(false);
    expectFull(c == 1 ? "over the second column" : "over the third column");
  }
  stage.root().invalidate();
  draw(false);
  expectFull("everything drawn again");
}

// Lines of text, one new each frame, as a clock or a question brings: what is kept stays
// within the bytes of a screen, and the line shown draws as a fresh painter draws it.
TEST(TextLines, KeptWithinTheBytesOfAScreen) {
  testing::TempDir dir;
  std::vector<std::filesystem::path> files{"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"};
  if (const char* assetDir = std::getenv("ZORBEL_ASSET_DIR"))
    files.insert(files.begin(), std::filesystem::path(assetDir) / "Harrowprint.ttf");
  std::error_code ec;
  bool copied = false;
  for (const auto& f : files) copied = copied || std::filesystem::copy_file(f, dir.path() / "Lines.ttf", ec);
  ASSERT_TRUE(copied) << "no font to test with";
  TtfSession ttf;
  ASSERT_TRUE(ttf.ok());
  Log log;
  log.setSink(nullptr);
  Assets assets(dir.path(), log);
  Fonts fonts(assets);
  FontMeasurer measurer(fonts);
  assets.setMeasurer(&measurer);
  Stage stage;
  auto& line = stage.sceneLayer().insert(assets.newText("", "Lines", 40));
  line.setPosition(160, 240);
  Frame shown;
  Painter painter(shown.renderer.get(), assets, fonts, shown.target.get());
  const std::size_t limit = Painter::limitFor(std::size_t{kW} * kH * 4, Painter::kTextScreens);
  std::size_t biggest = 0;
  for (int f = 0; f < 400; ++f) {
    line.setText("line " + std::to_string(f * 7919) + " of many");
    painter.drawBoxes(stage, painter.damage(stage, kW, kH, f == 0));
    stage.clearDirty();
    biggest = std::max(biggest, painter.textBytes());
    // Past it by no more than the lines of the last two frames (some 70 KiB each).
    ASSERT_LE(painter.textBytes(), limit + 2 * 128 * 1024) << f;
  }
  // Far more lines than the limit holds were made: the limit was what kept them down.
  EXPECT_GT(biggest, limit / 2);
  Frame fresh;
  Painter reference(fresh.renderer.get(), assets, fonts, fresh.target.get());
  reference.drawStage(stage, kW, kH);
  painter.drawStage(stage, kW, kH);
  std::string where;
  EXPECT_TRUE(samePixels(*shown.target, *fresh.target, where)) << "first at " << where;
}

}  // namespace
}  // namespace zorbel::engine::sdl
