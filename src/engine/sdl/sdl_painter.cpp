// Drawing the display tree with an SDL renderer: images, gradients, text, rounded boxes.
#include "engine/sdl/sdl_painter.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/sprite.hpp"

namespace zorbel::engine::sdl {

namespace {

constexpr double kPi = std::numbers::pi;

Uint8 toByte(double v) { return static_cast<Uint8>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// ---- helpers ----

SDL_Color mix(Color top, Color bottom, double t, double alpha) {
  auto lerp = [t](std::uint8_t a, std::uint8_t b) {
    return static_cast<Uint8>(std::clamp(std::lround(a + (b - a) * t), 0L, 255L));
  };
  const Uint8 a = lerp(top.a, bottom.a);
  return SDL_Color{lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b), toByte(a / 255.0 * alpha)};
}

// The outline of a rounded box, clockwise on screen, `segments` + 1 points per corner.
void roundedOutline(double x0, double y0, double x1, double y1, double r, int segments, std::vector<Point>& out) {
  out.clear();
  const Point centres[4] = {{x0 + r, y0 + r}, {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}};
  const double starts[4] = {kPi, 1.5 * kPi, 0, 0.5 * kPi};
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= segments; ++i) {
      const double t = starts[c] + (segments == 0 ? 0.0 : 0.5 * kPi * i / segments);
      out.push_back({centres[c].x + r * std::cos(t), centres[c].y + r * std::sin(t)});
    }
  }
}

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The first pixel whose centre lies at or after v.
int pixelFrom(double v) { return static_cast<int>(std::ceil(v - 0.5)); }

// How far a rounded box's side stands in on the pixel row centred at yc.
double cornerInset(double yc, double top, double bottom, double rx, double ry) {
  double dy = 0;
  if (yc < top + ry) {
    dy = top + ry - yc;
  } else if (yc > bottom - ry) {
    dy = yc - (bottom - ry);
  }
  if (dy <= 0 || ry <= 0) return 0;
  const double t = std::min(dy / ry, 1.0);
  return rx * (1 - std::sqrt(1 - t * t));
}

