// Drawing the display tree with an SDL renderer: images, gradients, text, rounded boxes.
#include "engine/sdl/sdl_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "engine/display/text.hpp"
#include "engine/sdl/image_file.hpp"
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

}  // namespace

Painter::Painter(SDL_Renderer* renderer, const Assets& assets, Fonts& fonts, SDL_Surface* target)
    : renderer_(renderer), assets_(assets), fonts_(fonts), prepared_(renderer), sprites_(renderer, kMaxSprites, kMaxSpriteBytes) {
  // Smooth scaling is free on a GPU but doubles the cost of a busy frame in software,
  // where pictures come at the screen's own scale anyway.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  smooth_ = !software_;
  if (software_ && target != nullptr && Compositor::suits(*target)) {
    compositor_ = std::make_unique<Compositor>(*target);
    prepared_.makePictures(true);
    sprites_.makePictures(true);
    // The compositor's direct draw gives the prepared pixels exactly, so a piece seen once can
    // take it; SDL's own loops round differently, and a piece must then stay one way.
    prepared_.setOnlyRepeated(true);
  }
}

Painter::~Painter() = default;

// ---- the tree ----

void Painter::forgetTextures() {
  layers_.clear();
  sprites_.clear();
  images_.clear();
  texts_.clear();
  textOrder_.clear();
  textBytes_ = 0;
  prepared_.clear();
  stretches_.clear();
  stretchPixels_ = 0;
}

void Painter::setScreen(int pixelsW, int pixelsH) {
  const double sx = pixelsW / Stage::kContentWidth, sy = pixelsH / Stage::kContentHeight;
  screen_ = Affine::scale(sx, sy);
  pixelScale_ = std::max(sx, sy);
  if (pixelsW != pixelsW_ || pixelsH != pixelsH_) {
    // Prepared art is made for one pixel size.
    prepared_.clear();
    sprites_.clear();
    layers_.clear();
    pixelsW_ = pixelsW;
    pixelsH_ = pixelsH;
    const std::size_t screen = static_cast<std::size_t>(std::max(pixelsW, 0)) * std::max(pixelsH, 0) * 4;
    setKeptLimit(limitFor(screen, kPreparedScreens), limitFor(screen, kLayerScreens));
    textLimit_ = limitFor(screen, kTextScreens);
  }
}

void Painter::prepare(const Stage& stage) {
  if (pixelsW_ <= 0 || pixelsH_ <= 0) return;  // no frame yet: the first one prepares as it goes
  setScreen(pixelsW_, pixelsH_);
  // A measuring pass decodes every picture, renders every line of text and makes every
  // prepared piece and sprite it meets, as drawing would, and touches no pixel.
  const bool culling = culling_;
  culling_ = false;
  measuring_ = true;
  drawNode(stage.root(), Affine{}, 1.0);
  measuring_ = false;
  measured_ = {};
  measuredOpaque_ = {};
  // A screen just built rests where it will slide to or from: its baked parts are made now,
  // not in the slide's first frame.
  if (compositor_) bakeLayers(stage.root(), Affine{}, 1.0);
  culling_ = culling;
}

void Painter::bakeLayers(const DisplayObject& node, const Affine& parentWorld, double parentAlpha) {
  if (!node.visible() || node.kind() != NodeKind::Group) return;
  const double alpha = parentAlpha * node.alpha();
  if (alpha <= 0) return;
  const auto slide = slideOf(node, parentWorld);
  std::optional<SlideScope> moved;
  if (slide) moved.emplace(*this, *slide);
  const Affine world = slide ? slide->world : parentWorld * node.localTransform();
  if (node.baked()) {
    placing_ = false;
    drawBaked(node, world, alpha);
    placing_ = true;
    return;
  }
  if (const auto* g = dynamic_cast<const Group*>(&node))
    for (const auto& child : g->children()) bakeLayers(*child, world, alpha);
}

void Painter::prepare(const std::vector<std::string>& files) {
  if (pixelsW_ <= 0 || pixelsH_ <= 0) return;
  setScreen(pixelsW_, pixelsH_);
  for (const std::string& f : files) imageTexture(f);
}

void Painter::nextFrame() {
  ++frame_;
  prepared_.nextFrame();
  sprites_.nextFrame();
  if (prepared_.overflowed() && !toldOverflow_) {
    toldOverflow_ = true;
    assets_.log().line("drawing: the prepared art of two frames passes its limit of " +
                       std::to_string(prepared_.limit() >> 10) + " KiB; what they drew is kept");
  }
}

