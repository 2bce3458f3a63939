// Compositing premultiplied pictures into a software frame with pixman.
#include "engine/sdl/compositor.hpp"

#include <algorithm>
#include <new>
#include <cmath>
#include <numbers>

namespace zorbel::engine::sdl {

namespace {

// a * b / 255, rounded as pixman rounds it.
std::uint32_t times(std::uint32_t a, std::uint32_t b) {
  // Divides by 255 without a division, for factors up to 255: 255 * 128 gives t = 32768, then
  // (32768 + 128) >> 8 = 128.
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Joins the colour's own alpha with the fade, then scales each channel by the result, as pixman
// expects of a colour. Multiplying by 257 widens 8 bits to 16 so that 255 becomes exactly 65535.
pixman_color_t premultiplied(SDL_Color c, Uint8 alpha) {
  const std::uint32_t a = times(c.a, alpha);
  auto wide = [](std::uint32_t v) { return static_cast<std::uint16_t>(v * 257); };
  return pixman_color_t{wide(times(c.r, a)), wide(times(c.g, a)), wide(times(c.b, a)), wide(a)};
}

// Drops one pixman reference, so early returns and the end of a draw release temporary images
// alike.
struct Unref {
  void operator()(pixman_image_t* p) const {
    if (p != nullptr) pixman_image_unref(p);
  }
};
using ImagePtr = std::unique_ptr<pixman_image_t, Unref>;

}  // namespace

// ---- pictures ----

bool Picture::reads(const SDL_Surface& s) {
  // 24-bit surfaces are accepted only on little-endian machines, because fromSurface() assembles
  // each pixel with its first byte lowest before applying the format's masks.
  const Uint32 f = s.format->format;
  return f == SDL_PIXELFORMAT_ARGB8888 || (SDL_BYTEORDER == SDL_LIL_ENDIAN && s.format->BytesPerPixel == 3 &&
                                           s.format->Amask == 0 && f != SDL_PIXELFORMAT_UNKNOWN);
}

Picture Picture::fromSurface(const SDL_Surface& argb, bool premultipliedAlready) {
  Picture p;
  // An empty or unreadable surface gives an empty Picture, which the drawing methods skip.
  if (argb.w <= 0 || argb.h <= 0 || !reads(argb)) return p;
  p.w_ = argb.w;
  p.h_ = argb.h;
  const std::size_t count = static_cast<std::size_t>(argb.w) * static_cast<std::size_t>(argb.h);
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  p.pixels_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
#else
  // The browser build's library lacks it; every pixel is written below either way.
  p.pixels_.reset(new std::uint32_t[count]);
#endif
  if (argb.format->BytesPerPixel == 3) {
    // Opaque by its kind (a BMP): each pixel's bytes put where its masks say.
    const SDL_PixelFormat& f = *argb.format;
    bool white = true;
    for (int y = 0; y < argb.h; ++y) {
      const Uint8* in = static_cast<const Uint8*>(argb.pixels) + y * argb.pitch;
      std::uint32_t* out = p.pixels_.get() + static_cast<std::size_t>(y) * argb.w;
      for (int x = 0; x < argb.w; ++x, in += 3) {
        // The bytes 33 22 11 make v = 0x112233; with red in the top mask the pixel is stored as
        // 0xFF112233. Going through the masks lets either channel order come out as ARGB.
        const std::uint32_t v = in[0] | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16);
        out[x] = 0xFF000000u | (((v & f.Rmask) >> f.Rshift) << 16) | (((v & f.Gmask) >> f.Gshift) << 8) |
                 ((v & f.Bmask) >> f.Bshift);
        white = white && out[x] == 0xFFFFFFFFu;
      }
    }
    p.opaque_ = true;
    p.white_ = white;
  } else {
    p.readArgb(argb, premultipliedAlready);
  }
  // The image borrows pixels_ rather than copying it, so the buffer must live at least as long as
  // the image. The stride is in bytes, four to a pixel.
  p.image_.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, p.w_, p.h_, p.pixels_.get(), p.w_ * 4));
  if (!p.image_) return Picture{};
  pixman_image_set_filter(p.image_.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  return p;
}

