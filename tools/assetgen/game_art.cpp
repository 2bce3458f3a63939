// The play screen's pictures and the house adverts. One look throughout: a soft
// night sky in deep blue and violet, round friendly shapes, warm lights.

#include <cairo-svg.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "art.hpp"
#include "draw_util.hpp"

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTau = 2.0 * std::numbers::pi;

const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk = rgb255(40, 22, 70);  // the dark outline colour of every shape

// Cairo's y axis points down, so positive angles turn clockwise on the picture: 90 degrees points
// to the bottom and -135 to the upper left.
double radians(double degrees) { return degrees * kPi / 180.0; }

// ---- helpers ----

void circlePath(cairo_t* cr, double cx, double cy, double r) {
  // cairo_arc draws a straight line from the current point to the start of the arc, so without
  // this reset a leftover path would add a stray edge to the circle.
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0.0, kTau);
}

// The fill empties the path but leaves c as the source colour. A caller that also wants an outline
// has to build the circle again, as paintFlower does.
void fillCircle(cairo_t* cr, double cx, double cy, double r, const Rgba& c) {
  circlePath(cr, cx, cy, r);
  setColour(cr, c);
  cairo_fill(cr);
}

// Text size that makes text at most maxWidth wide.
double fitSize(cairo_t* cr, std::string_view text, double size, double maxWidth) {
  while (size > 6.0 && textWidth(cr, text, size) > maxWidth) size -= 0.5;
  // The loop stops once the size is down to 6, so very long text comes back at that size and may
  // still be wider than maxWidth. A starting size of 6 or less is returned without being measured.
  return size;
}

// ---- night sky ----

void paintStars(cairo_t* cr, Rng& rng, int count, double x0, double y0, double x1, double y1) {
  for (int i = 0; i < count; ++i) {
    // A star takes five draws in a fixed order: x, y, radius, opacity, tint. Adding, removing or
    // swapping a draw changes the stars that follow it, even when the seed stays the same.
    const double x = rng.uniform(x0, x1);
    const double y = rng.uniform(y0, y1);
    const double r = rng.uniform(0.35, 1.15);
    const double a = rng.uniform(0.35, 0.9);
    const Rgba tint = mix(kWhite, rgb255(255, 236, 170), rng.uniform(0, 1));
    fillCircle(cr, x, y, r, fade(tint, a));
  }
}

void paintTwinkle(cairo_t* cr, double x, double y, double r, double alpha) {
  // The halo is painted first so the sparkle lies on top of it. It reaches 2.4 times as far as r,
  // so a twinkle of radius 4 needs 9.6 units of room around its centre.
  softGlow(cr, x, y, r * 2.4, rgb255(255, 240, 190, 0.35 * alpha));
  sparklePath(cr, x, y, r);
  setColour(cr, rgb255(255, 246, 210, alpha));
  cairo_fill(cr);
}

void paintMoon(cairo_t* cr, double cx, double cy, double r) {
  softGlow(cr, cx, cy, r * 3.0, rgb255(255, 230, 170, 0.22));
  // The moon is built in a group of its own because the bite is cut with CLEAR. Used directly on
  // the picture, that operator would erase the sky too. Popping the group also brings back the
  // operator saved at the push, so the final paint blends normally.
  cairo_push_group(cr);
  circlePath(cr, cx, cy, r);
  fillWith(cr, linearGradient(cx - r, cy - r, cx + r, cy + r,
                              {{0.0, rgb255(255, 248, 214)}, {1.0, rgb255(250, 214, 150)}}));
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The biting circle sits up and to the right of the disc. For r = 21 it is shifted by 9.45 and
  // 6.3 units with a radius of 17.85, which leaves a crescent about 14.5 units thick at the lower
  // left.
  circlePath(cr, cx + r * 0.45, cy - r * 0.3, r * 0.85);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
}

// (x0, y0) is the faint end of the tail and (x1, y1) the head; swapping them reverses the flight.
void paintComet(cairo_t* cr, double x0, double y0, double x1, double y1, double width,
                double alpha) {
  cairo_new_path(cr);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, width);
  // The gradient runs along the line itself, from clear at the tail to alpha at the head. Cairo
  // takes its own reference to the pattern, so the temporary PatternPtr may be released at the end
  // of this statement.
  cairo_set_source(cr, linearGradient(x0, y0, x1, y1,
                                      {{0.0, rgb255(255, 255, 255, 0.0)},
                                       {1.0, rgb255(255, 246, 220, alpha)}})
                           .get());
  cairo_stroke(cr);
  softGlow(cr, x1, y1, width * 4.0, rgb255(255, 246, 220, alpha * 0.8));
  // The head's radius is 0.8 of the width while the tail's round cap has only 0.5, so the head
  // stands out as a ball: 1.28 against 0.8 units for a width of 1.6.
  fillCircle(cr, x1, y1, width * 0.8, rgb255(255, 255, 245, alpha));
}

// Rolling hills: a closed shape under a curve through the given tops.
template <std::size_t N>
void hillsPath(cairo_t* cr, const std::array<double, N>& tops, double width, double bottom) {
  cairo_new_path(cr);
  // N tops span N - 1 gaps, so at least two are needed; six tops across 320 units stand 64 apart.
  const double step = width / static_cast<double>(N - 1);
  cairo_move_to(cr, 0, tops[0]);
  for (std::size_t i = 1; i < N; ++i) {
    const double xb = step * static_cast<double>(i);
    const double xa = xb - step;
    // Both control points lie halfway across the gap, at the heights of its two ends. The curve is
    // therefore level at each top, neighbouring pieces join without a kink, and the ridge stays
    // between the two heights.
    cairo_curve_to(cr, xa + step * 0.5, tops[i - 1], xb - step * 0.5, tops[i], xb, tops[i]);
  }
  // The shape is closed down both sides and along the bottom, so a stroke of this path also
  // follows those edges. The callers place them on the picture's border, where half of the line
  // falls outside.
  cairo_line_to(cr, width, bottom);
  cairo_line_to(cr, 0, bottom);
  cairo_close_path(cr);
}