SDL_BlendMode sdlBlend(BlendMode m) { return m == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

bool allOpaque(const SDL_Surface& s) {
  for (int y = 0; y < s.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.w; ++x)
      if ((row[x] & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, const Assets& assets, Fonts& fonts)
    : renderer_(renderer), assets_(assets), fonts_(fonts), prepared_(renderer) {
  // Smooth scaling is free on a GPU but doubles the cost of a busy frame in software,
  // where pictures come at the screen's own scale anyway.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  smooth_ = !software_;
}

Painter::~Painter() = default;

// ---- the tree ----

void Painter::forgetTextures() {
  images_.clear();
  texts_.clear();
  textOrder_.clear();
  prepared_.clear();
}

void Painter::drawStage(const Stage& stage, int pixelsW, int pixelsH) {
  const double sx = pixelsW / Stage::kContentWidth, sy = pixelsH / Stage::kContentHeight;
  screen_ = Affine::scale(sx, sy);
  pixelScale_ = std::max(sx, sy);
  if (pixelsW != pixelsW_ || pixelsH != pixelsH_) {
    // Prepared art is made for one pixel size.
    prepared_.clear();
    pixelsW_ = pixelsW;
    pixelsH_ = pixelsH;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  drawNode(stage.root(), Affine{}, 1.0);
}

void Painter::drawNode(const DisplayObject& node, const Affine& parentWorld, double parentAlpha) {
  if (!node.visible()) return;
  const double alpha = parentAlpha * node.alpha();
  // An emitter's own opacity only goes into particles born from now on.
  if (alpha <= 0 && !(node.kind() == NodeKind::Particles && parentAlpha > 0)) return;
  const Affine world = parentWorld * node.localTransform();
  if (software_ && node.prepared() && drawPrepared(node, world, alpha)) return;
  switch (node.kind()) {
    case NodeKind::Group:
      if (const auto* g = dynamic_cast<const Group*>(&node))
        for (const auto& child : g->children()) drawNode(*child, world, alpha);
      break;
    case NodeKind::Image:
    case NodeKind::Sprite:
      if (const auto* im = dynamic_cast<const Image*>(&node)) drawImageNode(*im, world, alpha);
      break;
    case NodeKind::Rect:
      if (const auto* r = dynamic_cast<const Rect*>(&node)) {
        // The node's blend applies to its fill as well.
        const SDL_BlendMode mode = sdlBlend(node.blend());
        fillBox(world, r->width(), r->height(), r->top(), r->bottom(), r->cornerRadius(), alpha, r->stroke(),
                r->strokeWidth(), mode);
      }
      break;
    case NodeKind::Text:
      if (const auto* t = dynamic_cast<const Text*>(&node))
        drawText(t->text(), t->font(), t->fontSize(), t->color(), t->embossed(), world, alpha, sdlBlend(node.blend()));
      break;
    case NodeKind::Particles:
    case NodeKind::Custom:
      if (const auto* c = dynamic_cast<const CustomNode*>(&node)) c->draw(*this, world, alpha);
      break;
  }
}

// ---- images ----

void Painter::drawImageNode(const Image& node, const Affine& world, double alpha) {
  if (node.missing()) {
    placeholder(world, node.width(), node.height(), alpha);
    return;
  }
  const ImageTexture& tex = imageTexture(node.file());
  if (!tex.texture) {
    placeholder(world, node.width(), node.height(), alpha);
    return;
  }
  copy(tex.texture.get(), nullptr, world, node.width(), node.height(), alpha, Color{}, sdlBlend(node.blend()),
       tex.opaque);
}

const std::string& Painter::drawnFile(const std::string& file) {
  // The art is picked by the pixels it lands on, which a window resize changes; choosing
  // the file asks the disk, so the choice is kept per scale.
  if (resolvedScale_ != pixelScale_) {
    resolved_.clear();
    resolvedScale_ = pixelScale_;
  }
  auto chosen = resolved_.find(file);
  if (chosen == resolved_.end())
    chosen = resolved_.emplace(file, assets_.bestImageFile(file, pixelScale_).string()).first;
  return chosen->second;
}

const Painter::ImageTexture& Painter::imageTexture(const std::string& file) {
  const std::string& path = drawnFile(file);
  if (auto it = images_.find(path); it != images_.end()) return it->second;
  ImageTexture entry;
  SurfacePtr loaded(IMG_Load(path.c_str()));
  SurfacePtr argb(loaded ? SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0) : nullptr);
  if (argb) {
    entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, argb.get()));
    entry.w = argb->w;
    entry.h = argb->h;
    entry.opaque = allOpaque(*argb);
    if (entry.texture && smooth_) SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
  }
  if (!entry.texture) assets_.reportMissing(file);
  return images_.emplace(path, std::move(entry)).first->second;
}

void Painter::copy(SDL_Texture* texture, const SDL_Rect* source, const Affine& world, double w, double h,
                   double alpha, Color tint, SDL_BlendMode mode, bool opaque) {
  const Affine m = screen_ * world;
  const Point o = m.apply({0, 0});
  const double ux = m.a * w, uy = m.b * w, vx = m.c * h, vy = m.d * h;
  const double width = std::hypot(ux, uy), height = std::hypot(vx, vy);
  if (width < 1e-3 || height < 1e-3) return;
  const Uint8 alphaMod = toByte(alpha * tint.a / 255.0);
  if (alphaMod == 0) return;
  const double degrees = std::atan2(uy, ux) * 180.0 / kPi;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_FRect dst{static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(width),
                static_cast<float>(height)};
  if (ux * vy - uy * vx < 0) {
    // Mirrored: flip inside the box and start it from the other edge.
    flip = SDL_FLIP_VERTICAL;
    dst.x = static_cast<float>(o.x + vx);
    dst.y = static_cast<float>(o.y + vy);
  }
  const bool straight = flip == SDL_FLIP_NONE && std::fabs(degrees) < 1e-3;
  // An opaque picture drawn straight needs no blending, which is much cheaper.
  if (opaque && straight && mode == SDL_BLENDMODE_BLEND && alphaMod == 255) mode = SDL_BLENDMODE_NONE;
  SDL_SetTextureBlendMode(texture, mode);
  SDL_SetTextureAlphaMod(texture, alphaMod);
  SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
  if (straight) {
    SDL_RenderCopyF(renderer_, texture, source, &dst);
  } else {
    const SDL_FPoint pivot{0, 0};
    SDL_RenderCopyExF(renderer_, texture, source, &dst, degrees, &pivot, flip);
  }
}

bool Painter::drawPrepared(const DisplayObject& node, const Affine& world, double alpha) {
  // Only the node's own constant opacity is baked in: under a fading parent it is drawn directly.
  if (std::fabs(alpha - node.alpha()) > 1e-9 || node.blend() != BlendMode::Normal) return false;
  const Affine m = screen_ * world;
  const PreparedArt::Piece* piece = nullptr;
  int x = 0, y = 0;
  if (node.kind() == NodeKind::Image || node.kind() == NodeKind::Sprite) {
    const auto* im = dynamic_cast<const Image*>(&node);
    if (im == nullptr || im->missing()) return false;
    const double ux = m.a * im->width(), uy = m.b * im->width(), vx = m.c * im->height(), vy = m.d * im->height();
    if (ux * vy - uy * vx <= 0) return false;  // mirrored or flat
    const Uint8 alphaMod = toByte(alpha);
    if (alphaMod == 0) return true;
    // The pixel box SDL would give the direct copy: it truncates the float rectangle.
    const Point o = m.apply({0, 0});
    const float fx = static_cast<float>(o.x), fy = static_cast<float>(o.y);
    const int w = static_cast<int>(static_cast<float>(std::hypot(ux, uy)));
    const int h = static_cast<int>(static_cast<float>(std::hypot(vx, vy)));
    const double degrees = std::atan2(uy, ux) * 180.0 / kPi;
    bool made = false;
    piece = prepared_.picture(drawnFile(im->file()), w, h, degrees, alphaMod, &made);
    // Every frame of an animation at once, so that no later frame pays for its preparing.
    if (made)
      if (const auto* sprite = dynamic_cast<const Sprite*>(&node))
        for (const SpriteFrame& f : sprite->frames())
          if (!f.missing) prepared_.picture(drawnFile(f.file), w, h, degrees, alphaMod);
    // Made after the first one, the others may have moved the set; look the drawn one up again.
    if (made) piece = prepared_.picture(drawnFile(im->file()), w, h, degrees, alphaMod);
    x = static_cast<int>(fx);
    y = static_cast<int>(fy);
  } else if (node.kind() == NodeKind::Rect) {
    const auto* r = dynamic_cast<const Rect*>(&node);
    if (r == nullptr || !(r->width() > 0) || !(r->height() > 0)) return false;
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0)) return false;
    // Rows are written unblended into the piece, so an outline must cover what it lies on.
    const Color stroke = r->stroke();
    if (stroke.a > 0 && r->strokeWidth() > 0 && !(stroke.a == 255 && alpha >= 1)) return false;
    const double x0 = m.tx, y0 = m.ty;
    x = static_cast<int>(std::floor(x0));
    y = static_cast<int>(std::floor(y0));
    const int w = static_cast<int>(std::ceil(x0 + m.a * r->width())) - x + 1;
    const int h = static_cast<int>(std::ceil(y0 + m.d * r->height())) - y + 1;
    const Color top = r->top(), bottom = r->bottom();
    // Geometry and colours as bytes: the key is built every frame.
    boxKey_.assign("box");
    const auto add = [this](const auto& v) { boxKey_.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (double v : {x0 - x, y0 - y, m.a, m.d, r->width(), r->height(), r->cornerRadius(), r->strokeWidth(), alpha})
      add(v);
    for (Color c : {top, bottom, stroke}) {
      add(c.r);
      add(c.g);
      add(c.b);
      add(c.a);
    }
    Affine shifted = m;
    shifted.tx -= x;
    shifted.ty -= y;
    piece = prepared_.box(boxKey_, w, h, [&](SDL_Renderer* target) {
      SDL_Renderer* own = renderer_;
      renderer_ = target;
      fillRows(shifted, r->width(), r->height(), top, bottom, r->cornerRadius(), alpha, stroke, r->strokeWidth(),
               SDL_BLENDMODE_NONE);
      renderer_ = own;
    });
  } else {
    return false;
  }
  if (piece == nullptr) return false;
  const SDL_Rect dst{x + piece->dx, y + piece->dy, piece->w, piece->h};
  SDL_RenderCopy(renderer_, piece->texture.get(), nullptr, &dst);
  return true;
}