// Makes a wholly transparent picture to be drawn into through view(). Call settled() after the
// drawing, as the opaque and white flags are not worked out here.
Picture Picture::cleared(int w, int h) {
  Picture p;
  if (w <= 0 || h <= 0) return p;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // The trailing parentheses zero the buffer, and nothrow turns a size too large for memory into
  // an empty Picture instead of an exception.
  p.pixels_.reset(new (std::nothrow) std::uint32_t[count]());
  if (!p.pixels_) return Picture{};
  p.w_ = w;
  p.h_ = h;
  p.image_.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p.pixels_.get(), w * 4));
  if (!p.image_) return Picture{};
  pixman_image_set_filter(p.image_.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  return p;
}

// The surface shares this picture's pixels and does not free them, so it must go before the
// picture does. What is written through it has to be premultiplied, although the surface's format
// does not say so.
SurfacePtr Picture::view() {
  if (!image_) return nullptr;
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(pixels_.get(), w_, h_, 32, w_ * 4, SDL_PIXELFORMAT_ARGB8888));
}

// Works the flags out again from the pixels, stopping early once both are false. The drawing code
// relies on them to take shortcuts, so stale flags would give wrong pictures.
void Picture::settled() {
  bool opaque = true, white = true;
  const std::size_t count = static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_);
  for (std::size_t i = 0; i < count && (opaque || white); ++i) {
    const std::uint32_t v = pixels_[i];
    opaque = opaque && (v >> 24) == 255;
    // White here means premultiplied white at any alpha: 0x80808080 passes, and so does a clear
    // pixel, 0.
    white = white && v == (v >> 24) * 0x01010101u;
  }
  opaque_ = opaque;
  white_ = white;
}

// Fills pixels_ with premultiplied values and finds both flags in the same pass. The whiteness
// test depends on the input: premultiplied channels must equal the alpha, straight ones must be
// 255.
void Picture::readArgb(const SDL_Surface& argb, bool premultipliedAlready) {
  bool opaque = true, white = true;
  for (int y = 0; y < argb.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb.pixels) + y * argb.pitch);
    std::uint32_t* out = pixels_.get() + static_cast<std::size_t>(y) * argb.w;
    for (int x = 0; x < argb.w; ++x) {
      const std::uint32_t v = row[x], a = v >> 24;
      // Opaque and clear pixels, most of any picture, need no arithmetic.
      if (a == 255) {
        white = white && (v & 0x00FFFFFFu) == 0x00FFFFFFu;
        out[x] = v;
        continue;
      }
      opaque = false;
      if (premultipliedAlready) {
        white = white && v == a * 0x01010101u;
        out[x] = v;
      } else if (a == 0) {
        // A clear pixel's leftover colour is dropped, since under Add it would still brighten the
        // frame. It does not count against whiteness either.
        out[x] = 0;
      } else {
        white = white && (v & 0x00FFFFFFu) == 0x00FFFFFFu;
        // Half-transparent red, 0x80FF0000, becomes 0x80800000, as 255 * 128 / 255 is 128.
        out[x] = (a << 24) | (times((v >> 16) & 0xFF, a) << 16) | (times((v >> 8) & 0xFF, a) << 8) |
                 times(v & 0xFF, a);
      }
    }
  }
  opaque_ = opaque;
  white_ = white;
}

// A box that is empty or reaches outside the picture answers false. A picture known to be opaque
// needs no scan; otherwise each pixel in the box is read until one is not opaque.
bool Picture::opaqueIn(const SDL_Rect& box) const {
  if (!image_ || box.x < 0 || box.y < 0 || box.w <= 0 || box.h <= 0 || box.x + box.w > w_ || box.y + box.h > h_)
    return false;
  if (opaque_) return true;
  for (int y = box.y; y < box.y + box.h; ++y) {
    const std::uint32_t* row = pixels_.get() + static_cast<std::size_t>(y) * w_;
    for (int x = box.x; x < box.x + box.w; ++x)
      if ((row[x] >> 24) != 255) return false;
  }
  return true;
}