void Painter::drawStage(const Stage& stage, int pixelsW, int pixelsH) {
  setScreen(pixelsW, pixelsH);
  nextFrame();
  forgetGoneLayers();
  culling_ = false;
  if (compositor_) {
    compositor_->unclip();
    const SDL_Rect all{0, 0, compositor_->target().w, compositor_->target().h};
    compositor_->fill(&all, 1, SDL_Color{0, 0, 0, 255}, Compose::Replace);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  drawNode(stage.root(), Affine{}, 1.0);
}

namespace {

// Few boxes are cheaper to draw than many: neighbours whose union wastes little become one.
// The boxes that come out never overlap, so a pixel is drawn once however many hold it.
void mergeBoxes(std::vector<ScreenBox>& boxes, std::size_t most) {
  while (true) {
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const ScreenBox u = boxes[i].united(boxes[j]);
          if (boxes[i].intersects(boxes[j]) || u.area() <= (boxes[i].area() + boxes[j].area()) * 5 / 4 + 1024) {
            boxes[i] = u;
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
            j = i;
          }
        }
      }
    }
    if (boxes.size() <= most) return;
    std::size_t bi = 0, bj = 1;
    long best = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const long waste = boxes[i].united(boxes[j]).area() - boxes[i].area() - boxes[j].area();
        if (best < 0 || waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    boxes[bi] = boxes[bi].united(boxes[bj]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

}  // namespace

const std::vector<SDL_Rect>& Painter::damage(Stage& stage, int pixelsW, int pixelsH, bool full) {
  setScreen(pixelsW, pixelsH);
  culling_ = false;
  if (pixelsW != frameW_ || pixelsH != frameH_) full = true;
  nextFrame();
  forgetGoneLayers();
  frameW_ = pixelsW;
  frameH_ = pixelsH;
  damaged_.clear();
  covers_.clear();
  order_ = 0;
  track(stage.root(), Affine{}, 1.0, full, false);
  damage_.clear();
  const ScreenBox frame{0, 0, pixelsW, pixelsH};
  long total = 0;
  boxes_.clear();
  if (!full) {
    cullHidden();
    for (const Damage& d : damaged_) {
      const ScreenBox c = d.box.clipped(frame);
      if (!c.empty()) boxes_.push_back(c);
    }
    constexpr std::size_t kMostBoxes = 24;
    mergeBoxes(boxes_, kMostBoxes);
    for (const ScreenBox& b : boxes_) total += b.area();
  }
  if (full || static_cast<double>(total) > kFullShare * static_cast<double>(frame.area())) {
    boxes_.assign(1, frame);
  }
  for (const ScreenBox& b : boxes_) damage_.push_back(SDL_Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
  return damage_;
}

void Painter::track(DisplayObject& node, const Affine& parentWorld, double parentAlpha, bool forced, bool hidden) {
  if (!forced && !node.dirty()) {
    gather(node);
    return;
  }
  const int order = order_++;
  node.setDrawOrder(order);
  forced = forced || node.changed();
  const double alpha = parentAlpha * node.alpha();
  // The same test drawNode makes, so bounds cover exactly what is drawn.
  const bool shows = !hidden && node.visible() &&
                     !(alpha <= 0 && !(node.kind() == NodeKind::Particles && parentAlpha > 0));
  if (node.kind() == NodeKind::Group) {
    auto* g = dynamic_cast<Group*>(&node);
    if (g == nullptr) return;
    const ScreenBox lost = g->takeLost();
    if (!lost.empty()) damaged_.push_back({lost, order, false});
    const auto slide = slideOf(node, parentWorld);
    std::optional<SlideScope> moved;
    if (slide) moved.emplace(*this, *slide);
    const Affine world = slide ? slide->world : parentWorld * node.localTransform();
    ScreenBox all;
    for (const auto& child : g->children()) {
      track(*child, world, alpha, forced, !shows);
      all = all.united(child->screenBounds());
    }
    node.setScreenBounds(all);
    return;
  }
  if (!forced) {
    if (!node.opaqueBounds().empty()) covers_.push_back({node.opaqueBounds(), order, true});
    return;
  }
  ScreenBox opaque;
  const ScreenBox now = shows ? measure(node, parentWorld, parentAlpha, opaque) : ScreenBox{};
  if (!node.screenBounds().empty()) damaged_.push_back({node.screenBounds(), order, true});
  if (!now.empty()) damaged_.push_back({now, order, true});
  node.setScreenBounds(now);
  node.setOpaqueBounds(opaque);
  if (!opaque.empty()) covers_.push_back({opaque, order, false});
}

void Painter::gather(DisplayObject& node) {
  const int order = order_++;
  node.setDrawOrder(order);
  if (node.kind() == NodeKind::Group) {
    if (const auto* g = dynamic_cast<const Group*>(&node))
      for (const auto& child : g->children()) gather(*child);
    return;
  }
  if (!node.opaqueBounds().empty()) covers_.push_back({node.opaqueBounds(), order, true});
}

bool Painter::hiddenLater(const DisplayObject& leaf) const {
  const ScreenBox& b = leaf.screenBounds();
  for (const Cover& c : covers_)
    if (c.order > leaf.drawOrder() && c.box.contains(b)) return true;
  return false;
}

void Painter::cullHidden() {
  std::size_t kept = 0;
  for (Damage d : damaged_) {
    if (d.cullable) {
      for (const Cover& c : covers_) {
        if (!c.still || c.order <= d.order || !c.box.intersects(d.box)) continue;
        d.box = trimUnder(d.box, c.box);
        if (d.box.empty()) break;
      }
    }
    if (!d.box.empty()) damaged_[kept++] = d;
  }
  damaged_.resize(kept);
}

ScreenBox Painter::trimUnder(ScreenBox b, const ScreenBox& cover) {
  if (!cover.intersects(b)) return b;
  if (cover.contains(b)) return {};
  // A cover over a whole side of the box trims that side off.
  if (cover.x0 <= b.x0 && cover.x1 >= b.x1) {
    if (cover.y0 <= b.y0) b.y0 = std::max(b.y0, cover.y1);
    else if (cover.y1 >= b.y1) b.y1 = std::min(b.y1, cover.y0);
  } else if (cover.y0 <= b.y0 && cover.y1 >= b.y1) {
    if (cover.x0 <= b.x0) b.x0 = std::max(b.x0, cover.x1);
    else if (cover.x1 >= b.x1) b.x1 = std::min(b.x1, cover.x0);
  }
  return b.empty() ? ScreenBox{} : b;
}

void Painter::addOpaque(const ScreenBox& b) {
  if (b.area() > measuredOpaque_.area()) measuredOpaque_ = b;
}

bool Painter::solidPart(ImageTexture& tex, const SDL_Rect& part) {
  if (tex.opaque) return true;
  const std::uint64_t key = (static_cast<std::uint64_t>(part.x) << 48) | (static_cast<std::uint64_t>(part.y) << 32) |
                            (static_cast<std::uint64_t>(part.w) << 16) | static_cast<std::uint64_t>(part.h);
  if (tex.picture) {
    if (auto it = tex.solidParts.find(key); it != tex.solidParts.end()) return it->second;
    return tex.solidParts.emplace(key, tex.picture.opaqueIn(part)).first->second;
  }
  if (part.x < 0 || part.y < 0 || part.w <= 0 || part.h <= 0 || part.x + part.w > tex.w || part.y + part.h > tex.h ||
      tex.solid.size() != static_cast<std::size_t>(tex.w) * static_cast<std::size_t>(tex.h))
    return false;
  if (auto it = tex.solidParts.find(key); it != tex.solidParts.end()) return it->second;
  bool solid = true;
  for (int y = part.y; solid && y < part.y + part.h; ++y)
    for (int x = part.x; x < part.x + part.w; ++x)
      if (!tex.solid[static_cast<std::size_t>(y) * tex.w + x]) {
        solid = false;
        break;
      }
  tex.solidParts.emplace(key, solid);
  return solid;
}

ScreenBox Painter::measure(const DisplayObject& leaf, const Affine& parentWorld, double parentAlpha,
                           ScreenBox& opaque) {
  measuring_ = true;
  measured_ = {};
  measuredOpaque_ = {};
  drawNode(leaf, parentWorld, parentAlpha);
  measuring_ = false;
  opaque = measuredOpaque_;
  return measured_;
}

namespace {

// The pixels the box (0,0)-(w,h) of `m` can touch, with a pixel of margin for SDL's own rounding.
ScreenBox pixelsOf(const Affine& m, double w, double h) {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const Point p : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
    const Point q = m.apply(p);
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  // Far-off boxes are held to a sane range.
  auto px = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
  return ScreenBox{px(std::floor(x0)) - 1, px(std::floor(y0)) - 1, px(std::ceil(x1)) + 1, px(std::ceil(y1)) + 1};
}

}  // namespace

void Painter::addMeasured(const Affine& m, double w, double h) { measured_ = measured_.united(pixelsOf(m, w, h)); }

bool Painter::inBoxes(const ScreenBox& b) const {
  if (!b.intersects(cullAll_)) return false;
  for (const ScreenBox& c : cullBoxes_)
    if (b.intersects(c)) return true;
  return false;
}

const std::vector<SDL_Rect>& Painter::boxesHit(const Affine& m, double w, double h) {
  hits_.clear();
  const ScreenBox b = pixelsOf(m, w, h);
  if (b.intersects(cullAll_))
    for (const ScreenBox& c : cullBoxes_)
      if (b.intersects(c)) hits_.push_back(SDL_Rect{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
  return hits_;
}

void Painter::drawBoxes(const Stage& stage, const std::vector<SDL_Rect>& boxes) {
  cullBoxes_.clear();
  cullAll_ = {};
  for (const SDL_Rect& r : boxes) {
    cullBoxes_.push_back(ScreenBox{r.x, r.y, r.x + r.w, r.y + r.h});
    cullAll_ = cullAll_.united(cullBoxes_.back());
  }
  if (cullBoxes_.empty()) return;
  culling_ = true;
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (compositor_) compositor_->clipTo(boxes);
  fillRects(boxes.data(), static_cast<int>(boxes.size()), SDL_Color{0, 0, 0, 255}, SDL_BLENDMODE_NONE);
  drawNode(stage.root(), Affine{}, 1.0);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (compositor_) compositor_->unclip();
  culling_ = false;
}

void Painter::drawNode(const DisplayObject& node, const Affine& parentWorld, double parentAlpha) {
  if (culling_ && !inBoxes(node.screenBounds())) return;
  // Drawing damage boxes, a leaf that something opaque drawn later hides whole is left out.
  if (culling_ && node.kind() != NodeKind::Group && hiddenLater(node)) return;
  if (!node.visible()) return;
  const double alpha = parentAlpha * node.alpha();
  // An emitter's own opacity only goes into particles born from now on.
  if (alpha <= 0 && !(node.kind() == NodeKind::Particles && parentAlpha > 0)) return;
  if (const auto slide = slideOf(node, parentWorld)) {
    const SlideScope moved(*this, *slide);
    drawPlaced(node, slide->world, alpha);
    return;
  }
  drawPlaced(node, parentWorld * node.localTransform(), alpha);
}

void Painter::drawPlaced(const DisplayObject& node, const Affine& world, double alpha) {
  if (software_ && node.prepared() && drawPrepared(node, world, alpha)) return;
  if (node.baked() && compositor_ && !measuring_ && !baking_ && node.kind() == NodeKind::Group &&
      drawBaked(node, world, alpha))
    return;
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
  ImageTexture& tex = imageTexture(node.file());
  if (!tex.loaded()) {
    placeholder(world, node.width(), node.height(), alpha);
    return;
  }
  copy(tex.texture.get(), &tex.picture, nullptr, world, node.width(), node.height(), alpha, Color{},
       sdlBlend(node.blend()), tex.opaque);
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

Painter::ImageTexture& Painter::imageTexture(const std::string& file) {
  const std::string& path = drawnFile(file);
  if (auto it = images_.find(path); it != images_.end()) return it->second;
  ImageTexture entry;
  std::string why;
  SurfacePtr loaded = loadImage(path, &why);
  // The compositor reads the decoded pixels as they come where it can (the background BMP).
  SurfacePtr argb(!loaded || (compositor_ && Picture::reads(*loaded))
                      ? std::move(loaded)
                      : SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0)));
  if (argb && compositor_) {
    // The picture knows its own alpha: parts are looked at when they are asked about.
    entry.picture = Picture::fromSurface(*argb);
    entry.w = argb->w;
    entry.h = argb->h;
    entry.opaque = entry.picture.opaque();
  } else if (argb) {
    entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, argb.get()));
    entry.w = argb->w;
    entry.h = argb->h;
    entry.opaque = allOpaque(*argb);
    entry.solid.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
      for (int x = 0; x < argb->w; ++x)
        entry.solid[static_cast<std::size_t>(y) * argb->w + x] = (row[x] & 0xFF000000u) == 0xFF000000u;
    }
    if (entry.texture && smooth_) SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
  }
  if (!entry.loaded()) assets_.reportMissing(file, why);
  return images_.emplace(path, std::move(entry)).first->second;
}

void Painter::copy(SDL_Texture* texture, const Picture* picture, const SDL_Rect* source, const Affine& world,
                   double w, double h, double alpha, Color tint, SDL_BlendMode mode, bool opaque) {
  const Affine m = screen_ * world;
  const Point o = m.apply({0, 0});
  const double ux = m.a * w, uy = m.b * w, vx = m.c * h, vy = m.d * h;
  const double width = std::hypot(ux, uy), height = std::hypot(vx, vy);
  if (width < 1e-3 || height < 1e-3) return;
  const Uint8 alphaMod = toByte(alpha * tint.a / 255.0);
  if (alphaMod == 0) return;
  const double degrees = std::atan2(uy, ux) * 180.0 / kPi;
  if (measuring_) {
    addMeasured(m, w, h);
    // An opaque picture drawn straight and whole hides what lies under it, bar a pixel of rounding.
    if (opaque && ux > 0 && vy > 0 && std::fabs(uy) < 1e-9 && std::fabs(vx) < 1e-9 && alphaMod == 255 &&
        mode == SDL_BLENDMODE_BLEND)
      addOpaque(ScreenBox{static_cast<int>(std::ceil(o.x)) + 1, static_cast<int>(std::ceil(o.y)) + 1,
                          static_cast<int>(std::floor(o.x + ux)) - 1, static_cast<int>(std::floor(o.y + vy)) - 1});
    return;
  }
  // Drawing damage boxes, pieces of a node that miss them all are left out.
  if (culling_ && boxesHit(m, w, h).empty()) return;
  if (compositor_) {
    // The boxes clip the frame itself, and clipping never moves what a copy samples.
    if (picture == nullptr || !*picture) return;
    // Replacing asked for turned art, the compositor blends instead.
    Compose how = mode == SDL_BLENDMODE_ADD ? Compose::Add : Compose::Over;
    if (opaque && mode == SDL_BLENDMODE_BLEND && alphaMod == 255) how = Compose::Replace;
    compositor_->copy(*picture, source, m, w, h, alphaMod, SDL_Color{tint.r, tint.g, tint.b, 255}, how);
    return;
  }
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
  // A sheet part stretched the same way frame after frame is stretched once and copied 1:1
  // from the same float origin, so it lands on the same pixels. An unmodulated blended 1:1
  // copy goes through SDL's other blend loop, which rounds differently: that one stays direct.
  bool exact = false;
  const bool modulated = alphaMod != 255 || tint.r != 255 || tint.g != 255 || tint.b != 255;
  if (software_ && !compositor_ && straight && source != nullptr &&
      (mode == SDL_BLENDMODE_NONE || (mode == SDL_BLENDMODE_BLEND && modulated))) {
    const int pw = static_cast<int>(dst.w), ph = static_cast<int>(dst.h);
    if ((pw != source->w || ph != source->h) && pw > 0 && ph > 0)
      if (SDL_Texture* s = stretched(texture, *source, pw, ph)) {
        texture = s;
        source = nullptr;
        dst.w = static_cast<float>(pw);
        dst.h = static_cast<float>(ph);
        exact = true;
      }
  }
  SDL_SetTextureBlendMode(texture, mode);
  SDL_SetTextureAlphaMod(texture, alphaMod);
  SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
  auto draw = [&] {
    if (straight) {
      SDL_RenderCopyF(renderer_, texture, source, &dst);
    } else {
      const SDL_FPoint pivot{0, 0};
      SDL_RenderCopyExF(renderer_, texture, source, &dst, degrees, &pivot, flip);
    }
  };
  if (!culling_) {
    draw();
    return;
  }
  // SDL samples a clipped straight stretch from other source pixels than the whole one, so
  // among damage boxes it is drawn once unclipped (what it spills outside them is never
  // shown). A turned copy is stretched and turned whole before it is clipped, so it clips exactly.
  bool unclipped = false;
  if (straight && !exact) {
    int sw = 0, sh = 0;
    if (source != nullptr) {
      sw = source->w;
      sh = source->h;
    } else {
      SDL_QueryTexture(texture, nullptr, nullptr, &sw, &sh);
    }
    unclipped = dst.w != static_cast<float>(sw) || dst.h != static_cast<float>(sh);
  }
  if (unclipped) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    draw();
    return;
  }
  // The boxes never overlap, so no pixel is drawn twice.
  for (const SDL_Rect& box : hits_) {
    SDL_RenderSetClipRect(renderer_, &box);
    draw();
  }
}

