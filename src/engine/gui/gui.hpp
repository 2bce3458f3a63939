// The widget toolkit: named widgets in the GUI layer, created from descriptors.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/affine.hpp"
#include "engine/focus_ring.hpp"
#include "engine/gui/descriptors.hpp"
#include "engine/gui/place.hpp"
#include "engine/gui/theme.hpp"
#include "engine/gui/widget.hpp"

namespace zorbel::engine {
class Engine;
class DisplayObject;
}  // namespace zorbel::engine

namespace zorbel::engine::gui {

// The widget toolkit: one for the run. Widgets live in the stage's GUI layer, above
// every scene, under names unique at any moment, until they are destroyed.
// Operations on a name that does not exist print one line and return false.
class Gui {
 public:
  static constexpr double kFadeMs = 300;
  static constexpr double kCaptionBar = 40;  // caption bar height (times the scale)
  static constexpr double kStackGap = 6;     // between stacked controls (times the scale)
  static constexpr double kWindowMargin = 10;

  // Draws into engine.stage.guiLayer(); the Gui must end before the Engine does.
  explicit Gui(Engine& engine);
  // Destroys every widget still alive.
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  // Keeps the theme under its name and loads its five cues in order; a missing cue
  // or sheet gives one line naming the file. False when the name is taken or empty.
  bool loadTheme(const Theme& theme);
  // A loaded theme, or nullptr.
  const Theme* theme(const std::string& name) const;
  // Loaded theme names, in load order.
  std::vector<std::string> themeNames() const;

  // Creates a widget. A name in use, an unknown theme or an unknown parent window
  // prints one line saying why, and nothing is made.
  bool create(const WindowDesc& desc);
  bool create(const LabelDesc& desc);
  bool create(const ButtonDesc& desc);
  bool create(const SwitchDesc& desc);
  bool create(const SliderDesc& desc);
  bool create(const DragButtonDesc& desc);

  // The live widget of that name, or nullptr.
  Widget* find(const std::string& name) const;
  bool exists(const std::string& name) const { return find(name) != nullptr; }
  // Live widget names, in creation order.
  std::vector<std::string> names() const;
  std::size_t count() const { return order_.size(); }

  // The text of a window's caption bar or of a control.
  bool setCaption(const std::string& name, const std::string& caption);
  // Icon n (1 to 64) of the widget's theme; 0 shows none.
  bool setIcon(const std::string& name, int icon);
  // A disabled widget is drawn at the theme's disabled opacity and, with its controls,
  // ignores touches and plays no cue.
  bool setEnabled(const std::string& name, bool enabled);
  // Slider and drag button: held within their range and step; switch: nonzero is on.
  // No change handler runs.
  bool setValue(const std::string& name, double value);
  // A flag of the game's own, kept on the widget (the bonus buttons' `correct`).
  bool setProperty(const std::string& name, const std::string& key, bool value);
  // The flag, or nothing when the widget does not exist; false when never set.
  std::optional<bool> property(const std::string& name, const std::string& key) const;
  // Moves the widget to a new place in its parent (resolved as at creation).
  bool setPlace(const std::string& name, const Place& place);

  // Shows at once, or with a 300 ms fade of the opacity. A request cancels a running
  // fade and takes effect; a request for the state already held does nothing.
  bool show(const std::string& name, bool fade = false);
  // Hides at once or with a fade; a hidden widget is not drawn and takes no touches.
  bool hide(const std::string& name, bool fade = false);
  // Places a window's "auto" controls: one under the other from the caption bar down
  // (Stack), or left to right (Row); then fits an "auto" height to the content.
  bool layout(const std::string& name);
  // Destroys a window's controls, then the widget, and frees every name at once.
  // Safe from inside the widget's own handlers: the objects go at the next safe point.
  bool destroy(const std::string& name);
  // Puts a widget in the GUI layer (or a control in its window) on top.
  bool toFront(const std::string& name);

  // Every caption drawn `scale` times its theme's size (1 as made; held to 1 .. 2), still shrunk to
  // fit its control; the windows are laid out and drawn again at once.
  void setTextScale(double scale);
  double textScale() const { return textScale_; }

  // The centre of a widget in content coordinates, for taps by name; "NAME.close" gives
  // the centre of window NAME's close button.
  std::optional<Point> centre(const std::string& name) const;
  // The controls shown now, for the keyboard's focus (the ring leaves out those covered);
  // a control fading in counts, one fading out does not.
  void focusTargets(std::vector<FocusTarget>& out) const;
  // The windows shown now that hold the focus.
  void focusFronts(std::vector<FocusFront>& out) const;
  // The close button of the front-most window that holds the focus, if it has one and a tap
  // reaches it.
  std::optional<Point> frontCloseCentre() const;
  // Whether a tap at the widget's centre reaches it now.
  bool reachable(const std::string& name) const;
  // Every live widget by name: kind, parent, visible (state asked for), fading, alpha,
  // x, y (top-left, content units), w, h, enabled, caption, icon, value.
  nlohmann::json snapshot() const;

  Engine& engine() { return engine_; }
  const Engine& engine() const { return engine_; }

 private:
  friend class Widget;
  // Checks a descriptor's name, theme and parent; one line and nothing when refused.
  template <class Desc>
  bool admit(const Desc& d, const Theme*& theme, Widget*& parent) const;
  template <class W, class Desc>
  bool make(const Desc& d);
  void adopt(std::unique_ptr<Widget> w, Widget* parent);
  void place(Widget& w);
  void layoutStack(Widget& window);
  void layoutRow(Widget& window);
  void destroyTree(Widget& w);
  void flush();
  bool known(const std::string& name, const char* op) const;
  void enter() { ++depth_; }
  void leave();

  // Entered while a widget's own code runs, so a destroy from its handler waits.
  class Busy {
   public:
    explicit Busy(Gui& g) : g_(g) { g_.enter(); }
    ~Busy() { g_.leave(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Gui& g_;
  };

  Engine& engine_;
  std::vector<Theme> themes_;
  std::map<std::string, std::unique_ptr<Widget>> live_;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<Widget>> doomedWidgets_;
  std::vector<std::unique_ptr<DisplayObject>> doomedNodes_;
  int depth_ = 0;
  double textScale_ = 1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorbel::engine::gui