// ---- the frame ----

bool Compositor::suits(const SDL_Surface& target) {
  // The compositor keeps the pixel pointer for its whole life, so a surface that must be locked
  // for access is refused. The pitch must be a whole number of 32-bit pixels for pixman to step by
  // rows.
  const Uint32 f = target.format->format;
  return (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) && target.pixels != nullptr &&
         !SDL_MUSTLOCK(&target) && target.pitch % 4 == 0 && target.w > 0 && target.h > 0;
}

// dest_ writes straight into the target's pixels, so the target must outlive the compositor. If
// pixman cannot make the image, dest_ is null and the drawing methods do nothing.
Compositor::Compositor(SDL_Surface& target)
    : target_(target),
      dest_(pixman_image_create_bits(
          target.format->format == SDL_PIXELFORMAT_ARGB8888 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, target.w, target.h,
          static_cast<std::uint32_t*>(target.pixels), target.pitch)) {
  pixman_region32_init(&clip_);
}

Compositor::~Compositor() {
  pixman_region32_fini(&clip_);
  if (dest_ != nullptr) pixman_image_unref(dest_);
}

// Boxes may overlap, as pixman merges them into one region. An empty list clips everything away,
// which is the opposite of unclip(). pixman keeps its own copy, so fill() can reuse boxes_
// afterwards.
void Compositor::clipTo(const std::vector<SDL_Rect>& boxes) {
  boxes_.clear();
  for (const SDL_Rect& r : boxes) boxes_.push_back(pixman_box32_t{r.x, r.y, r.x + r.w, r.y + r.h});
  // The old region is released before a new one is built in its place; this is why the constructor
  // initialises clip_ even though no clip is set yet.
  pixman_region32_fini(&clip_);
  pixman_region32_init_rects(&clip_, boxes_.data(), static_cast<int>(boxes_.size()));
  if (dest_ != nullptr) pixman_image_set_clip_region32(dest_, &clip_);
}

void Compositor::unclip() {
  if (dest_ != nullptr) pixman_image_set_clip_region32(dest_, nullptr);
}

// With perChannel the mask's red, green and blue each scale their own channel, which is how a tint
// is applied; without it only the mask's alpha counts. The caller owns the returned reference.
pixman_image_t* Compositor::solid(SDL_Color c, Uint8 alpha, bool perChannel) {
  const pixman_color_t colour = premultiplied(c, alpha);
  pixman_image_t* s = pixman_image_create_solid_fill(&colour);
  if (s != nullptr && perChannel) pixman_image_set_component_alpha(s, 1);
  return s;
}

void Compositor::composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, const SDL_Rect& cut,
                           const SDL_Rect& box) {
  // Source and mask are sampled from the box's corner, so their transforms stay small numbers.
  const int sx = cut.x - box.x, sy = cut.y - box.y;
  // A box at x = -10 cut to x = 0 gives sx = 10, so the art's first ten columns are skipped rather
  // than the art being shifted.
  pixman_image_composite32(op, src, mask, dest_, sx, sy, sx, sy, cut.x, cut.y, cut.w, cut.h);
}

void Compositor::fill(const SDL_Rect* rects, int n, SDL_Color c, Compose how) {
  if (dest_ == nullptr || n <= 0) return;
  const pixman_color_t colour = premultiplied(c, 255);
  // pixman's plain fill writes wherever it is told: every box is cut to the frame first.
  boxes_.clear();
  const SDL_Rect frame{0, 0, target_.w, target_.h};
  for (int i = 0; i < n; ++i) {
    SDL_Rect cut;
    if (SDL_IntersectRect(&rects[i], &frame, &cut))
      boxes_.push_back(pixman_box32_t{cut.x, cut.y, cut.x + cut.w, cut.y + cut.h});
  }
  if (boxes_.empty()) return;
  // From here n counts the boxes left after cutting, which may be fewer than were passed in.
  n = static_cast<int>(boxes_.size());
  const pixman_op_t op = how == Compose::Replace ? PIXMAN_OP_SRC : how == Compose::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  pixman_image_fill_boxes(op, dest_, &colour, n, boxes_.data());
}