SDL_Texture* Painter::stretched(SDL_Texture* texture, const SDL_Rect& source, int w, int h) {
  stretchKey_.clear();
  const auto add = [this](const auto& v) { stretchKey_.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(texture);
  for (int v : {source.x, source.y, source.w, source.h, w, h}) add(v);
  auto it = stretches_.find(stretchKey_);
  if (it == stretches_.end()) {
    // A stretch seen once (a window growing in) is drawn directly: only a repeated one pays back.
    if (stretches_.size() >= kMaxStretches || stretchPixels_ > kMaxStretchPixels) {
      stretches_.clear();
      stretchPixels_ = 0;
    }
    stretches_.emplace(stretchKey_, Stretch{});
    return nullptr;
  }
  Stretch& s = it->second;
  if (s.texture || ++s.seen > 1) return s.texture.get();
  TexturePtr made(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
  if (!made) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(renderer_);
  if (SDL_SetRenderTarget(renderer_, made.get()) != 0) return nullptr;
  // The source's pixels as they are: the mods and the blend go into the 1:1 copy.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  const SDL_Rect whole{0, 0, w, h};
  const bool copied = SDL_RenderCopy(renderer_, texture, &source, &whole) == 0;
  SDL_SetRenderTarget(renderer_, before);
  if (!copied) return nullptr;
  s.texture = std::move(made);
  stretchPixels_ += static_cast<long>(w) * h;
  return s.texture.get();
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
    // The compositor bakes from the picture it would draw; the renderer's art decodes the file.
    const auto art = [this](const std::string& file) { return compositor_ ? &imageTexture(file).picture : nullptr; };
    piece = prepared_.picture(drawnFile(im->file()), w, h, degrees, alphaMod, &made, art(im->file()));
    // Every frame of an animation at once, so that no later frame pays for its preparing.
    if (made)
      if (const auto* sprite = dynamic_cast<const Sprite*>(&node))
        for (const SpriteFrame& f : sprite->frames())
          if (!f.missing) prepared_.picture(drawnFile(f.file), w, h, degrees, alphaMod, nullptr, art(f.file), true);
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
      preparing_ = true;
      fillRows(shifted, r->width(), r->height(), top, bottom, r->cornerRadius(), alpha, stroke, r->strokeWidth(),
               SDL_BLENDMODE_NONE);
      preparing_ = false;
      renderer_ = own;
    });
  } else {
    return false;
  }
  if (piece == nullptr) return false;
  const SDL_Rect dst{x + piece->dx, y + piece->dy, piece->w, piece->h};
  if (measuring_) {
    measured_ = measured_.united(ScreenBox{dst.x - 1, dst.y - 1, dst.x + dst.w + 1, dst.y + dst.h + 1});
    return true;
  }
  if (compositor_) {
    // Clipped to the damage boxes by the compositor itself.
    compositor_->place(piece->picture, dst.x, dst.y, piece->opaque ? Compose::Replace : Compose::Over);
    return true;
  }
  if (!culling_) {
    SDL_RenderCopy(renderer_, piece->texture.get(), nullptr, &dst);
    return true;
  }
  // A piece is copied pixel for pixel, so it clips exactly to each damage box it meets.
  const ScreenBox at{dst.x, dst.y, dst.x + dst.w, dst.y + dst.h};
  for (const ScreenBox& c : cullBoxes_) {
    if (!at.intersects(c)) continue;
    const SDL_Rect clip{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, piece->texture.get(), nullptr, &dst);
  }
  return true;
}

