// Drawing helpers of the asset generator: fonts, shapes, gradients, PNG writing.
#include "draw_util.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <thread>

namespace assetgen {

namespace {

// The game font; the toy API finds it through fontconfig when it is installed.
constexpr const char* kFontFamily = "Quicksand";

// ---- fonts, gradients and BMP files ----

void selectFont(cairo_t* cr, double size) {
  // Face and size stay set on the context, so each text function calls this before it measures or
  // draws.
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
}

void addStops(cairo_pattern_t* p, std::initializer_list<GradientStop> stops) {
  for (const GradientStop& s : stops) {
    cairo_pattern_add_color_stop_rgba(p, s.offset, s.colour.r, s.colour.g, s.colour.b,
                                      s.colour.a);
  }
}

// An uncompressed top-down 32-bit BMP with an alpha mask (BITMAPV4HEADER): SDL reads it
// with one copy per row. Cairo's pixels are premultiplied; the file's are not.
bool writeBmp(const std::filesystem::path& file, cairo_surface_t* surface) {
  // The surface must be flushed and hold 32-bit ARGB pixels, as writePng arranges before calling.
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::string out;
  // Bytes go out lowest first by shifting, so the file is the same whatever the machine's byte
  // order.
  auto u16 = [&out](std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
  };
  auto u32 = [&u16](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // File header plus info header, 122 bytes, which is also the offset of the first pixel.
  const std::uint32_t headerBytes = 14 + 108;
  // Rows of four-byte pixels need no padding; a 2 x 2 picture takes 16 bytes, 138 with the
  // headers.
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h) * 4;
  out += "BM";
  u32(headerBytes + pixelBytes);
  u32(0);
  u32(headerBytes);
  u32(108);                                  // BITMAPV4HEADER
  u32(static_cast<std::uint32_t>(w));
  u32(static_cast<std::uint32_t>(-h));       // negative: rows from the top
  u16(1);
  u16(32);
  u32(3);                                    // BI_BITFIELDS
  u32(pixelBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // Red, green, blue, alpha, matching how the pixels are packed below.
  for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) u32(mask);
  out += "BGRs";                             // LCS_sRGB, stored little-endian
  // 36 bytes of endpoints and 12 of gamma complete the 108 announced above; a different count
  // would shift every pixel.
  out.append(48, '\0');                      // endpoints and gamma, unused for sRGB
  for (int y = 0; y < h; ++y) {
    // Rows are found by Cairo's stride, which is not assumed to equal four times the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x], a = p >> 24;
      auto channel = [&](int shift) {
        const std::uint32_t c = p >> shift & 0xFF;
        // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 + 64) /
        // 128 = 128. Alpha 0 is handled first because it would divide by zero, and the minimum
        // keeps the result from spilling into the next channel.
        return a == 0 ? 0u : a == 255 ? c : std::min(255u, (c * 255 + a / 2) / a);
      };
      u32(a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
    }
  }
  std::ofstream f(file, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

// ---- colours, easing and PNG files ----

Rgba rgb255(int r, int g, int b, double a) {
  // The colour parts run from 0 to 255, but alpha is already on the 0 to 1 scale.
  return Rgba{r / 255.0, g / 255.0, b / 255.0, a};
}

Rgba mix(const Rgba& a, const Rgba& b, double t) {
  t = clamp01(t);
  return Rgba{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Only alpha is scaled; a k above 1 strengthens the colour until it is opaque.
Rgba fade(const Rgba& c, double k) { return Rgba{c.r, c.g, c.b, clamp01(c.a * k)}; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Not clamped: a t outside 0 to 1 runs past the ends, so mix clamps it first.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

double smoothstep(double e0, double e1, double x) {
  // The edges must differ, as their distance is the divisor. With edges 0 and 1, x = 0.25 gives
  // 0.0625 * 2.5 = 0.15625.
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

// Fast at first, then slowing: t = 0.5 has already reached 0.875.
double easeOutCubic(double t) {
  const double u = 1.0 - clamp01(t);
  return 1.0 - u * u * u;
}

std::string densityFileName(std::string_view base, int factor) {
  // Appended piece by piece: GCC 12 warns falsely on "@" + to_string(...) at -O3.
  std::string name(base);
  if (factor > 1) {
    name.push_back('@');
    name.append(std::to_string(factor));
    name.push_back('x');
  }
  name.append(".png");
  return name;
}

// Width and height are in the painter's units. The context is scaled by factor, so one painter
// serves each density: 60 x 40 at factor 3 becomes 180 x 120 pixels.
bool writePng(const std::filesystem::path& file, int width, int height, int factor,
              const Painter& paint, bool rawTwin) {
  SurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * factor, height * factor));
  // Cairo reports failure through an error surface instead of a null pointer, so the status has to
  // be asked for.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot make a %dx%d picture for %s\n", width * factor,
                 height * factor, file.string().c_str());
    return false;
  }
  {
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), factor, factor);
    paint(cr.get());
    // A Cairo context keeps its first error and ignores later drawing, so one check after the
    // painter covers its calls.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "assetgen: drawing %s failed: %s\n", file.string().c_str(),
                   cairo_status_to_string(cairo_status(cr.get())));
      return false;
    }
  }
  // Pending drawing must reach the pixel memory before writeBmp reads it directly.
  cairo_surface_flush(surface.get());
  const cairo_status_t st = cairo_surface_write_to_png(surface.get(), file.string().c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", file.string().c_str(),
                 cairo_status_to_string(st));
    return false;
  }
  // If the BMP fails the result is false, although the PNG is already on disk.
  if (rawTwin) return writeBmp(std::filesystem::path(file).replace_extension(".bmp"), surface.get());
  return true;
}