// Paints an opaque base, so it has to come before everything else in a picture. The rectangle is
// added to the current path, which must be empty on entry.
void paintNightSky(cairo_t* cr, double w, double h, std::uint32_t seed) {
  cairo_rectangle(cr, 0, 0, w, h);
  fillWith(cr, linearGradient(0, 0, 0, h,
                              {{0.0, rgb255(16, 20, 58)},
                               {0.45, rgb255(34, 28, 88)},
                               {0.8, rgb255(58, 36, 108)},
                               {1.0, rgb255(70, 42, 118)}}));
  // Faint coloured haze keeps the big plain areas from looking flat.
  softGlow(cr, w * 0.2, h * 0.3, w * 0.55, rgb255(120, 70, 200, 0.20));
  softGlow(cr, w * 0.8, h * 0.62, w * 0.6, rgb255(50, 130, 200, 0.16));
  softGlow(cr, w * 0.5, h * 0.05, w * 0.45, rgb255(190, 90, 200, 0.10));
  // The generator is local and starts from the seed on every call. The calls for different
  // densities, which run on several threads, thus share no state and place the same stars.
  Rng rng(seed);
  // Star centres stay in the upper 85 percent: in a 480-unit picture none lies below 408.
  paintStars(cr, rng, 110, 0, 0, w, h * 0.85);
}

// The layers go from back to front, and later ones hide parts of earlier ones: sky, twinkles,
// moon, comet, far hills, trees, near hills.
void paintBackground(cairo_t* cr) {
  constexpr double w = 320;
  constexpr double h = 480;
  paintNightSky(cr, w, h, 7);
  Rng rng(11);
  for (int i = 0; i < 14; ++i) {
    paintTwinkle(cr, rng.uniform(8, w - 8), rng.uniform(8, 360), rng.uniform(2.0, 4.2),
                 rng.uniform(0.55, 0.9));
  }
  paintMoon(cr, 262, 66, 21);
  paintComet(cr, 18, 150, 78, 118, 1.6, 0.75);

  // Far hills, lit along their ridge.
  hillsPath(cr, std::array<double, 6>{376, 360, 384, 366, 352, 374}, w, h);
  // The path is kept so that the ridge line below can stroke the same curve. The gradient starts
  // at 350, just above the highest top at 352.
  fillWith(cr, linearGradient(0, 350, 0, h,
                              {{0.0, rgb255(66, 44, 118)}, {1.0, rgb255(40, 28, 84)}}), true);
  cairo_set_line_width(cr, 1.5);
  setColour(cr, rgb255(170, 140, 230, 0.35));
  cairo_stroke(cr);

  // Near hills with a few round trees.
  const std::array<std::array<double, 3>, 5> trees{
      {{38, 404, 9}, {54, 408, 6}, {214, 398, 10}, {232, 404, 7}, {300, 396, 8}}};
  for (const auto& t : trees) {
    // A tree is {x, y, crown radius}. The trunk reaches 1.6 radii below y, and the near hills
    // painted afterwards cover its foot: the first trunk ends at 418.4, while the ridge there lies
    // between 398 and 410.
    cairo_rectangle(cr, t[0] - 1.2, t[1], 2.4, t[2] * 1.6);
    setColour(cr, rgb255(30, 20, 62));
    cairo_fill(cr);
    fillCircle(cr, t[0], t[1] - t[2] * 0.2, t[2], rgb255(34, 24, 70));
  }
  hillsPath(cr, std::array<double, 5>{410, 398, 414, 400, 408}, w, h);
  fillWith(cr, linearGradient(0, 395, 0, h,
                              {{0.0, rgb255(42, 28, 82)}, {1.0, rgb255(22, 16, 48)}}), true);
  cairo_set_line_width(cr, 1.2);
  setColour(cr, rgb255(150, 120, 220, 0.25));
  cairo_stroke(cr);
}

// ---- marker and particles ----

void paintTarget(cairo_t* cr) {
  // The middle of the 60-unit picture. The rings are full discs laid over each other from large to
  // small, so their order decides which colours remain visible.
  constexpr double c = 30;
  softGlow(cr, c, c, 30, rgb255(20, 8, 40, 0.5));
  fillCircle(cr, c, c, 26, kInk);
  fillCircle(cr, c, c, 24, rgb255(255, 250, 240));
  circlePath(cr, c, c, 19.5);
  fillWith(cr, linearGradient(0, c - 19.5, 0, c + 19.5,
                              {{0.0, rgb255(255, 118, 112)}, {1.0, rgb255(232, 48, 84)}}));
  fillCircle(cr, c, c, 13, rgb255(255, 250, 240));
  circlePath(cr, c, c, 8.5);
  fillWith(cr, linearGradient(0, c - 8.5, 0, c + 8.5,
                              {{0.0, rgb255(255, 118, 112)}, {1.0, rgb255(232, 48, 84)}}));
  fillCircle(cr, c, c, 2.6, rgb255(255, 250, 240));

  // Sight notches across the rings, outlined so they read on the red.
  for (int i = 0; i < 4; ++i) {
    cairo_save(cr);
    // Moving the origin to the centre before rotating makes the notches turn around the target;
    // the same upright shape then serves all four sides.
    cairo_translate(cr, c, c);
    cairo_rotate(cr, i * kPi / 2.0);
    roundedRectPath(cr, -2.2, -29, 4.4, 14, 2.2);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 2.0);
    // The outline is stroked before the fill, which covers its inner half and leaves one unit of
    // ink outside. The notch starts 29 units from the centre, so its outline ends at 30, exactly
    // on the picture's edge.
    cairo_stroke_preserve(cr);
    setColour(cr, rgb255(255, 250, 240));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  // A candy-like shine on the upper left.
  cairo_save(cr);
  cairo_translate(cr, c - 8, c - 11);
  cairo_rotate(cr, radians(-35));
  cairo_scale(cr, 1.0, 0.45);
  circlePath(cr, 0, 0, 8);
  // Cairo transforms points as they are added, and restoring does not touch the path. The circle
  // therefore stays a tilted ellipse with half axes of 8 and 3.6 units while the fill runs in
  // normal coordinates.
  cairo_restore(cr);
  setColour(cr, rgb255(255, 255, 255, 0.45));
  cairo_fill(cr);
}

