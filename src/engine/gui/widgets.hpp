// The toolkit's own widget kinds: window, label, button, switch, slider, drag button.
#pragma once
// The toolkit's own widget kinds; game code sees them as Widget.
#include <string>

#include "engine/display/canvas.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/gui/press.hpp"
#include "engine/gui/widget.hpp"

namespace zorbel::engine::gui {

// The one node that draws a widget and takes its touches.
class Skin final : public CustomNode {
 public:
  explicit Skin(const Widget& w) : w_(w) { setAnchor(0, 0); }
  double width() const override { return w_.width(); }
  double height() const override { return w_.height(); }
  bool contains(Point content) const override;
  void draw(Canvas& canvas, const Affine& world, double alpha) const override { w_.draw(canvas, world, alpha); }

 private:
  const Widget& w_;
};

// Sheet drawing for one widget's draw call.
struct Painter {
  Canvas& canvas;
  const Theme& theme;
  const Affine& world;
  double alpha;
  // Device pixels per content unit; piece edges are put on whole pixels so that
  // neighbouring pieces neither gap nor overlap. 0 leaves them as they are.
  double pixelsX = 0, pixelsY = 0;

  // Frame n stretched over (x, y, w, h) of the widget's units.
  void frame(int n, double x, double y, double w, double h, Color tint = {}) const;
  // Left end, stretched middle, right end; the ends are square at the bar's height.
  void bar(const BarFrames& f, double x, double y, double w, double h, Color tint = {}) const;
  // Nine pieces with corners of `corner` units.
  void nine(const NineFrames& f, double x, double y, double w, double h, double corner) const;
  // Icon n (1..64) of the icon sheet, size x size units.
  void icon(int n, double x, double y, double size) const;
  void text(const std::string& s, const std::string& font, double size, Color color, double x, double y,
            double opacity = 1) const;
  void roundRect(double x, double y, double w, double h, double radius, Color fill, double opacity,
                 Color stroke = {0, 0, 0, 0}, double strokeWidth = 0) const;
};

class Window final : public Widget {
 public:
  Window(Gui& gui, const WindowDesc& d, const Theme& theme);
  ~Window() override;

  bool hasCaptionBar() const { return !caption_.empty() || icon_ != 0 || closeButton_; }
  WindowLayout layoutKind() const { return layout_; }
  bool holdsFocus() const { return holdsFocus_; }
  // The close button's square in the window's units (zero when it has none).
  Bounds closeBounds() const;
  // Keeps the window's rectangle on the screen.
  void keepOnScreen();
  bool gliding() const { return static_cast<bool>(glideListener_); }
  // Ends a glide where it is.
  void stopGlide();

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  void touch(const TouchEvent& ev) override;
  double autoWidth() const override;
  double autoHeight() const override;

 private:
  void startGlide();
  void glideStep();
  void trackMove();

  Handler onClose_;
  bool closeButton_;
  DragAxes drag_;
  double glide_;
  bool shadow_;
  WindowLayout layout_;
  bool holdsFocus_;

  enum class Grip { None, Frame, Close };
  Grip grip_ = Grip::None;
  PressBehaviour press_{PressRule{.anyFinger = true}};
  bool closePressed_ = false;
  double grabX_ = 0, grabY_ = 0;        // window position when the touch began
  double lastX_ = 0, lastY_ = 0;        // window position at the last move
  double prevX_ = 0, prevY_ = 0;        // and at the one before
  double lastT_ = 0, prevT_ = 0;        // their clock times, ms
  double vx_ = 0, vy_ = 0;              // glide speed, units per frame
  ListenerHandle glideListener_;
};

// A control that takes presses: label, button, switch, slider, drag button. Each takes
// the same steps around its press (front, redraw, handlers, cues); the hooks add its own.
class PressControl : public Widget {
 protected:
  using Widget::Widget;
  void touch(const TouchEvent& ev) final;
  // A finger holds it now: drawn pressed.
  bool held() const { return press_.held(); }