// ---- baked groups ----

namespace {

ScreenBox shifted(const ScreenBox& b, int dx, int dy) { return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}; }

bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
  return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

}  // namespace

void Painter::forgetGoneLayers() {
  // A group gone, hidden or faded out to nothing gives its picture back; shown again, it is baked anew.
  std::erase_if(layers_, [](const auto& entry) {
    return entry.second.life.expired() || !entry.first->worldVisible() || !(entry.first->worldAlpha() > 0);
  });
  // Past the limit the least recently drawn go, but not what the last two frames drew;
  // one drawn again is baked again.
  std::size_t bytes = layerBytes();
  while (bytes > layerLimit_) {
    auto oldest = layers_.end();
    for (auto it = layers_.begin(); it != layers_.end(); ++it) {
      const Layer& l = it->second;
      if (l.picture && l.frame + 1 < frame_ && (oldest == layers_.end() || l.frame < oldest->second.frame)) oldest = it;
    }
    if (oldest == layers_.end()) break;
    bytes -= static_cast<std::size_t>(oldest->second.picture.width()) * oldest->second.picture.height() * 4;
    layers_.erase(oldest);
  }
}

std::size_t Painter::layerBytes() const {
  std::size_t bytes = 0;
  for (const auto& [node, layer] : layers_)
    if (layer.picture) bytes += static_cast<std::size_t>(layer.picture.width()) * layer.picture.height() * 4;
  return bytes;
}