void paintFlame(cairo_t* cr) {
  constexpr double c = 64;
  // The last stop is fully transparent at radius 64, half of the 128-unit picture, so the glow has
  // died away where it meets the edges and no square outline shows.
  cairo_set_source(cr, radialGradient(c, c, 0, 64,
                                      {{0.00, rgb255(255, 255, 255, 1.0)},
                                       {0.12, rgb255(255, 253, 235, 0.95)},
                                       {0.28, rgb255(255, 236, 160, 0.70)},
                                       {0.45, rgb255(255, 200, 100, 0.38)},
                                       {0.65, rgb255(255, 160, 70, 0.14)},
                                       {0.82, rgb255(255, 130, 50, 0.04)},
                                       {1.00, rgb255(255, 120, 40, 0.0)}})
                           .get());
  cairo_paint(cr);
}

void paintSmoke(cairo_t* cr) {
  // A puff of overlapping soft blobs, lighter on top where the fire lights it.
  struct Blob {
    double x, y, r;
    int shade;
  };
  const std::array<Blob, 9> blobs{{{64, 72, 46, 168},
                                   {42, 66, 30, 180},
                                   {86, 62, 32, 190},
                                   {62, 44, 30, 205},
                                   {78, 40, 22, 214},
                                   {48, 86, 26, 160},
                                   {82, 86, 26, 160},
                                   {64, 60, 22, 215},
                                   {40, 48, 18, 200}}};
  for (const Blob& b : blobs) {
    // The blobs are translucent and build up where they overlap, so the middle is denser than the
    // rim and the later entries lie on top. The blue channel is 8 above the others for a cool
    // grey; the brightest shade, 215, gives 223 and stays in range.
    softGlow(cr, b.x, b.y, b.r, rgb255(b.shade, b.shade, b.shade + 8, 0.42));
  }
}

// ---- shimmer, cube, explosion ----

constexpr int kShimmerFrames = 8;

// frame runs from 0 to 7. It indexes the twinkle table without a check, so that table needs an
// entry for each frame.
void paintShimmer(cairo_t* cr, int frame) {
  // Drawn at scale 1.35: an inset square of 33 covers the 45-unit space on screen.
  constexpr double inset = 6;
  constexpr double side = 33;
  cairo_save(cr);
  roundedRectPath(cr, inset, inset, side, side, 5);
  cairo_clip(cr);

  // The line is centred on a path set in by half its width of 1.5, so all of it lies inside the
  // clip instead of losing its outer half.
  roundedRectPath(cr, inset + 0.75, inset + 0.75, side - 1.5, side - 1.5, 4.5);
  cairo_set_line_width(cr, 1.5);
  setColour(cr, rgb255(255, 255, 255, 0.35));
  cairo_stroke(cr);

  // The glint crosses corner to corner in six frames, then rests for two.
  constexpr int kSweepFrames = 6;
  if (frame < kSweepFrames) {
    // Distances are measured along the diagonal, where the point (a, a) lies a times the square
    // root of 2 from the origin. The square's corners are at about 8.5 and 55.2, and 4 extra units
    // at both ends give 4.5 and 59.2.
    const double dMin = inset * std::numbers::sqrt2 - 4;
    const double dMax = (inset + side) * std::numbers::sqrt2 + 4;
    // Adding 0.5 places the glint in the middle of six equal steps of about 9.1 units: frame 0 has
    // it at 9.0 and frame 5 at 54.6.
    const double d = lerp(dMin, dMax, (frame + 0.5) / kSweepFrames);
    const auto band = [&](double centre, double half, double alpha) {
      // Dividing by the root of 2 turns a diagonal distance back into a coordinate. As the
      // gradient axis is the diagonal itself, the band lies across it, and painting everything is
      // enough because the clip trims it to the square.
      const double a = (centre - half) / std::numbers::sqrt2;
      const double b = (centre + half) / std::numbers::sqrt2;
      cairo_set_source(cr, linearGradient(a, a, b, b,
                                          {{0.0, rgb255(255, 255, 255, 0.0)},
                                           {0.5, rgb255(255, 255, 255, alpha)},
                                           {1.0, rgb255(255, 255, 255, 0.0)}})
                               .get());
      cairo_paint(cr);
    };
    band(d, 8, 0.9);
    // A thin, weaker band trails the main glint by 12 units. In frame 0 it is centred near -3 and
    // has not reached the square yet.
    band(d - 12, 2.5, 0.5);
  }
  cairo_restore(cr);

  // The corner sparkle starts in frame 5, while the glint is arriving there, peaks in frame 6 and
  // fades in frame 7. It is drawn after the clip is lifted, so it can spill over the square's
  // edge.
  const std::array<double, kShimmerFrames> twinkle{0, 0, 0, 0, 0, 0.45, 1.0, 0.4};
  if (twinkle[frame] > 0) {
    paintTwinkle(cr, inset + side - 5, inset + 5, 3.0 + 3.0 * twinkle[frame], twinkle[frame]);
  }
}

