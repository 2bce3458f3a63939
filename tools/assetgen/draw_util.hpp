// Shared drawing helpers of the asset generator.
#pragma once
// Shared drawing helpers of the asset generator. Every picture is painted in
// content units (the 320 x 480 logical screen); writePng scales the context to
// the pixel density before it calls the painter, so painters never see pixels.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

// Highest pixel density written: name.png, name@2x.png ... name@4x.png.
inline constexpr int kMaxDensity = 4;

// A colour with straight (not premultiplied) channels, each 0..1.
struct Rgba {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 1.0;
};

// Colour from 0..255 channels and an opacity of 0..1.
Rgba rgb255(int r, int g, int b, double a = 1.0);
// Blend of two colours: t = 0 gives a, t = 1 gives b (t is clamped).
Rgba mix(const Rgba& a, const Rgba& b, double t);
// The colour with its opacity multiplied by k.
Rgba fade(const Rgba& c, double k);

// v limited to 0..1.
double clamp01(double v);
// a + (b - a) * t.
double lerp(double a, double b, double t);
// Hermite step from 0 at e0 to 1 at e1.
double smoothstep(double e0, double e1, double x);
// 1 - (1 - t)^3 for t in 0..1: fast start, gentle end.
double easeOutCubic(double t);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Paints one picture in content units onto a context already scaled to the density.
using Painter = std::function<void(cairo_t*)>;

// "name.png" for factor 1, "name@2x.png" for 2, and so on.
std::string densityFileName(std::string_view base, int factor);

// Paints a width x height unit picture at factor pixels per unit into a PNG file, and with
// rawTwin also into an uncompressed 32-bit BMP of the same name beside it (for a picture
// that a start-up waits for: it decodes about 12 times faster than the PNG); prints one
// line to stderr and returns false when a file cannot be made.
bool writePng(const std::filesystem::path& file, int width, int height, int factor,
              const Painter& paint, bool rawTwin = false);

// Writes base.png and base@2x.png to base@4x.png into dir (which must exist), on four
// threads at once, so paint must not share mutable state between calls; appends each
// file written to `written` when given. False if any one failed.
bool writePngDensities(const std::filesystem::path& dir, std::string_view base, int width,
                       int height, const Painter& paint,
                       std::vector<std::filesystem::path>* written = nullptr, bool rawTwin = false);

// Sets a solid source colour.
void setColour(cairo_t* cr, const Rgba& c);

// Replaces the current path with a rectangle whose corners are rounded by radius.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);
// Replaces the current path with a star of `points` tips; rotation in radians, 0 = tip up.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation = 0.0);
// Replaces the current path with a four-point twinkle with concave sides.
void sparklePath(cairo_t* cr, double cx, double cy, double radius);

struct GradientStop {
  double offset;
  Rgba colour;
};
// Linear gradient from (x0, y0) to (x1, y1).
PatternPtr linearGradient(double x0, double y0, double x1, double y1,
                          std::initializer_list<GradientStop> stops);
// Radial gradient around one centre from radius r0 to r1.
PatternPtr radialGradient(double cx, double cy, double r0, double r1,
                          std::initializer_list<GradientStop> stops);
// Fills the current path with a pattern; keeps the path when preserve is set.
void fillWith(cairo_t* cr, const PatternPtr& pattern, bool preserve = false);
// Fills a rectangle with a two-colour vertical gradient.
void fillVerticalGradient(cairo_t* cr, double x, double y, double w, double h, const Rgba& top,
                          const Rgba& bottom);
// Paints a soft round glow: `centre` at the middle fading smoothly to nothing at radius.
void softGlow(cairo_t* cr, double cx, double cy, double radius, const Rgba& centre);

// Text through cairo's toy API in the game font's family (bold); falls back to any sans.
enum class TextAlign { Left, Centre, Right };
// Width in units of text at the given size.
double textWidth(cairo_t* cr, std::string_view text, double size);
// Draws text with its baseline at y; x is its left edge, middle or right edge by align.
void drawText(cairo_t* cr, std::string_view text, double x, double y, double size,
              const Rgba& colour, TextAlign align = TextAlign::Left);
// Draws text centred on (cx, cy) by its ink box, with an optional soft drop shadow.
void drawTextCentred(cairo_t* cr, std::string_view text, double cx, double cy, double size,
                     const Rgba& colour, double shadowOffset = 0.0,
                     const Rgba& shadow = Rgba{0, 0, 0, 0.35});

// Small deterministic generator, so every build draws the same pictures.
class Rng {
 public:
  explicit Rng(std::uint32_t seed);
  // Next raw 32-bit value.
  std::uint32_t next();
  // Uniform in [lo, hi).
  double uniform(double lo, double hi);

 private:
  std::uint64_t state_;
};

}  // namespace assetgen
