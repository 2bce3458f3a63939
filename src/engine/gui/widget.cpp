// The widget base: captions, icons, sizes, painting helpers and properties.
#include "engine/gui/widget.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/widgets.hpp"

namespace zorbel::engine::gui {

// Gives windows and controls their common base: it hangs them in the display tree, measures and
// fits captions, turns touch points into widget units and draws from the theme's sheets. attach()
// builds the nodes, and its skin is the way in for both touches and drawing. A draw call takes a
// Painter from painter(), whose frame() does the work for bars and nine-piece boxes. The size in
// w_ and h_ is shared by hit tests, bounds and drawing. toLocal() needs attach() to have run,
// while alpha(), bounds(), redraw() and raise() accept a widget with no node.
const char* kindName(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Window: return "window";
    case WidgetKind::Label: return "label";
    case WidgetKind::Button: return "button";
    case WidgetKind::SquareButton: return "squareButton";
    case WidgetKind::Switch: return "switch";
    case WidgetKind::Slider: return "slider";
    case WidgetKind::DragButton: return "dragButton";
  }
  return "?";
}

Widget::~Widget() = default;

double Widget::alpha() const { return node_ != nullptr ? node_->alpha() : 0; }

bool Widget::active() const {
  for (const Widget* w = this; w != nullptr; w = w->parent_)
    if (!w->enabled_) return false;
  return true;
}

bool Widget::property(const std::string& key) const {
  auto it = properties_.find(key);
  return it != properties_.end() && it->second;
}

// Only the origin goes through the world transform; the size is w_ and h_ as they stand. Before
// attach() the result is all zeros.
Bounds Widget::bounds() const {
  if (node_ == nullptr) return {};
  const Point o = node_->worldTransform().apply({0, 0});
  return {o.x, o.y, w_, h_};
}

Point Widget::centre() const {
  const Bounds b = bounds();
  return {b.x + b.w / 2, b.y + b.h / 2};
}

Point Widget::toLocal(double x, double y) const { return node_->worldTransform().inverse().apply({x, y}); }

// All four edges count as inside, so a point on the shared edge of two touching widgets hits both.
bool Widget::hits(Point local) const { return local.x >= 0 && local.y >= 0 && local.x <= w_ && local.y <= h_; }

// Without a measurer the size is an estimate from the byte count: "OK" at size 16 gives 17.6 by
// 19.2. Empty text takes the same path, so it has no width but keeps a line's height.
TextSize Widget::measure(const std::string& text, double size) const {
  const TextMeasurer* m = gui_.engine().assets.measurer();
  if (m == nullptr || text.empty()) return {0.55 * size * static_cast<double>(text.size()), 1.2 * size};
  auto key = std::make_pair(text, size);
  if (auto it = measured_.find(key); it != measured_.end()) return it->second;
  // The cache is emptied whole at eight entries, and only after a miss, so repeated texts keep
  // their entry. The key leaves out the font because this method measures with controlFont alone.
  if (measured_.size() >= 8) measured_.clear();
  const TextSize s = m->measure(theme_.controlFont, size, text);
  measured_.emplace(std::move(key), s);
  return s;
}

double Widget::textWidth(const std::string& text, double size) const { return text.empty() ? 0 : measure(text, size).w; }

double Widget::textHeight(const std::string& text, double size) const { return measure(text, size).h; }

double Widget::controlTextSize() const {
  // The three factors multiply: the default 16 at widget scale 2 and text scale 1.25 gives 40.
  return textSize_.value_or(theme_.controlTextSize) * scale_ * gui_.textScale();
}

double Widget::captionTextSize() const { return textSize_.value_or(theme_.captionSize) * scale_ * gui_.textScale(); }

double Widget::autoWidth() const {
  // In a stacked window a control spans it; in a row, or on its own, it fits its text.
  const auto* window = dynamic_cast<const Window*>(parent_);
  // The parent's w_ is read here, so a stacked window must have its width before its controls are
  // sized. The result never falls below one frame, even in a very narrow window.
  if (window != nullptr && window->layoutKind() == WindowLayout::Stack)
    return std::max(kFrameSize * scale_, parent_->w_ - 2 * Gui::kWindowMargin * scale_);
  // With the default theme at scale 1 this adds 32 units around the text, and an icon adds 30
  // more. The floor of two frames leaves room for a left and a right end piece.
  double w = textWidth(caption_, controlTextSize()) + 2 * (theme_.textMargin + 12) * scale_;
  if (icon_ != 0) w += (theme_.buttonIconSize + theme_.textMargin) * scale_;
  return std::max(w, 2 * kFrameSize * scale_);
}

double Widget::autoHeight() const { return kFrameSize * scale_; }

void Widget::redraw() {
  if (skin_ != nullptr) skin_->invalidate();
}