// A bevelled gem seen from above, lit from angle light (radians, 0 = from the right).
void paintGem(cairo_t* cr, double half, double light, double sparkle) {
  // Everything is drawn around the origin, so callers first translate to the gem's centre. All
  // measures but the small facet overhang scale with half, the distance from the centre to a side.
  const double radius = half * 0.4;
  const double inner = half * 0.58;
  const Rgba dark = rgb255(14, 66, 132);
  const Rgba bright = rgb255(150, 246, 255);

  cairo_save(cr);
  roundedRectPath(cr, -half, -half, 2 * half, 2 * half, radius);
  cairo_clip(cr);
  // A dark base under the facets keeps the background from showing through the thin seams where
  // their antialiased edges meet.
  setColour(cr, dark);
  cairo_paint(cr);
  // The facets reach one unit beyond the gem, so its rounded outline comes from the clip and not
  // from their own edges.
  const double o = half + 1;
  // Each row holds the four corners of one sloping side as x, y pairs, then the direction that
  // side faces: top, right, bottom, left. The top is -kPi / 2 because y grows downwards.
  const std::array<std::array<double, 9>, 4> facets{{
      {-o, -o, o, -o, inner, -inner, -inner, -inner, -kPi / 2},
      {o, -o, o, o, inner, inner, inner, -inner, 0},
      {o, o, -o, o, -inner, inner, inner, inner, kPi / 2},
      {-o, o, -o, -o, -inner, -inner, -inner, inner, kPi},
  }};
  for (const auto& f : facets) {
    // lit is 1 for a side facing the light and 0 for one turned away. With the light at -135
    // degrees the top and left get 0.85 and the right and bottom 0.15, so the blend weights below
    // are about 0.80 and 0.24.
    const double lit = 0.5 + 0.5 * std::cos(f[8] - light);
    cairo_new_path(cr);
    cairo_move_to(cr, f[0], f[1]);
    cairo_line_to(cr, f[2], f[3]);
    cairo_line_to(cr, f[4], f[5]);
    cairo_line_to(cr, f[6], f[7]);
    cairo_close_path(cr);
    setColour(cr, mix(dark, bright, 0.12 + 0.8 * lit));
    cairo_fill(cr);
  }
  const double lx = std::cos(light);
  const double ly = std::sin(light);
  roundedRectPath(cr, -inner, -inner, 2 * inner, 2 * inner, inner * 0.3);
  // The flat top is brightest on the side of the light and darkens towards the opposite side, so
  // its shading turns together with the facets.
  fillWith(cr,
           linearGradient(lx * inner, ly * inner, -lx * inner, -ly * inner,
                          {{0.0, rgb255(140, 236, 255)}, {1.0, rgb255(36, 140, 210)}}),
           true);
  cairo_set_line_width(cr, half * 0.05);
  setColour(cr, rgb255(255, 255, 255, 0.55));
  cairo_stroke(cr);
  softGlow(cr, lx * inner * 0.45, ly * inner * 0.45, inner * 0.8, rgb255(255, 255, 255, 0.7));
  cairo_restore(cr);

  // The rim is stroked after the clip is gone; inside it the outer half of the line would be cut
  // off.
  roundedRectPath(cr, -half, -half, 2 * half, 2 * half, radius);
  cairo_set_line_width(cr, half * 0.07);
  setColour(cr, rgb255(12, 30, 76));
  cairo_stroke(cr);

  if (sparkle > 0) {
    // The sparkle sits towards the light, 0.78 of half from the middle. At -135 degrees that is
    // -0.55 of half on both axes, close to the corner of the flat top at -0.58. Its radius grows
    // from 0.16 to 0.30 of half with sparkle.
    const double r = half * 0.78;
    sparklePath(cr, lx * r, ly * r, half * (0.16 + 0.14 * sparkle));
    setColour(cr, rgb255(255, 255, 255, 0.95));
    cairo_fill(cr);
  }
}

constexpr int kCubeFrames = 6;

void paintCube(cairo_t* cr, int frame) {
  // The play scene turns the picture by 200 degrees; turn it back so the gem sits square.
  cairo_translate(cr, 28, 28);
  cairo_rotate(cr, radians(-200));
  softGlow(cr, 0, 0, 28, rgb255(90, 220, 255, 0.55));
  // The light moves 60 degrees per frame, starting at the gem's upper left. A seventh step would
  // match frame 0, so the sequence loops without a jump.
  const double light = radians(-135) + kTau * frame / kCubeFrames;
  // The doubled angle makes the sparkle peak twice per turn: frames 0 and 3 get 1.0, the other
  // four 0.25.
  paintGem(cr, 21.5, light, 0.5 + 0.5 * std::cos(kTau * frame / kCubeFrames * 2));
}

constexpr int kExplodeFrames = 9;

