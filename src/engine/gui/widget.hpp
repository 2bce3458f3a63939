// The widget base class every control and window derives from.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/affine.hpp"
#include "engine/display/canvas.hpp"
#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/gui/descriptors.hpp"
#include "engine/gui/theme.hpp"
#include "engine/transitions.hpp"

namespace zorbel::engine::gui {

class Gui;
class Skin;
struct Painter;

enum class WidgetKind { Window, Label, Button, SquareButton, Switch, Slider, DragButton };

// "window", "label", "button", "squareButton", "switch", "slider", "dragButton".
const char* kindName(WidgetKind kind);

// A rectangle in content coordinates, (x, y) its top-left corner.
struct Bounds {
  double x = 0, y = 0, w = 0, h = 0;
};

// A named window or control. Game code reads it; changes go through the Gui by name.
// A Widget reference handed to a handler stays valid until that handler returns,
// even if the handler destroys the widget.
class Widget {
 public:
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  const std::string& name() const { return name_; }
  WidgetKind kind() const { return kind_; }
  const Theme& theme() const { return theme_; }
  double scale() const { return scale_; }
  // The window holding a control, or nullptr for a widget in the GUI layer.
  Widget* parent() const { return parent_; }
  // A window's controls, in creation order.
  const std::vector<Widget*>& children() const { return children_; }

  // The state last asked for: a fade towards it may still be running.
  bool visible() const { return visible_; }
  bool fading() const { return static_cast<bool>(fade_); }
  // The opacity its node has now, fades included.
  double alpha() const;
  // The opacity it has when fully shown.
  double opacity() const { return opacity_; }
  bool enabled() const { return enabled_; }
  // Enabled, and so is every window above it: only then does it take touches and play cues.
  bool active() const;
  const std::string& caption() const { return caption_; }
  // The scale its caption was last drawn at (1 when whole or not drawn yet), and whether it fitted even so.
  double captionScale() const { return captionScale_; }
  bool captionFits() const { return captionFits_; }
  int icon() const { return icon_; }
  // Slider and drag button: their value; switch: 1 on, 0 off; others: nothing.
  virtual std::optional<double> value() const { return std::nullopt; }
  // A flag of the game's own; false when it was never set.
  bool property(const std::string& key) const;

  // Where it lies on the screen now, in content units.
  Bounds bounds() const;
  Point centre() const;
  // Size in content units (the place resolved against its parent).
  double width() const { return w_; }
  double height() const { return h_; }

  // Its display node, owned by the GUI layer or by its window.
  Group& node() { return *node_; }
  const Group& node() const { return *node_; }

 protected:
  friend class Gui;
  friend class Skin;
  // Copies the fields every descriptor shares.
  template <class Desc>
  Widget(Gui& gui, WidgetKind kind, const Desc& d, const Theme& theme)
      : gui_(gui), kind_(kind), name_(d.name), theme_(theme), scale_(d.scale > 0 ? d.scale : 1), place_(d.place),
        opacity_(d.opacity), visible_(d.visible), enabled_(d.enabled), caption_(d.caption), icon_(d.icon),
        align_(d.align), textSize_(d.textSize), textColor_(d.textColor), pressCue_(d.pressCue),
        releaseCue_(d.releaseCue), onPress_(d.onPress), onRelease_(d.onRelease) {}

  // Draws the widget in its own units, (0,0) its top-left.
  virtual void draw(Canvas& canvas, const Affine& world, double alpha) const = 0;
  // A touch on the widget's node; content coordinates.
  virtual void touch(const TouchEvent& ev) = 0;
  // Whether a point in its own units lies on what takes touches.
  virtual bool hits(Point local) const;
  // Whether it has a touch handler at all (a plain label lets touches through).
  virtual bool takesTouches() const { return true; }
  // The icon and caption between left and right, vertically centred on `middle`.
  // The painter for one draw call, with the screen's pixel grid.
  Painter painter(Canvas& canvas, const Affine& world, double alpha) const;
  void drawContent(const Painter& p, Color textColor, double left, double right, double middle) const;

  // Rebuilds the node's pieces after a change of size, caption, icon or state.
  virtual void refresh() {}
  // The natural size when its place leaves it to the toolkit.
  virtual double autoWidth() const;
  virtual double autoHeight() const;

  // Plays cue n (from 1) of its own theme, if it is active; 0 plays nothing.
  void playCue(int n);
  // Calls a handler, if set, with this widget.
  void call(const Handler& h);
  // Brings the window holding this widget (or the widget itself) to the front.
  void raise();

  // Point in the widget's own units.
  Point toLocal(double x, double y) const;
  double textWidth(const std::string& text, double size) const;
  double textHeight(const std::string& text, double size) const;
  // The sizes its caption asks for, the toolkit's text scale included.
  double controlTextSize() const;
  double captionTextSize() const;
  void redraw();
  // Set up by the Gui when the widget joins the tree.
  void attach(Group& parentNode);

  Gui& gui_;
  WidgetKind kind_;
  std::string name_;
  Theme theme_;
  double scale_;
  Widget* parent_ = nullptr;
  std::vector<Widget*> children_;
  Group* node_ = nullptr;   // position, fade and visibility
  Group* inner_ = nullptr;  // the disabled opacity; holds the skin, then a window's controls
  Skin* skin_ = nullptr;
  Place place_;
  double w_ = 0, h_ = 0;
  double opacity_ = 1;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  mutable double captionScale_ = 1;
  mutable bool captionFits_ = true;
  // The size a caption `width` wide at `size` is drawn at in `room`: shrunk down to kSmallestCaption of the
  // theme's size (the toolkit's text scale left out), and noted.
  double fitCaption(double size, double width, double room) const;
  static constexpr double kSmallestCaption = 0.6;
  int icon_ = 0;
  TextAlign align_ = TextAlign::Centre;
  std::optional<double> textSize_;
  std::optional<Color> textColor_;
  int pressCue_ = 0, releaseCue_ = 0;
  Handler onPress_, onRelease_;
  std::map<std::string, bool> properties_;
  TransitionHandle fade_;
  bool dead_ = false;

 private:
  TextSize measure(const std::string& text, double size) const;
  // Sizes of the few texts it draws, so a frame does not measure them again.
  mutable std::map<std::pair<std::string, double>, TextSize> measured_;
};

}  // namespace zorbel::engine::gui
