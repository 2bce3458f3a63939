// Windows: caption bar, frame, close button, dragging and glide.
#include <algorithm>
#include <cmath>

#include "engine/display/stage.hpp"
#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/widgets.hpp"

namespace zorbel::engine::gui {

namespace {
// A release this long after the last move is a finger that stopped: no glide.
constexpr double kStillMs = 100;
// Below this speed (units a frame) a glide is over.
constexpr double kRestSpeed = 0.05;
}  // namespace

// Draws a window and turns touches on it into closing, dragging and gliding. A press settles in
// grip_ whether the finger holds the close button or the frame, and later moves and the lift act
// on that choice. While the frame is dragged, trackMove() keeps two samples of position and time;
// the lift turns them into a speed per frame, and glideStep() then runs as a frame listener until
// that speed dies away. Dragging and gliding both go through keepOnScreen(). A new press ends a
// running glide before it notes the window's position.
Window::Window(Gui& gui, const WindowDesc& d, const Theme& theme)
    : Widget(gui, WidgetKind::Window, d, theme),
      onClose_(d.onClose),
      closeButton_(d.closeButton),
      drag_(d.drag),
      glide_(std::clamp(d.glide, 0.0, 0.99)),
      shadow_(d.shadow),
      layout_(d.layout),
      holdsFocus_(d.holdsFocus) {}

// The glide listener captures this window, so it has to be removed before the window is gone.
Window::~Window() { stopGlide(); }

double Window::autoWidth() const {
  const double s = scale_;
  const double caption = textWidth(caption_, captionTextSize());
  // Space for a frame and a margin is kept on both sides of the caption. The minimum of 160 is not
  // scaled, and the content width wins over everything.
  return std::min(Stage::kContentWidth, std::max(caption + 2 * (kFrameSize + Gui::kWindowMargin) * s, 160.0));
}

double Window::autoHeight() const {
  const double s = scale_;
  double bottom = Gui::kCaptionBar * s;
  // Reads each control's position and height, so the controls must be attached, sized and placed
  // first. An empty window still gets the caption bar's height plus a margin.
  for (const Widget* c : children_) bottom = std::max(bottom, c->node().y() + c->height());
  return bottom + Gui::kWindowMargin * s;
}

Bounds Window::closeBounds() const {
  if (!closeButton_) return {};
  const double side = kFrameSize * scale_;
  return {w_ - side, 0, side, side};
}

void Window::keepOnScreen() {
  // The inner max() keeps the upper limit from dropping below the lower one, which std::clamp does
  // not allow. A window larger than the screen is therefore held at 0.
  const double x = std::clamp(node_->x(), 0.0, std::max(0.0, Stage::kContentWidth - w_));
  const double y = std::clamp(node_->y(), 0.0, std::max(0.0, Stage::kContentHeight - h_));
  node_->setPosition(x, y);
}

void Window::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const double s = scale_;
  const FrameTable& f = theme_.frames;
  // The shadow is drawn first so the window covers it, and with the plain alpha: the theme's
  // frameOpacity applies only to what follows.
  if (shadow_) {
    const WindowShadow& sh = theme_.windowShadow;
    painter(canvas, world, alpha).roundRect(sh.offset * s, sh.offset * s, w_, h_, sh.radius * s, sh.color,
                                                     sh.opacity);
  }
  const Painter p = painter(canvas, world, alpha * theme_.frameOpacity);
  if (!hasCaptionBar()) {
    // Without a bar there is no icon, caption or close button to draw, and the corners are half as
    // large.
    p.nine(f.container, 0, 0, w_, h_, kFrameSize * s / 2);
    return;
  }
  p.nine(f.window, 0, 0, w_, h_, kFrameSize * s);
  const double middle = Gui::kCaptionBar * s / 2 + theme_.captionOffset * s;
  double left = (theme_.textMargin + 6) * s;
  if (icon_ != 0) {
    const double size = theme_.windowIconSize * s;
    const double x = left + theme_.windowIconOffset * s;
    p.icon(icon_, x, middle - size / 2, size);
    left = x + size + theme_.textMargin * s;
  }
  double right = w_ - (theme_.textMargin + 6) * s;
  if (closeButton_) {
    const Bounds c = closeBounds();
    p.frame(closePressed_ ? f.closePressed : f.closeNormal, c.x, c.y, c.w, c.h);
    // The caption's room ends where the close button begins.
    right = c.x;
  }
  if (!caption_.empty()) {
    double size = captionTextSize();
    double tw = textWidth(caption_, size);
    if (const double fitted = fitCaption(size, tw, right - left); fitted != size) {
      size = fitted;
      tw = textWidth(caption_, size);
    }
    const double th = textHeight(caption_, size);
    // Centring is on the whole window, not on the space left beside the icon; the next line keeps
    // the text from starting over the icon.
    double x = align_ == TextAlign::Left ? left : align_ == TextAlign::Right ? right - tw : (w_ - tw) / 2;
    x = std::max(x, left);
    const double y = middle - th / 2;
    p.text(caption_, theme_.captionFont, size, theme_.captionShadowColor, x + 1, y + 1);
    p.text(caption_, theme_.captionFont, size, textColor_.value_or(theme_.captionColor), x, y);
  }
}