  // After a press has raised it, called onPress and played the press cue.
  virtual void pressBegan(Point /*local*/) {}
  // A move of the holding finger, while the control is active.
  virtual void pressMoved(const TouchEvent& /*ev*/, Point /*local*/) {}
  // The press is over (lifted anywhere, or cancelled), before the redraw.
  virtual void pressEnded() {}
  // The press is over and the control active, before onRelease: what the control does.
  virtual void act(PressEvent /*how*/) {}

 private:
  PressBehaviour press_;
};

class Label final : public PressControl {
 public:
  Label(Gui& gui, const LabelDesc& d, const Theme& theme);

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  double autoWidth() const override;
  bool takesTouches() const override;

 private:
  FrameStyle frame_;
};

class Button final : public PressControl {
 public:
  Button(Gui& gui, const ButtonDesc& d, const Theme& theme);

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  double autoWidth() const override;

 private:
  FrameStyle frame_;
};

class Switch final : public PressControl {
 public:
  Switch(Gui& gui, const SwitchDesc& d, const Theme& theme);
  std::optional<double> value() const override { return on_ ? 1.0 : 0.0; }
  void set(bool on);

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  double autoWidth() const override;
  // Lifted, not cancelled: it turns.
  void act(PressEvent how) override;

 private:
  bool on_;
  Handler onChange_;
};

// Shared by the slider and the drag button: a stepped value within a range.
struct Stepped {
  double min, max, step;
  // v held within [min, max] and put on the nearest step from min.
  double snap(double v) const;
};

// A control holding a stepped value with a bubble that shows it: the slider and the drag button.
class ValueControl : public PressControl {
 public:
  std::optional<double> value() const override { return value_; }
  void set(double v) { value_ = range_.snap(v); redraw(); }
  // A key's step, -1 or +1: the value moves as a drag would move it and is kept as a lifted
  // finger keeps it, so that the keys and the pad reach every setting.
  void keyStep(int direction);

 protected:
  template <class Desc>
  ValueControl(Gui& gui, WidgetKind kind, const Desc& d, const Theme& theme)
      : PressControl(gui, kind, d, theme),
        range_{d.min, d.max, d.step},
        value_(range_.snap(d.value)),
        bubbleFormat_(d.bubbleFormat),
        onChange_(d.onChange) {}
  // Across a stacked window; elsewhere 200 units at its scale.
  double autoWidth() const override;

  // How far one key moves the value: a step, or more where steps are finer than a key should be.
  virtual double keyStepSize() const { return range_.step; }

  Stepped range_;
  double value_;
  std::string bubbleFormat_;
  Handler onChange_;
};

class Slider final : public ValueControl {
 public:
  Slider(Gui& gui, const SliderDesc& d, const Theme& theme);

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  // A tenth of the scale: a volume's 1 % steps would take a hundred keys across.
  double keyStepSize() const override;
  // The knob jumps under the finger, then follows it.
  void pressBegan(Point local) override;
  void pressMoved(const TouchEvent& ev, Point local) override;

 private:
  double knobX(double v) const;
  double valueAt(double localX) const;
  void moveTo(double localX);

  double tickEvery_;
};

class DragButton final : public ValueControl {
 public:
  static constexpr double kUnitsPerStep = 10;  // finger travel for one step

  DragButton(Gui& gui, const DragButtonDesc& d, const Theme& theme);

 protected:
  void draw(Canvas& canvas, const Affine& world, double alpha) const override;
  // The value steps with the finger's travel from where it came down.
  void pressBegan(Point local) override;
  void pressMoved(const TouchEvent& ev, Point local) override;
  void pressEnded() override;

 private:
  double startValue_ = 0;
  double offset_ = 0;  // the knob's shift from the middle while held
};

// The bubble text: "{}" in the format replaced by the value.
std::string formatBubble(const std::string& format, double value, double step);

}  // namespace zorbel::engine::gui