void Widget::playCue(int n) {
  // Cue numbers start at 1 and the array at 0, so cue 2 plays cues[1]. An inactive widget stays
  // silent, whatever the number.
  if (n < 1 || n > static_cast<int>(theme_.cues.size()) || !active()) return;
  Engine& e = gui_.engine();
  e.audio.play(e.assets.path(theme_.file(theme_.cues[static_cast<std::size_t>(n - 1)])));
}

void Widget::call(const Handler& h) {
  if (h) h(*this);
}

// Climbs to the outermost widget first, so pressing a control brings its whole window forward, not
// just the control within it.
void Widget::raise() {
  Widget* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  if (top->node_ != nullptr && top->node_->parent() != nullptr) top->node_->parent()->toFront(*top->node_);
}

// Builds three nested nodes: the outer one for position and fade, the inner one for the disabled
// look, and the skin that draws. Keeping the two opacities on separate nodes means a fade does not
// overwrite the dimming.
void Widget::attach(Group& parentNode) {
  auto outer = std::make_unique<Group>();
  outer->setName(name_);
  auto inner = std::make_unique<Group>();
  inner->setName(name_);
  auto skin = std::make_unique<Skin>(*this);
  skin->setName(name_);
  Gui* gui = &gui_;
  Widget* self = this;
  if (takesTouches())
    skin->setTouchHandler([gui, self](DisplayObject&, const TouchEvent& ev) {
      // The guard spans the whole touch because a handler run inside it may destroy this very
      // widget. A widget already marked dead gets no further touches.
      Gui::Busy busy(*gui);
      if (!self->dead_) self->touch(ev);
      return true;
    });
  // The tree takes ownership and the widget keeps plain pointers. The skin goes into the inner
  // node first, so controls added there later come after it.
  skin_ = &inner->insert(std::move(skin));
  inner_ = &outer->insert(std::move(inner));
  node_ = &parentNode.insert(std::move(outer));
  // A widget of its own (a window with its controls) is baked into one picture: a fade or a
  // move is then one copy, and its pieces show no edges between them.
  if (parent_ == nullptr) node_->setBaked(true, opacity_);
  inner_->setAlpha(enabled_ ? 1 : theme_.disabledOpacity);
  node_->setVisible(visible_);
  node_->setAlpha(visible_ ? opacity_ : 0);
}

// At text scale 1, a 200-unit caption in 150 units of room gets scale 0.75, and size 16 becomes
// 12. In 100 units the floor of 0.6 wins: the caption is still 120 wide and captionFits_ turns
// false. At text scale 1.5 the floor is 0.4, so 24 shrinks to the same 9.6 as 16 would. With no
// room at all the size is left alone and counted as fitting.
double Widget::fitCaption(double size, double width, double room) const {
  double scale = 1;
  // The floor is the size as made: larger text never draws a caption smaller than it would be without.
  if (width > room && room > 0) scale = std::max(kSmallestCaption / gui_.textScale(), room / width);
  captionScale_ = scale;
  // Half a unit of slack: the measure at the smaller size may round up a little.
  captionFits_ = room <= 0 || width * scale <= room + 0.5;
  return size * scale;
}

// With the default theme at scale 1 and a span of 0 to 100, the icon starts at 4, the text at 34,
// and the text has 62 units of room.
void Widget::drawContent(const Painter& p, Color textColor, double left, double right, double middle) const {
  const double margin = theme_.textMargin * scale_;
  double x = left + margin;
  if (icon_ != 0) {
    const double size = theme_.buttonIconSize * scale_;
    p.icon(icon_, x, middle - size / 2, size);
    x += size + margin;
  }
  if (caption_.empty()) return;
  double size = controlTextSize();
  double tw = textWidth(caption_, size);
  // A caption too long for its room is drawn smaller rather than spilling over.
  const double room = right - margin - x;
  if (const double fitted = fitCaption(size, tw, room); fitted != size) {
    size = fitted;
    tw = textWidth(caption_, size);
  }
  const double th = textHeight(caption_, size);
  double tx = x;
  // Centring uses the full span, not the room beside the icon, and max() keeps the text off the
  // icon: in that span a 50-unit caption would start at 25 and is moved to 34.
  if (align_ == TextAlign::Right) tx = std::max(x, right - margin - tw);
  else if (align_ == TextAlign::Centre) tx = std::max(x, (left + right - tw) / 2);
  p.text(caption_, theme_.controlFont, size, textColor, tx, middle - th / 2);
}

// Goes through the virtual hits(), so a widget that overrides it changes its touch area without a
// skin of its own.
bool Skin::contains(Point content) const {
  const Point local = worldTransform().inverse().apply(content);
  return w_.hits(local);
}

// Drawing.

