// Drawing and touch handling of labels, buttons, switches, sliders and drag buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/widgets.hpp"

namespace zorbel::engine::gui {

namespace {

constexpr Color kShadow{0, 0, 0, 255};
constexpr Color kLabelFill{22, 24, 44, 255};
constexpr Color kLabelOutline{255, 255, 255, 200};
constexpr Color kSwitchOff{176, 176, 188, 255};

// ---- helpers ----

// A held control goes above its siblings, so its bubble is not covered.
void raiseInParent(Group& node) {
  // A node without a parent has no siblings to rise above and is left alone.
  if (Group* p = node.parent()) p->toFront(node);
}

// The value bubble above a knob: text of width tw and height th, its point at centreX.
void drawBubble(const Painter& p, const std::string& text, const std::string& font, double size, Color color,
                double tw, double th, double scale, double centreX) {
  const FrameTable& f = p.theme.frames;
  const double h = 32 * scale;
  // The bubble is as wide as its text plus one height, but at least one and a half heights. At
  // scale 1 the height is 32, so text 20 wide gives 52 and text 5 wide gives the minimum of 48.
  const double w = std::max(tw + h, 2 * h * 0.75);
  const double x = centreX - w / 2;
  const double tailH = 10 * scale, tailW = 16 * scale;
  // Measured upwards from the control's top edge at 0. At scale 1 the body spans -40 to -8 and the
  // tail -10 to 0, so they overlap by 2 units and no gap shows between them.
  const double y = -h - tailH + 2 * scale;
  p.bar(f.bubble, x, y, w, h);
  p.frame(f.bubbleTail, centreX - tailW / 2, y + h - 2 * scale, tailW, tailH);
  p.text(text, font, size, color, centreX - tw / 2, y + (h - th) / 2 - scale);
}

}  // namespace

// Steps are counted from min, not from zero, and the result stays within the range. With min 0,
// max 10 and step 4, 9 gives 8; 10 rounds up to 12, passes the end and drops back to 8. A max that
// is not on a step is therefore never returned. A step of 0 only clamps.
double Stepped::snap(double v) const {
  // NaN would pass straight through std::clamp, so it and the infinities become min.
  if (!std::isfinite(v)) v = min;
  // std::clamp is undefined when its upper bound is below its lower one; a reversed range
  // collapses to min.
  const double hi = std::max(min, max);
  double r = std::clamp(v, min, hi);
  if (step > 0) {
    r = min + std::round((r - min) / step) * step;
    // The tolerance keeps a last step that rounding error put a hair above the end; the final
    // clamp trims the excess.
    if (r > hi + 1e-9) r -= step;
  }
  return std::clamp(r, min, hi);
}

std::string formatBubble(const std::string& format, double value, double step) {
  char buf[48];
  // Both the step and the value must be whole to print without decimals. With step 0.5, 2 is
  // printed as "2.00" and trimmed to "2", while 2.5 becomes "2.5".
  const bool whole = std::fabs(step - std::round(step)) < 1e-9 && std::fabs(value - std::round(value)) < 1e-9;
  std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.2f", value);
  std::string v = buf;
  // Only text with decimals is trimmed; otherwise a whole "10" would lose its zero and read "1".
  if (!whole) {
    while (!v.empty() && v.back() == '0') v.pop_back();
    if (!v.empty() && v.back() == '.') v.pop_back();
  }
  const auto at = format.find("{}");
  // A format without "{}" is shown as it stands, and only the first "{}" is replaced.
  if (at == std::string::npos) return format;
  return format.substr(0, at) + v + format.substr(at + 2);
}

// The shared press.

void PressControl::touch(const TouchEvent& ev) {
  const Point local = toLocal(ev.x, ev.y);
  const PressEvent e = press_.feed(ev, hits(local), visible_ && active());
  switch (e) {
    case PressEvent::None: return;
    case PressEvent::Pressed:
      // The order matters to handlers: onPress_ runs before pressBegan(), so a slider that jumps
      // to the touch reports its change after the press.
      raise();
      redraw();
      call(onPress_);
      playCue(pressCue_);
      pressBegan(local);
      return;
    case PressEvent::Held:
      // A control disabled during a hold stops following the finger, yet the press still runs on
      // to its end.
      if (active()) pressMoved(ev, local);
      return;
    case PressEvent::ReleasedInside:
    case PressEvent::ReleasedOutside:
    case PressEvent::Cancelled:
      // Lifted inside or outside, a control acts; one disabled meanwhile only lets go.
      pressEnded();
      // pressEnded() has run by now, even for a disabled control, so a drag button's face is drawn
      // back in the middle.
      redraw();
      if (!active()) return;
      // Comes before onRelease_, so a release handler sees the new state, such as a switch already
      // flipped. A cancelled touch gets this far too, and act() decides what it means.
      act(e);
      call(onRelease_);
      playCue(releaseCue_);
      return;
  }
}

// Label.

// ---- Label ----

Label::Label(Gui& gui, const LabelDesc& d, const Theme& theme)
    : PressControl(gui, WidgetKind::Label, d, theme), frame_(d.frame) {}

// Only handlers count: a label that has cues but no handler takes no touches.
bool Label::takesTouches() const { return static_cast<bool>(onPress_) || static_cast<bool>(onRelease_); }

double Label::autoWidth() const { return Widget::autoWidth(); }

void Label::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const Painter p = painter(canvas, world, alpha);
  // The box is inset by 1 unit on each side, so a label 2 units wide or less would leave it no
  // size.
  if (frame_ == FrameStyle::LabelBox && w_ > 2 && h_ > 2)
    p.roundRect(1, 1, w_ - 2, h_ - 2, 2, kLabelFill, 0.85, kLabelOutline, 1);
  else if (frame_ == FrameStyle::ButtonShadow)
    p.roundRect(8 * scale_, 8 * scale_, w_, h_, 8 * scale_, kShadow, 0.2);
  drawContent(p, textColor_.value_or(theme_.controlTextColor), 0, w_, h_ / 2);
}