void paintExplosion(cairo_t* cr, int frame) {
  constexpr double c = 48;
  // Dividing by one less than the frame count makes the last frame land exactly on t = 1. There
  // life, burst and fly are all 0, so the final picture is fully transparent.
  const double t = static_cast<double>(frame) / (kExplodeFrames - 1);
  const double e = easeOutCubic(t);
  const double life = 1.0 - t;
  // The burst stays solid through frame 3, then fades in a straight line to nothing at t = 0.95.
  // Frame 4, at t = 0.5, has 0.9 left, and frame 7 has 0.15.
  const double burst = t < 0.45 ? 1.0 : clamp01(1.0 - (t - 0.45) / 0.5);

  softGlow(cr, c, c, 24 + 24 * e, rgb255(255, 190, 90, 0.9 * life));
  if (burst > 0) {
    const double outer = 12 + 26 * e;
    starPath(cr, c, c, outer, outer * 0.58, 10, t * 0.5);
    fillWith(cr, radialGradient(c, c, 0, outer,
                                {{0.0, rgb255(255, 250, 200, burst)},
                                 {0.5, rgb255(255, 196, 70, burst)},
                                 {1.0, rgb255(255, 110, 110, burst)}}));
    // The tips are 36 degrees apart, so a turn of kPi / 10, or 18 degrees, puts the inner star's
    // tips into the outer star's notches. Their radii nearly match too, at 0.6 and 0.58 of outer.
    starPath(cr, c, c, outer * 0.6, outer * 0.36, 10, t * 0.5 + kPi / 10);
    setColour(cr, rgb255(255, 253, 230, burst));
    cairo_fill(cr);
  }

  // A soft shock ring runs ahead of the burst's tips.
  const double ringR = 16 + 30 * e;
  const double ringW = 2 + 3 * life;
  const Rgba ring = rgb255(255, 226, 120, 0.85 * life * life);
  // The ring is a filled disc whose gradient is clear at both rims and strongest at ringR. Its
  // outer edge grows from 21 to 48 units, the distance from the centre to the picture's side, so
  // it is not cut off.
  circlePath(cr, c, c, ringR + ringW);
  fillWith(cr, radialGradient(c, c, ringR - ringW, ringR + ringW,
                              {{0.0, fade(ring, 0)}, {0.5, ring}, {1.0, fade(ring, 0)}}));

  // Little stars fly out in the game's bright colours.
  const std::array<Rgba, 4> colours{rgb255(255, 220, 80), rgb255(255, 110, 170),
                                    rgb255(100, 230, 255), rgb255(190, 140, 255)};
  const double fly = t < 0.6 ? 1.0 : clamp01(1.0 - (t - 0.6) / 0.4);
  for (int i = 0; i < 8; ++i) {
    // The eight directions are 45 degrees apart but nudged by 6 in turn, and odd stars fly less
    // far, which breaks the regular circle: star 0 heads for 28.5 degrees and star 1 for 61.5.
    const double a = radians(22.5 + 45 * i + (i % 2 == 0 ? 6 : -6));
    const double d = 8 + (i % 2 == 0 ? 34 : 28) * e;
    const double s = 5.5 * (1 - 0.55 * t);
    starPath(cr, c + d * std::cos(a), c + d * std::sin(a), s, s * 0.48, 5, t * 2 + i);
    // Four colours for eight stars means that stars i and i + 4, which fly in opposite directions,
    // share one.
    setColour(cr, fade(colours[i % colours.size()], fly));
    cairo_fill(cr);
  }
  for (int i = 0; i < 10; ++i) {
    const double a = radians(36 * i + 9);
    const double d = 6 + 26 * e;
    fillCircle(cr, c + d * std::cos(a), c + d * std::sin(a), 0.4 + 1.6 * life,
               rgb255(255, 240, 200, fly));
  }
}

// ---- adverts ----

void paintCometIcon(cairo_t* cr, double cx, double cy, double size) {
  // The tail starts at the lower left, and the star is painted last so that it covers the comet's
  // round head. The parameters must match BannerLook::icon.
  paintComet(cr, cx - size * 0.45, cy + size * 0.35, cx + size * 0.2, cy - size * 0.15,
             size * 0.12, 1.0);
  starPath(cr, cx + size * 0.22, cy - size * 0.17, size * 0.26, size * 0.12, 5);
  setColour(cr, rgb255(255, 224, 90));
  cairo_fill(cr);
}

void paintFlower(cairo_t* cr, double cx, double cy, double r, const Rgba& petals) {
  for (int i = 0; i < 6; ++i) {
    const double a = kTau * i / 6;
    // Petal centres are 0.62 r apart and each petal is 0.88 r wide, so they overlap into a closed
    // ring. The flower reaches 1.06 r, slightly more than r, and the yellow disc hides the hole in
    // the middle.
    fillCircle(cr, cx + r * 0.62 * std::cos(a), cy + r * 0.62 * std::sin(a), r * 0.44, petals);
  }
  fillCircle(cr, cx, cy, r * 0.5, rgb255(255, 236, 120));
  circlePath(cr, cx, cy, r * 0.5);
  cairo_set_line_width(cr, r * 0.06);
  setColour(cr, fade(kInk, 0.35));
  cairo_stroke(cr);
}

void paintFlowerIcon(cairo_t* cr, double cx, double cy, double size) {
  paintFlower(cr, cx, cy, size * 0.45, rgb255(255, 130, 180));
}

void paintGemIcon(cairo_t* cr, double cx, double cy, double size) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  paintGem(cr, size * 0.36, radians(-135), 1.0);
  cairo_restore(cr);
}

// What distinguishes one banner from another; paintBanner supplies the shared layout. The icon
// function receives a centre and a size, and the texts are plain pointers that must outlive the
// painting.
struct BannerLook {
  Rgba top;
  Rgba bottom;
  Rgba accent;
  const char* title;
  const char* line;
  void (*icon)(cairo_t*, double, double, double);
};