// ---- shapes ----

void Painter::placeholder(const Affine& world, double w, double h, double alpha) {
  fillBox(world, w, h, {128, 128, 128, 255}, {128, 128, 128, 255}, 0, alpha, {72, 72, 72, 255}, 1,
          SDL_BLENDMODE_BLEND);
}

void Painter::image(const std::string& file, const Affine& world, double w, double h, double alpha, Color tint,
                    BlendMode blend) {
  const ImageTexture& tex = imageTexture(file);
  if (!tex.texture) {
    placeholder(world, w, h, alpha);
    return;
  }
  copy(tex.texture.get(), nullptr, world, w, h, alpha, tint, sdlBlend(blend), tex.opaque);
}

void Painter::imagePart(const std::string& file, double sx, double sy, double sw, double sh, const Affine& world,
                        double w, double h, double alpha, Color tint) {
  const ImageTexture& tex = imageTexture(file);
  if (!tex.texture) {
    placeholder(world, w, h, alpha);
    return;
  }
  // The frame is given in the plain file's pixels; the chosen file may be larger.
  double kx = 1, ky = 1;
  if (auto plain = assets_.imageSize(file)) {
    kx = static_cast<double>(tex.w) / plain->first;
    ky = static_cast<double>(tex.h) / plain->second;
  }
  const SDL_Rect source{static_cast<int>(std::lround(sx * kx)), static_cast<int>(std::lround(sy * ky)),
                        static_cast<int>(std::lround(sw * kx)), static_cast<int>(std::lround(sh * ky))};
  if (source.w <= 0 || source.h <= 0) return;
  copy(tex.texture.get(), &source, world, w, h, alpha, tint, SDL_BLENDMODE_BLEND, false);
}