bool writePngDensities(const std::filesystem::path& dir, std::string_view base, int width,
                       int height, const Painter& paint,
                       std::vector<std::filesystem::path>* written, bool rawTwin) {
  // Compressing the PNGs is most of the generator's time, so the four densities
  // are written side by side; painters only touch their own context.
  std::array<bool, kMaxDensity> ok{};
  {
    // The jthreads join when this block ends, so ok is complete before it is read below. Each
    // worker sets its own element and needs no lock, but paint is called from several threads at
    // once and must not change shared state.
    std::vector<std::jthread> workers;
    for (int factor = 1; factor <= kMaxDensity; ++factor) {
      // factor is captured by value because the loop moves on while the worker runs.
      workers.emplace_back([&, factor] {
        ok[factor - 1] =
            writePng(dir / densityFileName(base, factor), width, height, factor, paint, rawTwin);
      });
    }
  }
  bool all = true;
  for (int factor = 1; factor <= kMaxDensity; ++factor) {
    // Paths are added after the join, in density order whichever worker finished first. A failed
    // density is left out, but the others are still listed.
    if (ok[factor - 1] && written != nullptr) {
      written->push_back(dir / densityFileName(base, factor));
      if (rawTwin)
        written->push_back(std::filesystem::path(dir / densityFileName(base, factor)).replace_extension(".bmp"));
    }
    all = all && ok[factor - 1];
  }
  return all;
}

void setColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// ---- paths and fills ----

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // Half the shorter side is the limit, or the corners would overlap: 40 x 20 with radius 15 uses
  // 10.
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  constexpr double kPi = std::numbers::pi;
  cairo_new_path(cr);
  // Cairo draws a line from the current point to the start of each arc, so the four corners, taken
  // clockwise from the top right, also produce the straight sides.
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2.0, 0.0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0.0, kPi / 2.0);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2.0, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3.0 * kPi / 2.0);
  cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation) {
  cairo_new_path(cr);
  const int corners = points * 2;
  for (int i = 0; i < corners; ++i) {
    // The quarter turn back puts the first outer corner at the top, since y grows downwards. Five
    // points make ten corners, 36 degrees apart.
    const double a = rotation - std::numbers::pi / 2.0 + std::numbers::pi * i / points;
    const double r = (i % 2 == 0) ? outer : inner;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

void sparklePath(cairo_t* cr, double cx, double cy, double radius) {
  // Each side bows inwards through a control point near the centre.
  const double k = radius * 0.18;
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy - radius);
  // Both control points coincide, which pulls the side towards the centre; radius 100 puts them 18
  // right of and 18 above it.
  cairo_curve_to(cr, cx + k, cy - k, cx + k, cy - k, cx + radius, cy);
  cairo_curve_to(cr, cx + k, cy + k, cx + k, cy + k, cx, cy + radius);
  cairo_curve_to(cr, cx - k, cy + k, cx - k, cy + k, cx - radius, cy);
  cairo_curve_to(cr, cx - k, cy - k, cx - k, cy - k, cx, cy - radius);
  cairo_close_path(cr);
}

PatternPtr linearGradient(double x0, double y0, double x1, double y1,
                          std::initializer_list<GradientStop> stops) {
  PatternPtr p(cairo_pattern_create_linear(x0, y0, x1, y1));
  addStops(p.get(), stops);
  return p;
}

PatternPtr radialGradient(double cx, double cy, double r0, double r1,
                          std::initializer_list<GradientStop> stops) {
  // Both circles share a centre, so offset 0 lies at r0 and offset 1 at r1.
  PatternPtr p(cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1));
  addStops(p.get(), stops);
  return p;
}