void paintBanner(cairo_t* cr, const BannerLook& look) {
  // Half a unit of inset keeps the one-unit outline inside the 300 x 40 picture.
  roundedRectPath(cr, 0.5, 0.5, 299, 39, 9);
  fillWith(cr, linearGradient(0, 0, 0, 40, {{0.0, look.top}, {1.0, look.bottom}}), true);
  cairo_set_line_width(cr, 1.0);
  setColour(cr, rgb255(255, 255, 255, 0.5));
  cairo_stroke(cr);
  roundedRectPath(cr, 3, 2, 294, 16, 7);
  setColour(cr, rgb255(255, 255, 255, 0.10));
  cairo_fill(cr);

  fillCircle(cr, 21, 20, 15, rgb255(255, 255, 255, 0.16));
  look.icon(cr, 21, 20, 26);

  // The text starts at 44, so a limit of 200 ends it at 244, 8 units short of the button. Title
  // and line are fitted separately and may shrink by different amounts.
  const double titleSize = fitSize(cr, look.title, 14, 200);
  drawText(cr, look.title, 44, 18, titleSize, kWhite);
  const double lineSize = fitSize(cr, look.line, 10, 200);
  drawText(cr, look.line, 44, 32, lineSize, rgb255(236, 230, 255));

  roundedRectPath(cr, 252, 9, 40, 22, 11);
  setColour(cr, look.accent);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  setColour(cr, rgb255(255, 255, 255, 0.6));
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, 267, 14);
  cairo_line_to(cr, 279, 20);
  cairo_line_to(cr, 267, 26);
  cairo_close_path(cr);
  setColour(cr, kWhite);
  cairo_fill(cr);
}

void paintBigButton(cairo_t* cr, double y, const char* text, const Rgba& top,
                    const Rgba& bottom, const Rgba& textColour) {
  // The shadow is the same pill moved 4 units right and 5 down, painted first so the button covers
  // most of it. A radius of 23, half the height, makes the ends fully round.
  roundedRectPath(cr, 74, y + 5, 180, 46, 23);
  setColour(cr, rgb255(0, 0, 0, 0.25));
  cairo_fill(cr);
  roundedRectPath(cr, 70, y, 180, 46, 23);
  fillWith(cr, linearGradient(0, y, 0, y + 46, {{0.0, top}, {1.0, bottom}}), true);
  cairo_set_line_width(cr, 2.0);
  setColour(cr, rgb255(255, 255, 255, 0.7));
  cairo_stroke(cr);
  drawTextCentred(cr, text, 160, y + 23, 20, textColour);
}

void paintCometAdvert(cairo_t* cr) {
  paintNightSky(cr, 320, 480, 31);
  Rng rng(5);
  for (int i = 0; i < 10; ++i) {
    paintTwinkle(cr, rng.uniform(10, 240), rng.uniform(150, 380), rng.uniform(2, 4), 0.8);
  }
  paintComet(cr, 20, 200, 110, 160, 3, 0.9);
  paintComet(cr, 190, 350, 290, 300, 2.5, 0.8);

  // A ringed planet; the back of the ring passes behind it.
  constexpr double px = 165;
  constexpr double py = 265;
  const auto ring = [&](bool front) {
    cairo_save(cr);
    cairo_translate(cr, px, py);
    cairo_rotate(cr, radians(-18));
    cairo_rectangle(cr, -200, front ? 0 : -200, 400, 200);
    cairo_clip(cr);
    cairo_scale(cr, 1.0, 0.28);
    circlePath(cr, 0, 0, 98);
    cairo_restore(cr);
    cairo_set_line_width(cr, 7);
    setColour(cr, rgb255(255, 226, 150, 0.95));
    cairo_stroke(cr);
  };
  ring(false);
  circlePath(cr, px, py, 62);
  fillWith(cr, linearGradient(px - 50, py - 60, px + 50, py + 60,
                              {{0.0, rgb255(255, 180, 100)}, {1.0, rgb255(222, 84, 120)}}),
           true);
  cairo_set_line_width(cr, 3);
  setColour(cr, kInk);
  cairo_stroke(cr);
  fillCircle(cr, px - 20, py - 14, 9, rgb255(255, 255, 255, 0.18));
  fillCircle(cr, px + 18, py + 20, 13, rgb255(120, 30, 80, 0.18));
  ring(true);

  // Counting stars with their numbers.
  const std::array<std::array<double, 3>, 3> stars{{{62, 318, 1}, {262, 200, 2}, {250, 385, 3}}};
  for (const auto& s : stars) {
    starPath(cr, s[0], s[1], 22, 11, 5);
    setColour(cr, rgb255(255, 222, 90));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2.5);
    setColour(cr, kInk);
    cairo_stroke(cr);
    // The number is stored as a double beside the coordinates. Without the cast to int, to_string
    // would print 1.000000 instead of 1.
    drawTextCentred(cr, std::to_string(static_cast<int>(s[2])), s[0], s[1] + 2, 15, kInk);
  }

  drawTextCentred(cr, "Comet Counter", 160, 100, 36, kWhite, 3.0);
  drawTextCentred(cr, "Count the stars, catch the comets!", 160, 136, 14,
                  rgb255(236, 228, 255));
  paintBigButton(cr, 404, "Tap to play", rgb255(255, 214, 96), rgb255(255, 146, 64), kInk);
  drawTextCentred(cr, "A game from the Zorbel team", 160, 468, 10,
                  rgb255(255, 255, 255, 0.7));
}