std::optional<Painter::Slide> Painter::slideOf(const DisplayObject& node, const Affine& parentWorld) const {
  const std::optional<Point>& rest = node.slideRest();
  if (!rest || node.kind() != NodeKind::Group) return std::nullopt;
  // A group's own map is its place followed by its turn and scale, so the place is tx, ty.
  Affine local = node.localTransform();
  const double ox = local.tx - rest->x, oy = local.ty - rest->y;
  local.tx = rest->x;
  local.ty = rest->y;
  const Affine p = restScreen() * parentWorld;
  const double px = p.a * ox + p.c * oy, py = p.b * ox + p.d * oy;
  if (!(std::fabs(px) < 1e6 && std::fabs(py) < 1e6)) return std::nullopt;
  return Slide{parentWorld * local, static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))};
}

Painter::SlideScope::SlideScope(Painter& p, const Slide& s)
    : p_(p), screen_(p.screen_), sliding_(p.sliding_), x_(p.slideX_), y_(p.slideY_) {
  if (s.dx == 0 && s.dy == 0) return;
  if (!p.sliding_) p.slideBase_ = p.screen_;
  p.sliding_ = true;
  p.screen_ = Affine::translate(s.dx, s.dy) * p.screen_;
  p.slideX_ += s.dx;
  p.slideY_ += s.dy;
}