void Painter::rect(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
                   Color stroke, double strokeWidth) {
  fillBox(world, w, h, top, bottom, radius, alpha, stroke, strokeWidth, SDL_BLENDMODE_BLEND);
}

bool Painter::fillRows(const Affine& m, double w, double h, Color top, Color bottom, double radius, double alpha,
                       Color stroke, double strokeWidth, SDL_BlendMode mode) {
  if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d > 0)) return false;
  const double x0 = m.tx, y0 = m.ty, x1 = x0 + m.a * w, y1 = y0 + m.d * h;
  const double rx = radius * m.a, ry = radius * m.d;
  const int first = pixelFrom(y0), last = pixelFrom(y1);
  auto colour = [&](SDL_Color c) {
    // An opaque colour blended is the colour itself, and a plain fill is cheaper still.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 && mode == SDL_BLENDMODE_BLEND ? SDL_BLENDMODE_NONE : mode);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  };
  if (top.a > 0 || bottom.a > 0) {
    SDL_Rect run{0, 0, 0, 0};
    SDL_Color runColour{};
    auto flush = [&] {
      if (run.h > 0) {
        colour(runColour);
        SDL_RenderFillRect(renderer_, &run);
      }
      run.h = 0;
    };
    for (int y = first; y < last; ++y) {
      const double yc = y + 0.5;
      const double o = cornerInset(yc, y0, y1, rx, ry);
      const int a = pixelFrom(x0 + o), b = pixelFrom(x1 - o);
      const SDL_Color c = mix(top, bottom, (yc - y0) / (y1 - y0), alpha);
      if (b <= a || c.a == 0) {
        flush();
        continue;
      }
      if (run.h > 0 && run.x == a && run.w == b - a && run.y + run.h == y && sameColor(c, runColour)) {
        ++run.h;
        continue;
      }
      flush();
      run = SDL_Rect{a, y, b - a, 1};
      runColour = c;
    }
    flush();
  }
  if (stroke.a > 0 && strokeWidth > 0) {
    const double sw = std::min(strokeWidth, std::min(w, h) / 2);
    const double ix0 = x0 + sw * m.a, iy0 = y0 + sw * m.d, ix1 = x1 - sw * m.a, iy1 = y1 - sw * m.d;
    const double irx = std::max(radius - sw, 0.0) * m.a, iry = std::max(radius - sw, 0.0) * m.d;
    spans_.clear();
    for (int y = first; y < last; ++y) {
      const double yc = y + 0.5;
      const double o = cornerInset(yc, y0, y1, rx, ry);
      const int a = pixelFrom(x0 + o), b = pixelFrom(x1 - o);
      if (yc >= iy0 && yc < iy1) {
        const double io = cornerInset(yc, iy0, iy1, irx, iry);
        const int ia = std::max(a, pixelFrom(ix0 + io)), ib = std::min(b, pixelFrom(ix1 - io));
        if (ib > ia) {
          spans_.add(a, ia, y);
          spans_.add(ib, b, y);
          spans_.endRow();
          continue;
        }
      }
      spans_.add(a, b, y);
      spans_.endRow();
    }
    const SDL_Color c = mix(stroke, stroke, 0, alpha);
    if (c.a > 0 && !spans_.rects().empty()) {
      colour(c);
      SDL_RenderFillRects(renderer_, spans_.rects().data(), static_cast<int>(spans_.rects().size()));
    }
  }
  return true;
}