void paintGardenAdvert(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, 320, 480);
  // The gradient ends at 360, below the lowest hill top at 322, so the hills hide the part of the
  // sky beyond its end.
  fillWith(cr, linearGradient(0, 0, 0, 360,
                              {{0.0, rgb255(104, 184, 250)}, {1.0, rgb255(196, 236, 255)}}));
  // Sun in the top left; the top right stays clear for the close button.
  softGlow(cr, 54, 58, 70, rgb255(255, 240, 150, 0.7));
  for (int i = 0; i < 10; ++i) {
    cairo_save(cr);
    cairo_translate(cr, 54, 58);
    cairo_rotate(cr, kTau * i / 10);
    // The ten rays run from 30 to 42 units around the sun's centre. The disc has a radius of 24,
    // which leaves a gap of 6 units.
    roundedRectPath(cr, 30, -3, 12, 6, 3);
    cairo_restore(cr);
    setColour(cr, rgb255(255, 210, 80));
    cairo_fill(cr);
  }
  fillCircle(cr, 54, 58, 24, rgb255(255, 220, 90));
  const auto cloud = [&](double x, double y, double s) {
    fillCircle(cr, x, y, 14 * s, rgb255(255, 255, 255, 0.95));
    fillCircle(cr, x + 16 * s, y + 4 * s, 11 * s, rgb255(255, 255, 255, 0.95));
    fillCircle(cr, x - 16 * s, y + 5 * s, 10 * s, rgb255(255, 255, 255, 0.95));
    roundedRectPath(cr, x - 26 * s, y + 2 * s, 52 * s, 13 * s, 6.5 * s);
    // The flat base sets no colour of its own; it uses the white that the last fillCircle left as
    // the source, so the puffs have to be drawn first.
    cairo_fill(cr);
  };
  cloud(210, 200, 1.0);
  cloud(70, 220, 0.8);

  hillsPath(cr, std::array<double, 5>{318, 300, 322, 296, 312}, 320, 480);
  fillWith(cr, linearGradient(0, 296, 0, 480,
                              {{0.0, rgb255(132, 214, 100)}, {1.0, rgb255(62, 150, 72)}}));

  struct Bloom {
    double x, y, r;
    int value;
    Rgba petals;
  };
  const std::array<Bloom, 5> blooms{{{48, 318, 24, 2, rgb255(255, 130, 180)},
                                     {110, 282, 27, 4, rgb255(190, 140, 255)},
                                     {172, 318, 24, 6, rgb255(255, 170, 90)},
                                     {232, 276, 27, 8, rgb255(255, 110, 140)},
                                     {288, 322, 22, 10, rgb255(120, 200, 255)}}};
  for (const Bloom& b : blooms) {
    cairo_new_path(cr);
    // The stem starts at the flower's centre and is painted before it, so the bloom hides the
    // upper end. All stems end at 400, just above the button at 404.
    cairo_move_to(cr, b.x, b.y);
    cairo_curve_to(cr, b.x - 6, b.y + 40, b.x + 6, b.y + 60, b.x, 400);
    cairo_set_line_width(cr, 5);
    setColour(cr, rgb255(46, 130, 60));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, b.x + 10, b.y + 52);
    cairo_rotate(cr, radians(-30));
    cairo_scale(cr, 1.0, 0.5);
    circlePath(cr, 0, 0, 11);
    cairo_restore(cr);
    setColour(cr, rgb255(70, 170, 80));
    cairo_fill(cr);
    paintFlower(cr, b.x, b.y, b.r, b.petals);
    drawTextCentred(cr, std::to_string(b.value), b.x, b.y, b.r * 0.55, kInk);
  }

  const Rgba title = rgb255(36, 60, 130);
  drawTextCentred(cr, "Number Garden", 160, 128, 36, title, 3.0, rgb255(255, 255, 255, 0.7));
  drawTextCentred(cr, "Grow a garden with times tables", 160, 163, 14, rgb255(40, 70, 130));
  paintBigButton(cr, 404, "Tap to grow", rgb255(255, 140, 190), rgb255(226, 70, 140), kWhite);
  drawTextCentred(cr, "A game from the Zorbel team", 160, 468, 10,
                  rgb255(255, 255, 255, 0.85));
}

// ---- application icon ----

// The icon in a 64-unit square: the night sky in a rounded tile, a gem falling onto a
// glowing board space. No text, so it still reads at 16 pixels.
void paintAppIcon(cairo_t* cr) {
  constexpr double s = 64;
  roundedRectPath(cr, 2, 2, s - 4, s - 4, 13);
  cairo_save(cr);
  // Keeping the path lets the tile's outline serve both as the clip and as the shape for the sky
  // fill. The glow and the other parts are then trimmed to the rounded corners.
  cairo_clip_preserve(cr);
  fillWith(cr, linearGradient(0, 0, 0, s,
                              {{0.0, rgb255(22, 26, 74)}, {0.6, rgb255(46, 32, 102)}, {1.0, rgb255(76, 44, 124)}}));
  softGlow(cr, 32, 50, 26, rgb255(255, 190, 90, 0.45));
  roundedRectPath(cr, 13, 44, 38, 12, 4);
  fillWith(cr, linearGradient(0, 44, 0, 56, {{0.0, rgb255(255, 214, 120)}, {1.0, rgb255(236, 130, 60)}}), true);
  cairo_set_line_width(cr, 1.6);
  setColour(cr, kInk);
  cairo_stroke(cr);
  for (const double x : {9.0, 55.0}) {
    sparklePath(cr, x, 12, 3.2);
    setColour(cr, rgb255(255, 255, 255, 0.9));
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, 32, 25);
  cairo_rotate(cr, radians(-8));
  softGlow(cr, 0, 0, 21, rgb255(90, 220, 255, 0.5));
  paintGem(cr, 14, radians(-135), 1.0);
  cairo_restore(cr);
  // This drops the tile's clip before the border is drawn, so the two-unit line shows at full
  // width, half of it outside the tile.
  cairo_restore(cr);
  roundedRectPath(cr, 2, 2, s - 4, s - 4, 13);
  cairo_set_line_width(cr, 2);
  setColour(cr, rgb255(12, 14, 40));
  cairo_stroke(cr);
}