Painter::SlideScope::~SlideScope() {
  p_.screen_ = screen_;
  p_.sliding_ = sliding_;
  p_.slideX_ = x_;
  p_.slideY_ = y_;
}

bool Painter::drawBaked(const DisplayObject& node, const Affine& world, double alpha) {
  const auto* group = dynamic_cast<const Group*>(&node);
  if (group == nullptr) return false;
  // Above the opacity it is baked at, the picture cannot be scaled up to it.
  const double shown = node.bakedOpacity();
  if (!(shown > 0) || alpha > shown + 1e-9) return false;
  // Inside a slide, the picture is the one made at rest, placed by the slide's pixels.
  const Affine m = restScreen() * world;
  const int slideX = slideX_, slideY = slideY_;
  const ScreenBox frame{0, 0, compositor_->target().w, compositor_->target().h};
  auto [it, added] = layers_.try_emplace(&node);
  Layer& layer = it->second;
  layer.frame = frame_;
  const std::weak_ptr<void> life = node.lifeToken();
  const double dx = m.tx - layer.ox, dy = m.ty - layer.oy;
  // Only a move by whole pixels keeps the pixels the subtree would draw.
  const bool sameKey = !added && sameOwner(layer.life, life) && layer.version == node.contentVersion() &&
                       layer.shown == shown &&
                       layer.a == m.a && layer.b == m.b && layer.c == m.c && layer.d == m.d &&
                       dx == std::round(dx) && dy == std::round(dy) && std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6;
  int ix = sameKey ? static_cast<int>(dx) : 0, iy = sameKey ? static_cast<int>(dy) : 0;
  bool valid = sameKey && !freshLayers_;
  if (valid) {
    // Moved, it may show a part that was outside the frame when it was baked. Left of or
    // above the frame, pixels are rounded the other way, so no move crosses those edges.
    const ScreenBox moved = shifted(layer.whole, ix, iy);
    const ScreenBox need = moved.clipped(frame);
    if ((ix != 0 || iy != 0) && (layer.whole.x0 < 0 || layer.whole.y0 < 0 || moved.x0 < 0 || moved.y0 < 0))
      valid = false;
    if (!need.empty() && !shifted(layer.box, ix, iy).contains(need)) valid = false;
  }
  if (valid && layer.failed) return false;
  if (!valid) {
    // Baked where it is now.
    ix = iy = 0;
    const bool told = layer.failed;
    layer = Layer{};
    layer.frame = frame_;
    layer.life = life;
    layer.version = node.contentVersion();
    layer.shown = shown;
    layer.a = m.a;
    layer.b = m.b;
    layer.c = m.c;
    layer.d = m.d;
    layer.ox = m.tx;
    layer.oy = m.ty;
    // What the subtree covers, measured as a damaged frame measures it.
    const SlideScope atRest(*this, Slide{});
    if (sliding_) screen_ = slideBase_;
    sliding_ = false;
    slideX_ = slideY_ = 0;
    const bool culling = culling_;
    culling_ = false;
    measuring_ = true;
    measured_ = {};
    measuredOpaque_ = {};
    for (const auto& child : group->children()) drawNode(*child, world, shown);
    measuring_ = false;
    layer.whole = measured_;
    layer.box = measured_.clipped(frame);
    const ScreenBox& b = layer.box;
    if (b.empty()) {
      culling_ = culling;
      return true;
    }
    std::string why;
    SurfacePtr pixels;
    if (b.area() > kMaxLayerPixels) {
      why = "it is too large";
    } else {
      // Drawn straight into the picture's own pixels, which start clear.
      layer.picture = Picture::cleared(b.x1 - b.x0, b.y1 - b.y0);
      pixels = layer.picture.view();
      if (!pixels) {
        layer.picture = Picture{};
        why = "there is no room for it";
      }
    }
    if (pixels) {
      auto into = std::make_unique<Compositor>(*pixels);
      std::swap(compositor_, into);
      const Affine screen = screen_;
      screen_ = Affine::translate(-b.x0, -b.y0) * screen_;
      baking_ = true;
      bakeMissed_ = false;
      for (const auto& child : group->children()) drawNode(*child, world, shown);
      baking_ = false;
      screen_ = screen;
      std::swap(compositor_, into);
      into.reset();
      pixels.reset();
      if (bakeMissed_) {
        layer.picture = Picture{};
        why = "part of it cannot be baked";
      } else {
        layer.picture.settled();
      }
    }
    culling_ = culling;
    if (!layer.picture) {
      layer.failed = true;
      if (!told)
        assets_.log().line("drawing: " + (node.name().empty() ? std::string("a group") : node.name()) +
                           " is drawn in its parts: its baked picture cannot be made (" + why + ")");
      return false;
    }
  }
  if (layer.box.empty() || !placing_) return true;
  // At its resting opacity the picture goes on as it is: what it holds was drawn at that opacity.
  const Uint8 a = std::fabs(alpha - shown) <= 1e-9 ? 255 : toByte(alpha / shown);
  if (a == 0) return true;
  const Compose how = a == 255 && layer.picture.opaque() ? Compose::Replace : Compose::Over;
  compositor_->place(layer.picture, layer.box.x0 + ix + slideX, layer.box.y0 + iy + slideY, how, a);
  return true;
}