void Painter::fillBox(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
                      Color stroke, double strokeWidth, SDL_BlendMode mode) {
  if (!(w > 0) || !(h > 0) || alpha <= 0) return;
  const Affine m = screen_ * world;
  if (software_ && fillRows(m, w, h, top, bottom, radius, alpha, stroke, strokeWidth, mode)) return;
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
  const double radiusPixels = r * pixelScale_ * std::max(std::hypot(world.a, world.b), std::hypot(world.c, world.d));
  const int segments = r > 0 ? std::clamp(static_cast<int>(radiusPixels / 2), 2, 16) : 0;
  auto vertex = [&](Point p, SDL_Color c) {
    const Point q = m.apply(p);
    vertices_.push_back(SDL_Vertex{{static_cast<float>(q.x), static_cast<float>(q.y)}, c, {0, 0}});
  };
  SDL_SetRenderDrawBlendMode(renderer_, mode);

  if (top.a > 0 || bottom.a > 0) {
    roundedOutline(0, 0, w, h, r, segments, outer_);
    vertices_.clear();
    indices_.clear();
    vertex({w / 2, h / 2}, mix(top, bottom, 0.5, alpha));
    for (const Point& p : outer_) vertex(p, mix(top, bottom, p.y / h, alpha));
    const int n = static_cast<int>(outer_.size());
    for (int i = 0; i < n; ++i) {
      indices_.push_back(0);
      indices_.push_back(1 + i);
      indices_.push_back(1 + (i + 1) % n);
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }

  if (stroke.a > 0 && strokeWidth > 0) {
    const double sw = std::min(strokeWidth, std::min(w, h) / 2);
    roundedOutline(0, 0, w, h, r, segments, outer_);
    roundedOutline(sw, sw, w - sw, h - sw, std::max(r - sw, 0.0), segments, inner_);
    const SDL_Color c = mix(stroke, stroke, 0, alpha);
    vertices_.clear();
    indices_.clear();
    for (const Point& p : outer_) vertex(p, c);
    for (const Point& p : inner_) vertex(p, c);
    const int n = static_cast<int>(outer_.size());
    for (int i = 0; i < n; ++i) {
      const int o0 = i, o1 = (i + 1) % n, i0 = n + i, i1 = n + (i + 1) % n;
      indices_.insert(indices_.end(), {o0, o1, i0, i0, o1, i1});
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
  }
}

// ---- text ----

const Painter::TextTexture* Painter::textTexture(const std::string& text, const std::string& font, int pixels) {
  std::string key = font;
  key += '\x1f';
  key += std::to_string(pixels);
  key += '\x1f';
  key += text;
  if (auto it = texts_.find(key); it != texts_.end()) {
    textOrder_.splice(textOrder_.begin(), textOrder_, it->second);
    return it->second->texture ? &*it->second : nullptr;
  }
  TTF_Font* f = fonts_.get(font, pixels);
  if (f == nullptr) return nullptr;
  TextTexture entry;
  entry.key = key;
  // Drawn in white and tinted when copied, so one texture serves every colour and the emboss.
  SurfacePtr surface(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}));
  if (surface) {
    entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    entry.w = surface->w;
    entry.h = surface->h;
  }
  textOrder_.push_front(std::move(entry));
  texts_[key] = textOrder_.begin();
  while (textOrder_.size() > kTextCacheSize) {
    texts_.erase(textOrder_.back().key);
    textOrder_.pop_back();
  }
  return textOrder_.front().texture ? &textOrder_.front() : nullptr;
}