bool writeIconPng(const std::filesystem::path& file, int size) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  ContextPtr cr(cairo_create(surface.get()));
  // The icon is designed in 64 units, so a 16-pixel file is scaled by 0.25. The divisor must be a
  // floating-point number, since 16 / 64 in integers would be 0.
  cairo_scale(cr.get(), size / 64.0, size / 64.0);
  paintAppIcon(cr.get());
  cr.reset();
  cairo_surface_flush(surface.get());
  // A failed surface creation needs no check of its own: cairo returns a surface in an error
  // state, drawing on it does nothing, and this call reports the error.
  if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

bool writeIconSvg(const std::filesystem::path& file) {
  SurfacePtr surface(cairo_svg_surface_create(file.c_str(), 64, 64));
  ContextPtr cr(cairo_create(surface.get()));
  paintAppIcon(cr.get());
  cr.reset();
  // Finishing the surface completes the SVG file, so the status is read afterwards; an earlier
  // check could miss a write error.
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

void writeAppIcons(AssetLog& log, const std::filesystem::path& iconDir) {
  const auto windowIcon = log.dirOf(".") / "icon.png";
  // The window icon is recorded as written only on success. The themed icons below report success
  // or failure but are not recorded.
  if (log.check(writeIconPng(windowIcon, 128))) log.wrote(windowIcon);
  if (iconDir.empty()) return;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string n = std::to_string(size);
    const auto dir = iconDir / "hicolor" / (n + "x" + n) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The error code is tested because create_directories also returns false when the directory
    // already exists. If it could not be made, painting is skipped and the failure still reaches
    // the log.
    log.check(!ec && writeIconPng(dir / "zorbel.png", size));
  }
  const auto scalable = iconDir / "hicolor" / "scalable" / "apps";
  std::error_code ec;
  std::filesystem::create_directories(scalable, ec);
  log.check(!ec && writeIconSvg(scalable / "zorbel.svg"));
}

// ---- files ----

void writeGameArt(AssetLog& log) {
  const std::filesystem::path top(".");
  // The play screen waits for its background: an uncompressed twin decodes it fast.
  log.pngSet(top, "background", 320, 480, paintBackground, true);
  // The size given here must agree with the centre fixed inside the painter: 60 with 30 in
  // paintTarget, 128 with 64 in paintFlame, 56 with 28 in paintCube, 96 with 48 in paintExplosion.
  log.pngSet(top, "bomb", 60, 60, paintTarget);
  log.pngSet(top, "flame2", 128, 128, paintFlame);
  log.pngSet(top, "smoke", 128, 128, paintSmoke);
  for (int i = 0; i < kShimmerFrames; ++i) {
    // File numbers start at 1 and frames at 0, so square1 shows frame 0. The painter copies i and
    // thus keeps its own frame number.
    log.pngSet(top, "square" + std::to_string(i + 1), 45, 45,
               [i](cairo_t* cr) { paintShimmer(cr, i); });
  }
  for (int i = 0; i < kCubeFrames; ++i) {
    log.pngSet(top, "cube" + std::to_string(i + 1), 56, 56,
               [i](cairo_t* cr) { paintCube(cr, i); });
  }
  for (int i = 0; i < kExplodeFrames; ++i) {
    log.pngSet(top, "explode" + std::to_string(i + 1), 96, 96,
               [i](cairo_t* cr) { paintExplosion(cr, i); });
  }
}

void writeAdArt(AssetLog& log) {
  const std::filesystem::path ads("ads");
  const std::array<BannerLook, 3> banners{{
      {rgb255(120, 70, 200), rgb255(70, 36, 140), rgb255(255, 140, 60),
       "More from the Zorbel team", "New number puzzles to explore", paintGemIcon},
      {rgb255(50, 60, 150), rgb255(28, 30, 96), rgb255(255, 170, 60), "Comet Counter",
       "Count the stars, catch the comets!", paintCometIcon},
      {rgb255(60, 170, 120), rgb255(24, 110, 100), rgb255(255, 110, 160), "Number Garden",
       "Grow flowers with times tables", paintFlowerIcon},
  }};
  for (std::size_t i = 0; i < banners.size(); ++i) {
    const BannerLook& look = banners[i];
    // The painter holds a reference into the local banners array, so it may run only while this
    // function is still active.
    log.pngSet(ads, "banner" + std::to_string(i + 1), 300, 40,
               [&look](cairo_t* cr) { paintBanner(cr, look); });
  }
  log.pngSet(ads, "full1", 320, 480, paintCometAdvert);
  log.pngSet(ads, "full2", 320, 480, paintGardenAdvert);
}

void writeThemeMask(AssetLog& log, const std::filesystem::path& themeRelDir) {
  const std::filesystem::path file = log.dirOf(themeRelDir) / "gfx_mask.png";
  // The mask is written once at factor 1, without the @2x to @4x versions. It is opaque white with
  // transparent rounded corners.
  const bool ok = writePng(file, 256, 256, 1, [](cairo_t* cr) {
    roundedRectPath(cr, 0, 0, 256, 256, 32);
    setColour(cr, kWhite);
    cairo_fill(cr);
  });
  if (log.check(ok)) log.wrote(file);
}

}  // namespace assetgen