void Window::trackMove() {
  const double now = gui_.engine().clock.nowMs();
  // Keep the older sample at least half a frame back, so a burst of moves in one
  // frame still gives a speed per frame.
  if (now - lastT_ >= Engine::kFrameMs / 2) {
    prevX_ = lastX_;
    prevY_ = lastY_;
    prevT_ = lastT_;
  }
  // Sampled after keepOnScreen(), so a window pushed against an edge records no movement that way
  // and gains no speed from it.
  lastX_ = node_->x();
  lastY_ = node_->y();
  lastT_ = now;
}

void Window::touch(const TouchEvent& ev) {
  const Point local = toLocal(ev.x, ev.y);
  const Bounds c = closeBounds();
  // The width test matters because the edges are inclusive: without it, a touch exactly at (0, 0)
  // would match the empty rectangle of a window that has no close button.
  const bool onClose = c.w > 0 && local.x >= c.x && local.x <= c.x + c.w && local.y >= c.y && local.y <= c.y + c.h;
  switch (press_.feed(ev, onClose, visible_ && active())) {
    case PressEvent::None:
      // A finger that came down without starting a press drops the old grip, so its later moves
      // and lift do nothing here.
      if (ev.phase == TouchPhase::Began) grip_ = Grip::None;
      return;
    case PressEvent::Pressed: {
      grip_ = Grip::None;
      raise();
      stopGlide();
      // A press on the close button plays the cue but does not call onPress_, which belongs to the
      // frame.
      if (onClose) {
        grip_ = Grip::Close;
        closePressed_ = true;
        redraw();
        playCue(pressCue_);
        return;
      }
      grip_ = Grip::Frame;
      grabX_ = node_->x();
      grabY_ = node_->y();
      // Both samples start at the grab point, so a lift without any move gives zero speed and no
      // glide.
      lastX_ = prevX_ = grabX_;
      lastY_ = prevY_ = grabY_;
      lastT_ = prevT_ = gui_.engine().clock.nowMs();
      call(onPress_);
      return;
    }
    case PressEvent::Held:
      if (grip_ == Grip::Close) {
        // Redraws only when the finger crosses the button's edge, not on every move.
        if (closePressed_ != onClose) {
          closePressed_ = onClose;
          redraw();
        }
      } else if (grip_ == Grip::Frame && drag_ != DragAxes::None) {
        const bool x = drag_ == DragAxes::X || drag_ == DragAxes::Both;
        const bool y = drag_ == DragAxes::Y || drag_ == DragAxes::Both;
        // Uses the total travel since the touch began: grabbed at 100 with the finger going from
        // 40 to 70, the window goes to 130. Nothing adds up across moves, so after overshooting an
        // edge the finger must come back as far before the window follows.
        node_->setPosition(x ? grabX_ + (ev.x - ev.startX) : node_->x(), y ? grabY_ + (ev.y - ev.startY) : node_->y());
        keepOnScreen();
        trackMove();
      }
      return;
    // The close button acts on any lift after a press on it, over it or not, and on a cancel.
    case PressEvent::ReleasedInside:
    case PressEvent::ReleasedOutside:
    case PressEvent::Cancelled:
      if (grip_ == Grip::Close) {
        grip_ = Grip::None;
        closePressed_ = false;
        redraw();
        // A window disabled during the press lets go of its button but does not close. The grip
        // and the pressed look are reset before the handler runs.
        if (!active()) return;
        call(onClose_);
        playCue(releaseCue_);
      } else if (grip_ == Grip::Frame) {
        grip_ = Grip::None;
        if (drag_ != DragAxes::None) {
          const double now = gui_.engine().clock.nowMs();
          if (now - lastT_ <= kStillMs) {
            // Moves come once a frame; the time between two samples is counted in whole frames.
            const double frames = std::max(1.0, std::round((lastT_ - prevT_) / Engine::kFrameMs));
            // Going from 100 to 130 over three frames gives 10 units per frame. The minimum of one
            // frame prevents a division by zero when the samples share a time.
            vx_ = (lastX_ - prevX_) / frames;
            vy_ = (lastY_ - prevY_) / frames;
            startGlide();
          }
        }
        // Runs after every lift or cancel of a frame press, dragged or not, and without the
        // active() test that closing has.
        call(onRelease_);
      }
      return;
  }
}

void Window::startGlide() {
  if (std::fabs(vx_) < kRestSpeed && std::fabs(vy_) < kRestSpeed) return;
  // Removes an earlier listener first, so two can never move the window in the same frame.
  stopGlide();
  glideListener_ = gui_.engine().frames.add([this](double) { glideStep(); });
}

void Window::stopGlide() {
  if (glideListener_) gui_.engine().frames.remove(glideListener_);
  // Clearing the handle makes gliding() report false and lets a second call do nothing.
  glideListener_ = {};
}

void Window::glideStep() {
  const double wantX = node_->x() + vx_, wantY = node_->y() + vy_;
  node_->setPosition(wantX, wantY);
  keepOnScreen();
  // An edge stops the glide along that axis.
  if (node_->x() != wantX) vx_ = 0;
  // The position differs from the wanted one only if keepOnScreen() clamped it. The other axis
  // keeps its speed, so the window slides along the edge.
  if (node_->y() != wantY) vy_ = 0;
  // With glide_ at 0.9, a speed of 10 moves the window 10, then 9, then 8.1 units. The constructor
  // caps the factor at 0.99, so the speed always decays to rest; a factor of 0 allows a single
  // step.
  vx_ *= glide_;
  vy_ *= glide_;
  if (std::fabs(vx_) < kRestSpeed && std::fabs(vy_) < kRestSpeed) stopGlide();
}

}  // namespace zorbel::engine::gui