void Painter::text(const std::string& text, const std::string& font, double size, Color color, bool embossed,
                   const Affine& world, double alpha) {
  drawText(text, font, size, color, embossed, world, alpha, SDL_BLENDMODE_BLEND);
}

void Painter::drawText(const std::string& text, const std::string& font, double size, Color color, bool embossed,
                       const Affine& world, double alpha, SDL_BlendMode mode) {
  if (text.empty() || !(size > 0) || alpha <= 0) return;
  const int pixels = static_cast<int>(std::clamp(std::lround(size * screen_.d), 1L, 1024L));
  const TextTexture* t = textTexture(text, font, pixels);
  if (t == nullptr) {
    if (fonts_.get(font, pixels) == nullptr) {
      // No font: a faint box where the line would be.
      const TextSize s = FontMeasurer::estimate(size, text);
      fillBox(world, s.w, s.h, color, color, 0, alpha * 0.35, {}, 0, SDL_BLENDMODE_BLEND);
    }
    return;
  }
  // Texture pixels back to the line's own units.
  const double k = size / pixels;
  const double w = t->w * k, h = t->h * k;
  if (embossed) {
    // Lit from the top left: a light edge above, a shadow below, one content unit out.
    const double a = alpha * color.a / 255.0;
    copy(t->texture.get(), nullptr, Affine::translate(-1, -1) * world, w, h, a * 0.5, {255, 255, 255, 255}, mode,
         false);
    copy(t->texture.get(), nullptr, Affine::translate(1, 1) * world, w, h, a * 0.6, {0, 0, 0, 255}, mode, false);
  }
  copy(t->texture.get(), nullptr, world, w, h, alpha, color, mode, false);
}

}  // namespace zorbel::engine::sdl