// ---- shapes ----

void Painter::placeholder(const Affine& world, double w, double h, double alpha) {
  fillBox(world, w, h, {128, 128, 128, 255}, {128, 128, 128, 255}, 0, alpha, {72, 72, 72, 255}, 1,
          SDL_BLENDMODE_BLEND);
}

void Painter::image(const std::string& file, const Affine& world, double w, double h, double alpha, Color tint,
                    BlendMode blend) {
  ImageTexture& tex = imageTexture(file);
  if (!tex.loaded()) {
    placeholder(world, w, h, alpha);
    return;
  }
  if (compositor_ && tex.picture && drawSprite(tex, file, world, w, h, alpha, tint, blend)) return;
  copy(tex.texture.get(), &tex.picture, nullptr, world, w, h, alpha, tint, sdlBlend(blend), tex.opaque);
}

bool Painter::drawSprite(ImageTexture& tex, const std::string& file, const Affine& world, double w, double h,
                         double alpha, Color tint, BlendMode blend) {
  const Affine m = screen_ * world;
  const double ux = m.a * w, uy = m.b * w, vx = m.c * h, vy = m.d * h;
  if (!(ux * vy - uy * vx > 0)) return false;  // mirrored or flat: drawn through its own map
  const double degrees = std::atan2(uy, ux) * 180.0 / kPi;
  if (std::fabs(degrees) < 1e-3) return false;  // upright: pixman's own scaling loop is quick
  const double turn = std::round(degrees / kSpriteTurnStep) * kSpriteTurnStep;
  if (std::fabs(turn) < 1e-3 || std::fabs(std::fabs(turn) - 360) < 1e-3) return false;
  // The whole pixels the compositor's own copy would turn about.
  const auto whole = [](double v) { return static_cast<int>(static_cast<float>(std::clamp(v, -1e6, 1e6))); };
  const Point o = m.apply({0, 0});
  const auto size = [](int v) { return v > kSpriteExactSize ? v / 2 * 2 : v; };
  const int pw = size(whole(std::hypot(ux, uy))), ph = size(whole(std::hypot(vx, vy)));
  if (pw <= 0 || ph <= 0 || static_cast<long>(pw) * ph > kMaxSpritePixels) return false;
  const PreparedArt::Piece* piece = sprites_.picture(drawnFile(file), pw, ph, turn, 255, nullptr, &tex.picture);
  if (piece == nullptr) return false;
  const ScreenBox at{whole(o.x) + piece->dx, whole(o.y) + piece->dy, whole(o.x) + piece->dx + piece->w,
                     whole(o.y) + piece->dy + piece->h};
  if (measuring_) {
    measured_ = measured_.united(at);
    return true;
  }
  if (culling_ && !inBoxes(at)) return true;
  const Uint8 alphaMod = toByte(alpha * tint.a / 255.0);
  if (alphaMod == 0) return true;
  compositor_->place(piece->picture, at.x0, at.y0, alphaMod, SDL_Color{tint.r, tint.g, tint.b, 255},
                     blend == BlendMode::Additive ? Compose::Add : Compose::Over);
  return true;
}