Painter Widget::painter(Canvas& canvas, const Affine& world, double alpha) const {
  // The grid of the pixels drawn into, which a window scaled to its size does not share with the device's.
  const Point grid = canvas.pixelsPerUnit();
  // The Painter holds references to the canvas, the theme and the transform, so it must not
  // outlive the draw call.
  if (grid.x > 0 && grid.y > 0) return Painter{canvas, theme_, world, alpha, grid.x, grid.y};
  const BackendOptions& b = gui_.engine().options().backend;
  return Painter{canvas, theme_, world, alpha, b.screenWidth / Stage::kContentWidth,
                 b.screenHeight / Stage::kContentHeight};
}

namespace {

// [lo, lo + len) of the widget's units, with both ends on the pixel grid of the screen.
void snapSpan(double scale, double offset, double pixels, double& lo, double& len) {
  // Rounds both ends instead of the length, so pieces that share an edge land on the same pixel.
  // With scale 1, offset 0.3 and 2 pixels per unit, a span from 0 to 10 ends at 10.5 on screen,
  // and its neighbour starting at 10 begins at 10.5 too. A zero scale is left alone because the
  // way back divides by it.
  if (pixels <= 0 || scale == 0) return;
  const double a = std::round((scale * lo + offset) * pixels) / pixels;
  const double b = std::round((scale * (lo + len) + offset) * pixels) / pixels;
  lo = (a - offset) / scale;
  len = (b - a) / scale;
}

}  // namespace

void Painter::frame(int n, double x, double y, double w, double h, Color tint) const {
  if (n <= 0 || w <= 0 || h <= 0) return;
  // Snapping treats x and y apart, which holds only while the transform has no rotation or skew.
  if (world.b == 0 && world.c == 0) {
    snapSpan(world.a, world.tx, pixelsX, x, w);
    snapSpan(world.d, world.ty, pixelsY, y, h);
    // A sliver can round to no pixels at all, so the size is tested again after snapping.
    if (w <= 0 || h <= 0) return;
  }
  const FrameOrigin o = frameOrigin(n);
  // The source is trimmed by kFrameBleed on each side while the target keeps its full size, which
  // keeps stretched sampling away from the neighbouring frames.
  canvas.imagePart(theme.file(theme.widgetSheet), o.x + kFrameBleed, o.y + kFrameBleed, kFrameSize - 2 * kFrameBleed,
                   kFrameSize - 2 * kFrameBleed, world * Affine::translate(x, y), w, h, alpha, tint);
}

void Painter::bar(const BarFrames& f, double x, double y, double w, double h, Color tint) const {
  // A 100 by 32 bar has ends of 32 and a middle of 36. At 40 by 32 the ends narrow to 20 and the
  // empty middle is skipped by frame().
  const double end = std::min(h, w / 2);
  frame(f.left, x, y, end, h, tint);
  frame(f.middle, x + end, y, w - 2 * end, h, tint);
  frame(f.right, x + w - end, y, end, h, tint);
}

void Painter::nine(const NineFrames& f, double x, double y, double w, double h, double corner) const {
  // Corners shrink to half the box when it is small: with corner 32, a box of 50 by 100 gets
  // corners 25 wide and 32 high. The middle column is then empty, and frame() drops its three
  // pieces.
  const double cx = std::min(corner, w / 2), cy = std::min(corner, h / 2);
  const double mw = w - 2 * cx, mh = h - 2 * cy;
  frame(f.topLeft, x, y, cx, cy);
  frame(f.top, x + cx, y, mw, cy);
  frame(f.topRight, x + w - cx, y, cx, cy);
  frame(f.left, x, y + cy, cx, mh);
  frame(f.background, x + cx, y + cy, mw, mh);
  frame(f.right, x + w - cx, y + cy, cx, mh);
  frame(f.bottomLeft, x, y + h - cy, cx, cy);
  frame(f.bottom, x + cx, y + h - cy, mw, cy);
  frame(f.bottomRight, x + w - cx, y + h - cy, cx, cy);
}

void Painter::icon(int n, double x, double y, double size) const {
  // Icon 0 means none, and numbers past the sheet draw nothing instead of reading outside it.
  if (n < 1 || n > kIconCount || size <= 0) return;
  const FrameOrigin o = iconOrigin(n);
  canvas.imagePart(theme.file(theme.iconSheet), o.x, o.y, kIconSize, kIconSize, world * Affine::translate(x, y), size,
                   size, alpha);
}

void Painter::text(const std::string& s, const std::string& font, double size, Color color, double x, double y,
                   double opacity) const {
  if (s.empty()) return;
  canvas.text(s, font, size, color, false, world * Affine::translate(x, y), alpha * opacity);
}

void Painter::roundRect(double x, double y, double w, double h, double radius, Color fill, double opacity,
                        Color stroke, double strokeWidth) const {
  canvas.rect(world * Affine::translate(x, y), w, h, fill, fill, radius, alpha * opacity, stroke, strokeWidth);
}

}  // namespace zorbel::engine::gui
