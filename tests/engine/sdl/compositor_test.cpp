// The pixman compositor against SDL's own software renderer, and against itself clipped.
#include "engine/sdl/compositor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {
namespace {

// The pitch counts bytes, so the row is found on a byte pointer before the cast to 32-bit pixels.
// It serves both surface kinds made below, as each has four bytes a pixel. The coordinates are not
// checked; callers stay inside the surface.
std::uint32_t& at(SDL_Surface& s, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s.pixels) + y * s.pitch)[x];
}

// A w x h ARGB picture whose pixels come from `pixel` (0xAARRGGBB, straight alpha).
SurfacePtr surfaceOf(int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
  // ARGB8888 keeps alpha in the top byte, the order `pixel` answers in, so values are stored
  // without conversion.
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) at(*s, x, y) = pixel(x, y);
  return s;
}

// RGB888 has no alpha and its top byte means nothing, which is why many comparisons below mask
// with 0xFFFFFF. The default fill reads as red 0x20, green 0x30, blue 0x40.
SurfacePtr frame(int w, int h, std::uint32_t fill = 0xFF203040u) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
  SDL_FillRect(s.get(), nullptr, fill);
  return s;
}

// The largest difference over blue, green and red; the top byte is left out. Each channel becomes
// an int before the subtraction, since an unsigned difference would wrap. 0x203040 against
// 0x213540 gives 5.
int channelDiff(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// A column and a row index in red and green, so a copy shows which source pixel each of its
// pixels came from.
std::uint32_t indexPixel(int x, int y) { return 0xFF000000u | (std::uint32_t(x) << 16) | (std::uint32_t(y) << 8); }

TEST(Compositor, StretchesPickTheSourcePixelsSdlPicks) {
  struct Case {
    int sw, sh, dw, dh;
  };
  // Enlarging, shrinking and one of each, down to a single row. No source side exceeds 90, so a
  // column or row index fits in one colour byte.
  const Case cases[] = {{90, 90, 121, 121}, {90, 30, 40, 57}, {30, 33, 121, 20}, {33, 7, 57, 1},
                        {7, 64, 3, 200},   {40, 18, 20, 6},  {9, 30, 3, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    SurfacePtr art = surfaceOf(c.sw, c.sh, indexPixel);
    // SDL's renderer, blending and modulated (its slow loop), as the painter drew before.
    SurfacePtr bySdl = frame(c.dw, c.dh);
    RendererPtr r(SDL_CreateSoftwareRenderer(bySdl.get()));
    TexturePtr t(SDL_CreateTextureFromSurface(r.get(), art.get()));
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    // Only blue is modulated, and `indexPixel` leaves blue at 0, so the indices in red and green
    // come through SDL's loop unchanged.
    SDL_SetTextureColorMod(t.get(), 255, 255, 254);
    const SDL_FRect dst{0, 0, static_cast<float>(c.dw), static_cast<float>(c.dh)};
    SDL_RenderCopyF(r.get(), t.get(), nullptr, &dst);
    // SDL queues render commands. Without the flush the surface could still hold the bare ground
    // when its pixels are read below.
    SDL_RenderFlush(r.get());
    SurfacePtr byUs = frame(c.dw, c.dh);
    Compositor(*byUs).copy(Picture::fromSurface(*art), SDL_Rect{0, 0, c.dw, c.dh}, 0, 255, Compose::Over);
    int wrong = 0;
    // Only red and green are compared, as they hold the source column and row. A mismatch
    // therefore means another source pixel was picked, not that a blend was rounded differently.
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        wrong += (at(*bySdl, x, y) & 0xFFFF00u) != (at(*byUs, x, y) & 0xFFFF00u) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Compositor, APartIsSampledFromItselfAlone) {
  // A red part inside a green sheet: stretched, turned or mirrored, no green may show.
  SurfacePtr sheet = surfaceOf(30, 30, [](int x, int y) {
    // Green lies on all four sides of the part, so a sample taken past any of its edges would
    // bring green in.
    return x >= 10 && x < 20 && y >= 10 && y < 20 ? 0xFFFF0000u : 0xFF00FF00u;
  });
  const Picture p = Picture::fromSurface(*sheet);
  const SDL_Rect part{10, 10, 10, 10};
  struct Case {
    const char* what;
    Affine m;
  };
  const Case cases[] = {
      {"stretched", Affine{3.3, 0, 0, 2.7, 5.5, 6.25}},
      {"turned", Affine{2.2, 1.1, -1.1, 2.2, 40, 5}},
      {"mirrored", Affine{2.5, 0, 0, -2.5, 10, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfacePtr f = frame(80, 80, 0xFF000000u);
    Compositor(*f).copy(p, &part, c.m, 10, 10, 255, SDL_Color{255, 255, 255, 255}, Compose::Over);
    int red = 0, green = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        const std::uint32_t v = at(*f, x, y);
        red += ((v >> 16) & 0xFF) > 0 ? 1 : 0;
        green += ((v >> 8) & 0xFF) > 0 ? 1 : 0;
      }
    // The matrices enlarge the 100-pixel part to about 891, 605 and 625 pixels (3.3 * 2.7 = 8.91
    // for the first). 150 is a loose floor that stops an empty frame from passing the green check.
    EXPECT_GT(red, 150);
    EXPECT_EQ(green, 0);
  }
}

// Every kind of copy and fill, drawn whole and drawn again into boxes only: the boxes must
// hold exactly the whole frame's pixels, which is what makes damage-only frames exact.
TEST(Compositor, ClippingNeverChangesWhatIsDrawn) {
  SurfacePtr art = surfaceOf(37, 23, [](int x, int y) {
    // The first three columns are clear and the rest run from alpha 90 to 90 + 7 * 22 = 244, so
    // this art has no opaque pixel and each copy depends on what lies beneath.
    const std::uint32_t a = x < 3 ? 0 : 90 + 7 * y;
    return (a << 24) | (std::uint32_t(x * 7) << 16) | (std::uint32_t(y * 11) << 8) | 0x40u;
  });
  SurfacePtr glyph = surfaceOf(20, 12, [](int x, int y) { return (std::uint32_t((x * y * 9) & 0xFF) << 24) | 0xFFFFFFu; });
  const Picture p = Picture::fromSurface(*art), g = Picture::fromSurface(*glyph);
  // The copies below should cover both a white picture and a coloured one. If either stopped being
  // so, the test would still pass while covering less.
  ASSERT_TRUE(g.white());
  ASSERT_FALSE(p.white());
  const SDL_Rect part{5, 2, 20, 15};
  // Both frames are painted by this one list, so the clip is the only difference between them. The
  // layers overlap and many are translucent, so their order is part of the result.
  auto paint = [&](Compositor& c) {
    // The first bar runs past the left and right of the 220 x 200 frame, the second past its top
    // and bottom, so the fills are cut by the frame as well as by the boxes.
    const SDL_Rect bars[] = {{-20, 10, 300, 30}, {100, -5, 40, 400}};
    c.fill(bars, 2, SDL_Color{200, 100, 50, 120}, Compose::Over);
    c.fill(bars + 1, 1, SDL_Color{20, 80, 10, 255}, Compose::Add);
    c.copy(p, nullptr, Affine{1.7, 0, 0, 2.3, 10.4, 20.6}, 37, 23, 200, SDL_Color{255, 255, 255, 255}, Compose::Over);
    c.copy(p, &part, Affine{2, 0.9, -0.9, 2, 120.3, 40.8}, 20, 15, 255, SDL_Color{255, 255, 255, 255},
           Compose::Over);
    c.copy(p, nullptr, Affine{-1.5, 0, 0, 1.5, 180, 100}, 37, 23, 160, SDL_Color{255, 255, 255, 255}, Compose::Over);
    c.copy(p, nullptr, Affine{1, 0, 0, 1, 30, 120}, 37, 23, 255, SDL_Color{255, 120, 40, 255}, Compose::Over);
    c.copy(p, nullptr, Affine{0.8, 0, 0, 0.8, 60, 110}, 37, 23, 180, SDL_Color{90, 255, 200, 255}, Compose::Add);
    c.copy(g, nullptr, Affine{2, 0, 0, 2, 20.2, 150.7}, 20, 12, 230, SDL_Color{250, 200, 0, 255}, Compose::Over);
    c.place(p, 150, 170, Compose::Over);
  };
  SurfacePtr whole = frame(220, 200);
  {
    Compositor c(*whole);
    paint(c);
  }
  // The boxes do not overlap and several cut through the copies, where a sampling position worked
  // out from the clip instead of the whole picture would show. Together they hold 15927 pixels,
  // well over the 5000 asked for below.
  const std::vector<SDL_Rect> boxes = {{0, 0, 50, 40}, {61, 17, 33, 90}, {118, 30, 60, 25}, {140, 100, 80, 100},
                                       {15, 140, 47, 31}};
  SurfacePtr parts = frame(220, 200);
  {
    Compositor c(*parts);
    c.clipTo(boxes);
    paint(c);
  }
  int inside = 0, wrong = 0, outsideTouched = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 220; ++x) {
      const SDL_Point pt{x, y};
      const bool in = std::any_of(boxes.begin(), boxes.end(), [&](const SDL_Rect& b) { return SDL_PointInRect(&pt, &b); });
      if (in) {
        ++inside;
        wrong += at(*whole, x, y) != at(*parts, x, y) ? 1 : 0;
      } else {
        // Outside the boxes the second frame must still be the ground that `frame` filled in.
        outsideTouched += (at(*parts, x, y) & 0xFFFFFFu) != 0x203040u ? 1 : 0;
      }
    }
  EXPECT_GT(inside, 5000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(outsideTouched, 0) << "nothing is drawn outside the boxes";
}

// One translucent layer lands within a half step per rounding (premultiplying, fading,
// blending) of the exact blend, and within three steps of what SDL's loops gave before
// (they divide by 256 and truncate).
TEST(Compositor, BlendsToTheExactResultAndNearSdls) {
  // Alpha runs over the columns from 3 to 255 and the colours vary over both axes, so one copy
  // tries many pairs of alpha and colour. The last column is opaque.
  const auto artPixel = [](int x, int y) {
    return (std::uint32_t(x * 4 + 3) << 24) | (std::uint32_t(y * 4) << 16) | (std::uint32_t(255 - x * 3) << 8) |
           std::uint32_t((x + y) * 2);
  };
  SurfacePtr art = surfaceOf(64, 64, artPixel);
  constexpr std::uint32_t kGround = 0xFF5A6E82u;
  struct Case {
    const char* what;
    Uint8 alpha;
    SDL_Color tint;
    SDL_BlendMode sdl;
    Compose ours;
    double roundings;  // half steps: a tinted blend takes two passes
  };
  const Case cases[] = {
      {"blended", 255, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND, Compose::Over, 3},
      {"faded", 77, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND, Compose::Over, 3},
      {"tinted and faded", 180, {250, 120, 30, 255}, SDL_BLENDMODE_BLEND, Compose::Over, 4},
      {"added", 200, {255, 255, 255, 255}, SDL_BLENDMODE_ADD, Compose::Add, 3},
      {"added tinted", 255, {60, 200, 255, 255}, SDL_BLENDMODE_ADD, Compose::Add, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfacePtr bySdl = frame(64, 64, kGround);
    RendererPtr r(SDL_CreateSoftwareRenderer(bySdl.get()));
    TexturePtr t(SDL_CreateTextureFromSurface(r.get(), art.get()));
    SDL_SetTextureBlendMode(t.get(), c.sdl);
    SDL_SetTextureAlphaMod(t.get(), c.alpha);
    SDL_SetTextureColorMod(t.get(), c.tint.r, c.tint.g, c.tint.b);
    SDL_RenderCopy(r.get(), t.get(), nullptr, nullptr);
    SDL_RenderFlush(r.get());
    SurfacePtr byUs = frame(64, 64, kGround);
    // Art and frame are both 64 x 64 and nothing is scaled, so pixel (x, y) of the result can be
    // checked against `artPixel(x, y)`.
    Compositor(*byUs).copy(Picture::fromSurface(*art), nullptr, Affine{}, 64, 64, c.alpha, c.tint, c.ours);
    double fromExact = 0;
    int fromSdl = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t v = artPixel(x, y), ours = at(*byUs, x, y);
        const double a = (v >> 24) / 255.0 * c.alpha / 255.0;
        // Blue comes first because `k` counts bytes from the lowest one up.
        const Uint8 tints[3] = {c.tint.b, c.tint.g, c.tint.r};
        for (int k = 0; k < 3; ++k) {
          const double src = ((v >> (8 * k)) & 0xFF) * tints[k] / 255.0, dst = (kGround >> (8 * k)) & 0xFF;
          // The same blend in floating point, with Add capped at 255. For "faded" at x = 63, y =
          // 0, a is 77 / 255 = 0.302, so red goes from 90 to 0 + 90 * 0.698 = 62.8.
          const double exact = std::min(255.0, c.ours == Compose::Add ? dst + src * a : src * a + dst * (1 - a));
          fromExact = std::max(fromExact, std::fabs(((ours >> (8 * k)) & 0xFF) - exact));
        }
        fromSdl = std::max(fromSdl, channelDiff(at(*bySdl, x, y), ours));
      }
    // Half a step for each rounding gives 1.5, or 2 for the tinted blend; the tiny extra absorbs
    // floating-point error in the expected value.
    EXPECT_LE(fromExact, c.roundings / 2 + 1e-9);
    EXPECT_LE(fromSdl, 3);
  }
}

TEST(Compositor, ReplacingTurnedArtLeavesItsCornersAlone) {
  SurfacePtr art = surfaceOf(20, 20, [](int, int) { return 0xFFFFFFFFu; });
  SurfacePtr f = frame(60, 60, 0xFF102030u);
  // Turned 45 degrees about (30, 5), the square becomes a diamond reaching from about x 15.9 to
  // 44.1 and y 5 to 33.3. (17, 6) is inside those bounds but off the art, and (30, 20) is near its
  // middle.
  Compositor(*f).copy(Picture::fromSurface(*art), SDL_Rect{30, 5, 20, 20}, 45, 255, Compose::Replace);
  // The turned square's bounding box has its corners outside the art: they keep the ground.
  EXPECT_EQ(at(*f, 17, 6) & 0xFFFFFFu, 0x102030u);
  EXPECT_EQ(at(*f, 30, 20) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(Compositor, FillsOutsideTheFrameAreCutToIt) {
  SurfacePtr f = frame(40, 30, 0xFF000000u);
  Compositor c(*f);
  // The first rect leaves 20 x 10 pixels inside the frame, so (19, 9) is its last pixel and (20,
  // 10) is bare. The second leaves the bottom right corner, and the third lies wholly outside and
  // must do nothing.
  const SDL_Rect rects[] = {{-100, -100, 120, 110}, {35, 25, 1000, 1000}, {500, 500, 10, 10}};
  c.fill(rects, 3, SDL_Color{255, 0, 0, 255}, Compose::Replace);
  EXPECT_EQ(at(*f, 0, 0) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(at(*f, 19, 9) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(at(*f, 20, 10) & 0xFFFFFFu, 0u);
  EXPECT_EQ(at(*f, 39, 29) & 0xFFFFFFu, 0xFF0000u);
}

TEST(Compositor, PicturesKnowWhatTheirPixelsAre) {
  SurfacePtr s = surfaceOf(4, 2, [](int x, int y) {
    // Row 0 is opaque; row 1 starts with a clear pixel that still carries white, followed by
    // half-transparent orange.
    return y == 0 ? 0xFF336699u : x == 0 ? 0x00FFFFFFu : 0x80FF8000u;
  });
  const Picture p = Picture::fromSurface(*s);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p.opaque());
  EXPECT_TRUE(p.opaqueIn(SDL_Rect{0, 0, 4, 1}));
  // This box takes in row 1 as well, where the pixels are translucent.
  EXPECT_FALSE(p.opaqueIn(SDL_Rect{1, 0, 2, 2}));
  EXPECT_FALSE(p.opaqueIn(SDL_Rect{2, 0, 4, 1})) << "a box reaching outside";
  const auto* px = static_cast<const std::uint32_t*>(pixman_image_get_data(p.image()));
  EXPECT_EQ(px[0], 0xFF336699u) << "opaque pixels as they are";
  EXPECT_EQ(px[4], 0u) << "clear pixels clear";
  // Each channel is multiplied by 0x80 / 255 and rounded: 255 gives 128 (0x80), and 128 gives
  // 64.25, so 64 (0x40).
  EXPECT_EQ(px[5], 0x80804000u) << "translucent ones premultiplied, rounded";
  EXPECT_FALSE(p.white());
  // SDL may refuse a surface of no size, so the check runs only when it hands one out.
  SurfacePtr empty(SDL_CreateRGBSurfaceWithFormat(0, 0, 0, 32, SDL_PIXELFORMAT_ARGB8888));
  if (empty) {
    EXPECT_FALSE(Picture::fromSurface(*empty));
  }
}

}  // namespace
}  // namespace zorbel::engine::sdl