void Painter::imagePart(const std::string& file, double sx, double sy, double sw, double sh, const Affine& world,
                        double w, double h, double alpha, Color tint) {
  ImageTexture& tex = imageTexture(file);
  if (!tex.loaded()) {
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
  // An opaque part (a window's interior) is copied without blending, like an opaque picture.
  copy(tex.texture.get(), &tex.picture, &source, world, w, h, alpha, tint, SDL_BLENDMODE_BLEND,
       solidPart(tex, source));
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
  if (top.a > 0 || bottom.a > 0) {
    SDL_Rect run{0, 0, 0, 0};
    SDL_Color runColour{};
    auto flush = [&] {
      if (run.h > 0) fillRects(&run, 1, runColour, mode);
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
    if (c.a > 0 && !spans_.rects().empty())
      fillRects(spans_.rects().data(), static_cast<int>(spans_.rects().size()), c, mode);
  }
  return true;
}

void Painter::fillRects(const SDL_Rect* rects, int n, SDL_Color c, SDL_BlendMode mode) {
  // An opaque colour blended is the colour itself, and a plain fill is cheaper still.
  if (c.a == 255 && mode == SDL_BLENDMODE_BLEND) mode = SDL_BLENDMODE_NONE;
  if (compositor_ && !preparing_) {
    compositor_->fill(rects, n, c,
                      mode == SDL_BLENDMODE_NONE  ? Compose::Replace
                      : mode == SDL_BLENDMODE_ADD ? Compose::Add
                                                  : Compose::Over);
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, mode);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRects(renderer_, rects, n);
}

void Painter::fillBox(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
                      Color stroke, double strokeWidth, SDL_BlendMode mode) {
  if (!(w > 0) || !(h > 0) || alpha <= 0) return;
  const Affine m = screen_ * world;
  if (measuring_) {
    addMeasured(m, w, h);
    // An opaque upright box hides what lies under it, inside its rounded corners.
    if (top.a == 255 && bottom.a == 255 && toByte(alpha) == 255 && mode == SDL_BLENDMODE_BLEND && m.b == 0 &&
        m.c == 0 && m.a > 0 && m.d > 0) {
      const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
      const double x0 = m.tx, y0 = m.ty, x1 = x0 + m.a * w, y1 = y0 + m.d * h, rx = r * m.a, ry = r * m.d;
      auto inner = [](double a0, double b0, double a1, double b1) {
        return ScreenBox{static_cast<int>(std::ceil(a0)) + 1, static_cast<int>(std::ceil(b0)) + 1,
                         static_cast<int>(std::floor(a1)) - 1, static_cast<int>(std::floor(b1)) - 1};
      };
      addOpaque(inner(x0 + rx, y0, x1 - rx, y1));
      addOpaque(inner(x0, y0 + ry, x1, y1 - ry));
    }
    return;
  }
  if (culling_ && compositor_ && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
    // Filled as rows, which the compositor clips to the boxes.
    if (!boxesHit(m, w, h).empty()) fillShape(world, m, w, h, top, bottom, radius, alpha, stroke, strokeWidth, mode);
    return;
  }
  if (culling_) {
    // Each damage box the fill touches gets it clipped to that box.
    const std::vector<SDL_Rect> hits = boxesHit(m, w, h);
    for (const SDL_Rect& box : hits) {
      SDL_RenderSetClipRect(renderer_, &box);
      fillShape(world, m, w, h, top, bottom, radius, alpha, stroke, strokeWidth, mode);
    }
    return;
  }
  fillShape(world, m, w, h, top, bottom, radius, alpha, stroke, strokeWidth, mode);
}

void Painter::fillShape(const Affine& world, const Affine& m, double w, double h, Color top, Color bottom,
                        double radius, double alpha, Color stroke, double strokeWidth, SDL_BlendMode mode) {
  if (software_ && fillRows(m, w, h, top, bottom, radius, alpha, stroke, strokeWidth, mode)) return;
  // The renderer draws into the frame, not into a baked picture.
  if (baking_) {
    bakeMissed_ = true;
    return;
  }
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
    // The renderer draws into the compositor's frame: what it queued must land before the next copy.
    if (compositor_) SDL_RenderFlush(renderer_);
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
    if (compositor_) SDL_RenderFlush(renderer_);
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
    it->second->frame = frame_;
    return it->second->loaded() ? &*it->second : nullptr;
  }
  TTF_Font* f = fonts_.get(fonts_.fontFor(font, text), pixels);
  if (f == nullptr) return nullptr;
  TextTexture entry;
  entry.key = key;
  // Drawn in white and tinted when copied, so one texture serves every colour and the emboss.
  SurfacePtr surface(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}));
  if (surface) {
    if (compositor_) {
      SurfacePtr argb(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
      if (argb) entry.picture = Picture::fromSurface(*argb);
    } else {
      entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    }
    entry.w = surface->w;
    entry.h = surface->h;
  }
  if (entry.loaded()) entry.bytes = static_cast<std::size_t>(entry.w) * entry.h * 4;
  entry.frame = frame_;
  textBytes_ += entry.bytes;
  textOrder_.push_front(std::move(entry));
  texts_[key] = textOrder_.begin();
  while (textOrder_.size() > 1 && (textOrder_.size() > kTextCacheSize ||
                                   (textBytes_ > textLimit_ && textOrder_.back().frame + 1 < frame_))) {
    textBytes_ -= textOrder_.back().bytes;
    texts_.erase(textOrder_.back().key);
    textOrder_.pop_back();
  }
  return textOrder_.front().loaded() ? &textOrder_.front() : nullptr;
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
    copy(t->texture.get(), &t->picture, nullptr, Affine::translate(-1, -1) * world, w, h, a * 0.5,
         {255, 255, 255, 255}, mode, false);
    copy(t->texture.get(), &t->picture, nullptr, Affine::translate(1, 1) * world, w, h, a * 0.6, {0, 0, 0, 255},
         mode, false);
  }
  copy(t->texture.get(), &t->picture, nullptr, world, w, h, alpha, color, mode, false);
}

}  // namespace zorbel::engine::sdl