// Button and square button.

// ---- Button ----

Button::Button(Gui& gui, const ButtonDesc& d, const Theme& theme)
    : PressControl(gui, d.square ? WidgetKind::SquareButton : WidgetKind::Button, d, theme), frame_(d.frame) {}

double Button::autoWidth() const {
  if (kind_ == WidgetKind::SquareButton) return kFrameSize * scale_;
  return Widget::autoWidth();
}

void Button::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const Painter p = painter(canvas, world, alpha);
  const FrameTable& f = theme_.frames;
  const double s = scale_;
  if (frame_ == FrameStyle::ButtonShadow) p.roundRect(8 * s, 8 * s, w_, h_, 8 * s, kShadow, 0.22);
  else if (frame_ == FrameStyle::LabelBox) p.roundRect(1, 1, w_ - 2, h_ - 2, 2, kLabelFill, 0.85, kLabelOutline, 1);
  const Color text = textColor_.value_or(theme_.buttonTextColor);
  if (kind_ == WidgetKind::SquareButton) {
    p.frame(held() ? f.squarePressed : f.square, 0, 0, w_, h_);
    // While held, the content moves down by one scaled unit along with the pressed frame.
    const double dy = held() ? 1 * s : 0;
    // An icon wins over a caption; the caption is drawn only when there is no icon.
    if (icon_ != 0) {
      const double size = std::min(theme_.buttonIconSize * s, std::min(w_, h_));
      p.icon(icon_, (w_ - size) / 2, (h_ - size) / 2 + dy, size);
    } else if (!caption_.empty()) {
      const double size =
          fitCaption(controlTextSize(), textWidth(caption_, controlTextSize()), w_ - 2 * theme_.textMargin * s);
      const double tw = textWidth(caption_, size), th = textHeight(caption_, size);
      p.text(caption_, theme_.controlFont, size, text, (w_ - tw) / 2, (h_ - th) / 2 + dy);
    }
    return;
  }
  p.bar(held() ? f.buttonPressed : f.button, 0, 0, w_, h_);
  // The inset is a fifth of the height, at most 8 scaled units: at scale 1 a height of 30 gives 6,
  // and 40 or more gives 8.
  const double left = std::min(h_ * 0.2, 8 * s);
  drawContent(p, text, left, w_ - left, h_ / 2 + (held() ? 1 * s : 0) - 1 * s);
}

// Switch.

// ---- Switch ----

Switch::Switch(Gui& gui, const SwitchDesc& d, const Theme& theme)
    : PressControl(gui, WidgetKind::Switch, d, theme), on_(d.on), onChange_(d.onChange) {}

// Changes the state without calling onChange_; only act() reports a change, so code can set a
// switch without hearing back from it.
void Switch::set(bool on) {
  on_ = on;
  redraw();
}

double Switch::autoWidth() const {
  const double track = 2 * kFrameSize * scale_;
  if (caption_.empty()) return track;
  // Room for the caption and three margins. draw() keeps two of them clear, so at a height of one
  // frame the caption fits at full size.
  return track + textWidth(caption_, controlTextSize()) + 3 * theme_.textMargin * scale_;
}