void fillWith(cairo_t* cr, const PatternPtr& pattern, bool preserve) {
  // The context takes its own reference, so callers may pass a temporary pattern.
  cairo_set_source(cr, pattern.get());
  // Preserving keeps the path for a later stroke or second fill; a plain fill clears it.
  if (preserve) {
    cairo_fill_preserve(cr);
  } else {
    cairo_fill(cr);
  }
}

void fillVerticalGradient(cairo_t* cr, double x, double y, double w, double h, const Rgba& top,
                          const Rgba& bottom) {
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  fillWith(cr, linearGradient(0, y, 0, y + h, {{0.0, top}, {1.0, bottom}}));
}

void softGlow(cairo_t* cr, double cx, double cy, double radius, const Rgba& centre) {
  // Several stops along a smooth curve avoid the visible ring of a two-stop fade.
  PatternPtr p(cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, radius));
  constexpr int kStops = 8;
  for (int i = 0; i <= kStops; ++i) {
    const double t = static_cast<double>(i) / kStops;
    // Opacity falls from full at the centre to half midway and zero at the radius, so the circle's
    // edge doesn't show.
    const double k = 1.0 - smoothstep(0.0, 1.0, t);
    cairo_pattern_add_color_stop_rgba(p.get(), t, centre.r, centre.g, centre.b, centre.a * k);
  }
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * std::numbers::pi);
  fillWith(cr, p);
}

// ---- text ----

double textWidth(cairo_t* cr, std::string_view text, double size) {
  // Cairo needs a terminated string, which a string_view doesn't promise.
  const std::string s(text);
  selectFont(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  // The advance is how far the pen moves, so unlike the inked width it counts trailing spaces.
  return ext.x_advance;
}

void drawText(cairo_t* cr, std::string_view text, double x, double y, double size,
              const Rgba& colour, TextAlign align) {
  const std::string s(text);
  selectFont(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  double left = x;
  if (align == TextAlign::Centre) left = x - ext.x_advance / 2.0;
  if (align == TextAlign::Right) left = x - ext.x_advance;
  cairo_new_path(cr);
  // y is the baseline, not the top of the letters.
  cairo_move_to(cr, left, y);
  setColour(cr, colour);
  cairo_show_text(cr, s.c_str());
}

void drawTextCentred(cairo_t* cr, std::string_view text, double cx, double cy, double size,
                     const Rgba& colour, double shadowOffset, const Rgba& shadow) {
  const std::string s(text);
  selectFont(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  // Centres the inked box, not the advance. The bearing is the gap from pen to ink: with width 40,
  // bearing 2 and cx 100, the pen starts at 78 and the ink spans 80 to 120.
  const double x = cx - ext.width / 2.0 - ext.x_bearing;
  // y_bearing is usually negative, as ink rises above the baseline: height 20, bearing -20 and cy
  // 50 put the baseline at 60.
  const double y = cy - ext.height / 2.0 - ext.y_bearing;
  // The shadow is drawn first so the text covers it; offset 4 moves it 2 right and 4 down.
  if (shadowOffset != 0.0) {
    cairo_new_path(cr);
    cairo_move_to(cr, x + shadowOffset * 0.5, y + shadowOffset);
    setColour(cr, shadow);
    cairo_show_text(cr, s.c_str());
  }
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  setColour(cr, colour);
  cairo_show_text(cr, s.c_str());
}

// The product is computed in 64 bits, and its odd multiplier gives different seeds different
// starting states.
Rng::Rng(std::uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}

// ---- random ----

std::uint32_t Rng::next() {
  // splitmix64: tiny, and the same sequence on every compiler.
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  // The upper half of the mixed 64-bit value is returned.
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

double Rng::uniform(double lo, double hi) {
  // Dividing by 2 to the 32nd gives a fraction from 0 to just below 1; a draw of 2147483648
  // between 2 and 6 gives 4.
  return lo + (hi - lo) * (next() / 4294967296.0);
}

}  // namespace assetgen