void Compositor::place(const Picture& picture, int x, int y, Compose how, Uint8 alpha) {
  if (dest_ == nullptr || !picture || alpha == 0) return;
  pixman_image_t* src = picture.image();
  // The image is shared by all draws of this picture, so a plain copy makes sure that no scaling
  // is attached to it.
  pixman_image_set_transform(src, nullptr);
  // Faded, replacing would leave what lies beneath showing nowhere.
  if (alpha != 255 && how == Compose::Replace) how = Compose::Over;
  const pixman_op_t op = how == Compose::Replace ? PIXMAN_OP_SRC : how == Compose::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  // Only the alpha of this mask is used, so its black colour never shows. At full alpha no mask is
  // made.
  ImagePtr fade(alpha != 255 ? solid(SDL_Color{0, 0, 0, 255}, alpha, false) : nullptr);
  pixman_image_composite32(op, src, fade.get(), dest_, 0, 0, 0, 0, x, y, picture.width(), picture.height());
}

void Compositor::place(const Picture& picture, int x, int y, Uint8 alpha, SDL_Color tint, Compose how) {
  if (dest_ == nullptr || !picture || alpha == 0) return;
  Source src(picture, nullptr);
  blend(src, nullptr, SDL_Rect{x, y, picture.width(), picture.height()}, alpha, tint, how);
}

// A null image afterwards means that there is nothing to draw: an empty picture, a part not wholly
// inside it, or a failed view. `white` comes from the whole picture, so a part of white art is
// known to be white.
Compositor::Source::Source(const Picture& picture, const SDL_Rect* part) {
  if (!picture) return;
  image = picture.image();
  w = picture.width();
  h = picture.height();
  white = picture.white();
  if (part == nullptr) return;
  image = nullptr;
  if (part->x < 0 || part->y < 0 || part->w <= 0 || part->h <= 0 || part->x + part->w > w || part->y + part->h > h)
    return;
  // A part is a view of the picture's pixels, so nothing outside it is ever sampled.
  const int stride = pixman_image_get_stride(picture.image());
  // The stride is in bytes and the pointer steps in pixels: with a stride of 256 a part at (3, 2)
  // starts 2 * 64 + 3 = 131 pixels in.
  std::uint32_t* bits =
      pixman_image_get_data(picture.image()) + static_cast<std::ptrdiff_t>(part->y) * (stride / 4) + part->x;
  view = pixman_image_create_bits(PIXMAN_a8r8g8b8, part->w, part->h, bits, stride);
  if (view == nullptr) return;
  pixman_image_set_filter(view, PIXMAN_FILTER_NEAREST, nullptr, 0);
  image = view;
  w = part->w;
  h = part->h;
}

// Only the view made for a part is released; without a part, `image` belongs to the picture.
Compositor::Source::~Source() {
  if (view != nullptr) pixman_image_unref(view);
}

void Compositor::copy(const Picture& picture, const SDL_Rect* part, const Affine& m, double w, double h, Uint8 alpha,
                      SDL_Color tint, Compose how) {
  if (dest_ == nullptr || !picture || alpha == 0) return;
  const Point o = m.apply({0, 0});
  // u and v are the top and left sides of the w by h box after `m`. Their lengths give the drawn
  // size, and the direction of u gives the angle.
  const double ux = m.a * w, uy = m.b * w, vx = m.c * h, vy = m.d * h;
  const double width = std::hypot(ux, uy), height = std::hypot(vx, vy);
  if (width < 1e-3 || height < 1e-3) return;
  const double degrees = std::atan2(uy, ux) * 180.0 / std::numbers::pi;
  Source src(picture, part);
  if (src.image == nullptr) return;
  // The sign of the cross product tells whether `m` mirrors: a = -1 with d = 1 gives a negative
  // value and goes through the matrix, as a size and an angle cannot express a flip.
  if (ux * vy - uy * vx >= 0) {
    // SDL's renderer truncates the float rectangle (and turns the truncated box about its
    // corner); the same whole pixels make a copy sample alike wherever it lands.
    const auto whole = [](double v) { return static_cast<int>(static_cast<float>(std::clamp(v, -1e6, 1e6))); };
    draw(src, SDL_Rect{whole(o.x), whole(o.y), whole(width), whole(height)}, degrees, alpha, tint, how);
    return;
  }
  // Mirrored: from frame pixels back through `m` itself.
  drawThrough(src, m, w, h, alpha, tint, how == Compose::Replace ? Compose::Over : how);
}