void Switch::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const Painter p = painter(canvas, world, alpha);
  const FrameTable& f = theme_.frames;
  // Each half of the track is a square, limited by the height or half the width. At 100 by 40 the
  // track is 80 wide and starts at 10 without a caption, or at 20 with one, against the right
  // edge.
  const double side = std::min(h_, w_ / 2);
  const double trackW = 2 * side;
  const double x0 = caption_.empty() ? (w_ - trackW) / 2 : w_ - trackW;
  const double y0 = (h_ - side) / 2;
  const Color tint = on_ ? theme_.switchOnColor : kSwitchOff;
  p.frame(f.switchLeft, x0, y0, side, side, tint);
  p.frame(f.switchRight, x0 + side, y0, side, side, tint);
  p.frame(f.switchKnob, on_ ? x0 + side : x0, y0, side, side);
  if (!caption_.empty()) {
    // The caption keeps to the left of the track, drawn smaller when it would run under it.
    const double margin = theme_.textMargin * scale_;
    const double size = fitCaption(controlTextSize(), textWidth(caption_, controlTextSize()), x0 - 2 * margin);
    p.text(caption_, theme_.controlFont, size, textColor_.value_or(theme_.controlTextColor), margin,
           (h_ - textHeight(caption_, size)) / 2);
  }
}

void Switch::act(PressEvent how) {
  // A cancelled touch must not flip the switch, though a release outside it does.
  if (how == PressEvent::Cancelled) return;
  set(!on_);
  call(onChange_);
}

// Slider and drag button.

double ValueControl::autoWidth() const {
  // The cast relies on a control's parent being a window. In a stack the common width rule
  // applies; elsewhere the control is 200 scaled units wide.
  if (parent_ != nullptr && static_cast<const Window*>(parent_)->layoutKind() == WindowLayout::Stack)
    return Widget::autoWidth();
  return 200 * scale_;
}

void ValueControl::keyStep(int direction) {
  if (!active()) return;
  // snap() holds the value at the ends of the range, where a key changes nothing and onChange_
  // stays quiet. onRelease_ is still called, so a handler that waits for the final value works
  // with keys as with touches.
  const double v = range_.snap(value_ + direction * keyStepSize());
  if (v != value_) {
    value_ = v;
    redraw();
    call(onChange_);
  }
  call(onRelease_);
}

// Slider.

// ---- Slider ----

Slider::Slider(Gui& gui, const SliderDesc& d, const Theme& theme)
    : ValueControl(gui, WidgetKind::Slider, d, theme), tickEvery_(d.tickEvery) {}

double Slider::keyStepSize() const {
  const double tenth = (range_.max - range_.min) / 10;
  // A key moves about a tenth of the range, rounded to whole steps and never below one. For 0 to
  // 100, step 1 gives 10 and step 4 gives 12; for 0 to 3 with step 1, the tenth rounds to 0 and
  // one step is used.
  return range_.step > 0 ? std::max(range_.step, std::round(tenth / range_.step) * range_.step) : tenth;
}

double Slider::knobX(double v) const {
  // The knob's centre stays half a height away from both ends so the knob never sticks out. At 200
  // by 40 it runs from 20 to 180, and 25 in a range of 0 to 100 lies at 60. An empty range puts it
  // at the left end.
  const double x0 = h_ / 2, x1 = std::max(x0, w_ - h_ / 2);
  const double span = range_.max - range_.min;
  const double f = span > 0 ? (v - range_.min) / span : 0;
  return x0 + std::clamp(f, 0.0, 1.0) * (x1 - x0);
}

// The inverse of knobX(), with the same end points, so the two must change together. Touches
// beyond an end count as that end, and the result is snapped to a step.
double Slider::valueAt(double localX) const {
  const double x0 = h_ / 2, x1 = std::max(x0, w_ - h_ / 2);
  const double f = x1 > x0 ? (localX - x0) / (x1 - x0) : 0;
  return range_.snap(range_.min + std::clamp(f, 0.0, 1.0) * (range_.max - range_.min));
}

void Slider::moveTo(double localX) {
  const double v = valueAt(localX);
  // Small moves within one step end here, so onChange_ is called only for a real change.
  if (v == value_) return;
  value_ = v;
  redraw();
  call(onChange_);
}

void Slider::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const Painter p = painter(canvas, world, alpha);
  const FrameTable& f = theme_.frames;
  const double s = scale_;
  p.bar(f.sliderTrack, 0, 0, w_, h_);
  const double span = range_.max - range_.min;
  if (tickEvery_ > 0 && span > 0) {
    // The small addition saves the last mark when the division falls just short: 0.3 / 0.1 comes
    // out slightly under 3.
    const int count = static_cast<int>(std::floor(span / tickEvery_ + 1e-9));
    // Beyond 500 intervals no marks are drawn at all, which bounds the work done in a frame.
    if (count <= 500) {
      for (int i = 0; i <= count; ++i) {
        const double x = knobX(range_.min + i * tickEvery_);
        // Every fifth mark is longer, so a dense scale still reads at a glance.
        const bool major = count >= 10 && i % 5 == 0;
        const double th = (major ? 7 : 4) * s, tw = (major ? 2.4 : 1.8) * s;
        p.roundRect(x - tw / 2, h_ / 2 + 10 * s - 1 * s, tw, th, 0.8 * s, theme_.sliderTickFill, major ? 1 : 0.8,
                    theme_.sliderTickStroke, 0.6 * s);
      }
    }
  }
  const double kx = knobX(value_);
  p.frame(f.sliderKnob, kx - h_ / 2, 0, h_, h_);
  if (held()) {
    const std::string text = formatBubble(bubbleFormat_, value_, range_.step);
    const double size = controlTextSize() * 0.8;
    drawBubble(p, text, theme_.controlFont, size, theme_.bubbleTextColor, textWidth(text, size),
               textHeight(text, size), s, kx);
  }
}

void Slider::pressBegan(Point local) {
  raiseInParent(*node_);
  // Touching the track anywhere brings the knob there at once, without waiting for a move.
  moveTo(local.x);
}

void Slider::pressMoved(const TouchEvent&, Point local) { moveTo(local.x); }

// Drag button.

// ---- DragButton ----

DragButton::DragButton(Gui& gui, const DragButtonDesc& d, const Theme& theme)
    : ValueControl(gui, WidgetKind::DragButton, d, theme) {}

void DragButton::draw(Canvas& canvas, const Affine& world, double alpha) const {
  const FrameTable& f = theme_.frames;
  const double s = scale_;
  painter(canvas, world, alpha * 0.55).bar(f.sliderTrack, 0, 0, w_, h_);
  const Painter p = painter(canvas, world, alpha);
  const double side = std::min(h_, w_);
  // offset_ shifts only the face and its bubble; the track behind stays where it is.
  const double cx = w_ / 2 + offset_;
  p.frame(held() ? f.dragButtonPressed : f.dragButton, cx - side / 2, (h_ - side) / 2, side, side);
  const std::string v = formatBubble("{}", value_, range_.step);
  // The value sits between the face's two little arrows.
  double size = controlTextSize();
  double tw = textWidth(v, size);
  const double room = side * 0.5;
  if (tw > room && tw > 0) {
    // The text shrinks to fit half the face, but not below 0.6 of its size. With a side of 40 the
    // room is 20: text 25 wide is scaled by 0.8, while text 50 wide stops at 0.6 and runs wider
    // than the room.
    size *= std::max(0.6, room / tw);
    tw = textWidth(v, size);
  }
  const double th = textHeight(v, size);
  p.text(v, theme_.controlFont, size, textColor_.value_or(theme_.buttonTextColor), cx - tw / 2,
         (h_ - th) / 2 - 1 * s);
  if (held()) {
    const std::string text = formatBubble(bubbleFormat_, value_, range_.step);
    const double bs = size * 0.8;
    drawBubble(p, text, theme_.controlFont, bs, theme_.bubbleTextColor, textWidth(text, bs), textHeight(text, bs), s,
               cx);
  }
}

void DragButton::pressBegan(Point) {
  raiseInParent(*node_);
  // The drag is counted from this value, which pressMoved() leaves untouched until the next press.
  startValue_ = value_;
  offset_ = 0;
}

void DragButton::pressMoved(const TouchEvent& ev, Point) {
  const double dx = ev.x - ev.startX;
  // How far the face can slide before it meets the track's end: 40 units for a control of 120 by
  // 40. Only the picture is limited; the value goes on following the full distance.
  const double travel = std::max(0.0, w_ / 2 - std::min(h_, w_) / 2);
  offset_ = std::clamp(dx, -travel, travel);
  redraw();
  // Worked out from the whole distance since the touch began, so rounding does not build up over
  // many events and dragging back restores the start value. With step 1, a drag of three times
  // kUnitsPerStep to the right takes 5 to 8, if the range allows.
  const double v = range_.snap(startValue_ + std::round(dx / kUnitsPerStep) * range_.step);
  if (v == value_) return;
  value_ = v;
  call(onChange_);
}

void DragButton::pressEnded() { offset_ = 0; }

}  // namespace zorbel::engine::gui