void Compositor::copy(const Picture& picture, const SDL_Rect& at, double degrees, Uint8 alpha, Compose how) {
  if (dest_ == nullptr || !picture || alpha == 0) return;
  Source src(picture, nullptr);
  draw(src, at, degrees, alpha, SDL_Color{255, 255, 255, 255}, how);
}

void Compositor::draw(const Source& src, const SDL_Rect& at, double degrees, Uint8 alpha, SDL_Color tint,
                      Compose how) {
  // Truncation in copy() can bring a side below one pixel down to 0, and such a copy draws
  // nothing.
  if (at.w <= 0 || at.h <= 0) return;
  if (std::fabs(degrees) >= 1e-3) {
    const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    // Turns about the box's top left corner, clockwise on screen for positive degrees because y
    // grows downwards.
    const Affine turned{c, s, -s, c, static_cast<double>(at.x), static_cast<double>(at.y)};
    // Turned, replacing would clear the corners around the art.
    drawThrough(src, turned, at.w, at.h, alpha, tint, how == Compose::Replace ? Compose::Over : how);
    return;
  }
  pixman_transform_t t;
  const bool scaled = at.w != src.w || at.h != src.h;
  if (scaled) {
    // The source is stepped through in 16.16 from half a step in, as SDL does; pixman
    // samples a pixel's centre less its smallest step, and rounds half a step up (so an
    // odd step already holds that smallest step).
    const auto incx = static_cast<pixman_fixed_t>((static_cast<Uint32>(src.w) << 16) / static_cast<Uint32>(at.w));
    const auto incy = static_cast<pixman_fixed_t>((static_cast<Uint32>(src.h) << 16) / static_cast<Uint32>(at.h));
    pixman_transform_init_scale(&t, incx, incy);
    // Ten pixels drawn over 20 step by 32768, an even step, so 1 is added: the first sample falls
    // at 0.25 and the third at 1.25, source pixels 0 and 1. Over 30 the step is 21845, odd, and
    // needs nothing added.
    t.matrix[0][2] = (incx & 1) != 0 ? 0 : 1;
    t.matrix[1][2] = (incy & 1) != 0 ? 0 : 1;
  }
  blend(src, scaled ? &t : nullptr, at, alpha, tint, how);
}

void Compositor::drawThrough(const Source& src, const Affine& at, double w, double h, Uint8 alpha, SDL_Color tint,
                             Compose how) {
  const double det = at.a * at.d - at.b * at.c;
  // Written as negated comparisons so that NaN is refused too, along with a matrix that flattens
  // the art to a line, which has no inverse.
  if (!(std::fabs(det) >= 1e-12) || !(w > 0) || !(h > 0)) return;
  const Point o = at.apply({0, 0});
  const double ux = at.a * w, uy = at.b * w, vx = at.c * h, vy = at.d * h;
  double x0 = o.x, x1 = o.x, y0 = o.y, y1 = o.y;
  // Grows the bounds over the other three corners, since after a turn or a flip any corner may be
  // the leftmost or topmost.
  for (const Point p : {Point{ux, uy}, Point{vx, vy}, Point{ux + vx, uy + vy}}) {
    x0 = std::min(x0, o.x + p.x);
    x1 = std::max(x1, o.x + p.x);
    y0 = std::min(y0, o.y + p.y);
    y1 = std::max(y1, o.y + p.y);
  }
  // The clamp keeps the conversion to int defined for far-off coordinates.
  auto px = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
  const int bx0 = px(std::floor(x0)), by0 = px(std::floor(y0)), bx1 = px(std::ceil(x1)), by1 = px(std::ceil(y1));
  const SDL_Rect box{bx0, by0, bx1 - bx0, by1 - by0};
  // Frame pixels, counted from the box's corner, back to the source's pixels.
  const double kx = src.w / w, ky = src.h / h;
  // The inverse of `at`, then scaled to source pixels. Mirrored art 10 wide with a = -1 and tx =
  // 50 covers columns 40 to 49: fx is -10, the offset becomes 10, and the first pixel's centre
  // samples 9.5, the last source column.
  const double ia = at.d / det, ib = -at.c / det, ic = -at.b / det, id = at.a / det;
  const double fx = box.x - at.tx, fy = box.y - at.ty;
  pixman_f_transform_t f;
  f.m[0][0] = kx * ia;
  f.m[0][1] = kx * ib;
  f.m[0][2] = kx * (ia * fx + ib * fy);
  f.m[1][0] = ky * ic;
  f.m[1][1] = ky * id;
  f.m[1][2] = ky * (ic * fx + id * fy);
  f.m[2][0] = 0;
  f.m[2][1] = 0;
  f.m[2][2] = 1;
  pixman_transform_t t;
  // Fails when a coefficient does not fit pixman's 16.16 numbers; the copy is then left out.
  if (!pixman_transform_from_pixman_f_transform(&t, &f)) return;
  blend(src, &t, box, alpha, tint, how);
}

void Compositor::blend(const Source& src, const pixman_transform_t* t, const SDL_Rect& box, Uint8 alpha,
                       SDL_Color tint, Compose how) {
  // Only the frame is drawn: a far-off box is cut to it before pixman sees its size.
  const SDL_Rect frame{0, 0, target_.w, target_.h};
  SDL_Rect cut;
  if (!SDL_IntersectRect(&box, &frame, &cut)) return;
  // Set only after the early return above, so each transform put on the image here is also taken
  // off at the end.
  pixman_image_set_transform(src.image, t);
  const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255;
  const SDL_Color colour{tint.r, tint.g, tint.b, 255};
  if (how == Compose::Replace) {
    ImagePtr mask(tinted ? solid(colour, 255, true) : nullptr);
    composite(PIXMAN_OP_SRC, src.image, mask.get(), cut, box);
  } else if (tinted && src.white) {
    // White art tinted is the tint itself, through the art's alpha.
    ImagePtr fill(solid(colour, alpha, false));
    // The roles are swapped: the tint is the source and the art is the mask, so one pass is
    // enough. This holds only for white art, whose colour says nothing beyond its alpha.
    composite(how == Compose::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, fill.get(), src.image, cut, box);
  } else if (tinted) {
    // Each channel scaled by its tint: added as it is, or blended as what it hides taken out
    // first (by the art's own alpha) and the tinted colour added.
    ImagePtr channels(solid(colour, alpha, true));
    if (how == Compose::Over) {
      ImagePtr fade(solid(SDL_Color{0, 0, 0, 255}, alpha, false));
      // Two steps are needed because a per-channel mask under a plain over would also scale the
      // hiding: with a red tint of 0, the red beneath opaque art would show through.
      composite(PIXMAN_OP_OUT_REVERSE, src.image, fade.get(), cut, box);
    }
    // The mask carries tint and fade together: a red of 200 under a tint of 128 at full alpha adds
    // 100 to what is left in the frame.
    composite(PIXMAN_OP_ADD, src.image, channels.get(), cut, box);
  } else {
    ImagePtr fade(alpha != 255 ? solid(SDL_Color{0, 0, 0, 255}, alpha, false) : nullptr);
    composite(how == Compose::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src.image, fade.get(), cut, box);
  }
  // The transform is removed because the image may be the picture's own, which later draws share.
  pixman_image_set_transform(src.image, nullptr);
}

}  // namespace zorbel::engine::sdl
