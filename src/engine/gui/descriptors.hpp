// The descriptors the game creates widgets from, one per kind.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/display/color.hpp"
#include "engine/gui/place.hpp"

namespace zorbel::engine::gui {

class Widget;

// Called with the widget concerned; value(), name() and property() tell the rest.
using Handler = std::function<void(Widget&)>;

enum class TextAlign { Left, Centre, Right };
enum class DragAxes { None, X, Y, Both };
enum class FrameStyle {
  None,
  LabelBox,      // a dark rounded box with a thin light outline, 1 unit inside the edges
  ButtonShadow,  // a faint dark rounded shadow, 8 units right and down
};
// How a window lays out its controls whose place is "auto".
enum class WindowLayout {
  Stack,  // one under the other from 40 units below the top, in creation order
  Row,    // left to right along the middle, in creation order (a bottom bar)
};

// Every descriptor starts with the same fields, in the same order, so designated
// initialisers read alike: name, theme, scale, parent, place, caption, icon, align,
// textSize, textColor, opacity, enabled, visible, pressCue, releaseCue, onPress, onRelease.

struct WindowDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};  // always empty: windows lie in the GUI layer
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};  // caption size; the theme's when unset
  std::optional<Color> textColor{};
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;    // played by its close button
  int releaseCue = 0;
  Handler onPress{};     // a touch began on the frame or background
  Handler onRelease{};   // that touch ended (a tap or the end of a drag)
  // Window only.
  Handler onClose{};     // the close button was released; the window stays until told
  bool closeButton = false;
  // A dialog rather than a panel: while it is the front-most, the keyboard's ring stays among
  // its controls (and what stands in front of it), and it takes the ring when it opens.
  bool holdsFocus = false;
  DragAxes drag = DragAxes::None;
  double glide = 0.7;  // speed kept each frame after release
  bool shadow = true;
  WindowLayout layout = WindowLayout::Stack;
};

struct LabelDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};
  std::optional<Color> textColor{};  // the theme's control text colour when unset
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;
  int releaseCue = 0;
  Handler onPress{};
  Handler onRelease{};
  // Label only.
  FrameStyle frame = FrameStyle::None;
};

// A button, or with `square` a square button (side 40 times the scale, icon only).
struct ButtonDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};
  std::optional<Color> textColor{};  // the theme's button text colour when unset
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;
  int releaseCue = 0;
  Handler onPress{};    // the touch began on it
  Handler onRelease{};  // that touch ended, inside or outside, or was cancelled
  // Button only.
  bool square = false;
  FrameStyle frame = FrameStyle::None;
};

struct SwitchDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};
  std::optional<Color> textColor{};
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;
  int releaseCue = 0;
  Handler onPress{};
  Handler onRelease{};
  // Switch only.
  bool on = false;
  Handler onChange{};  // the state changed (value() is 1 for on), when a touch that began on it ends
};

// A horizontal slider; its value bubble shows while it is held.
struct SliderDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};
  std::optional<Color> textColor{};
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;
  int releaseCue = 0;
  Handler onPress{};
  Handler onRelease{};  // the touch ended; value() is the final value
  // Slider only.
  double min = 0;
  double max = 100;
  double step = 1;
  double value = 0;
  double tickEvery = 0;              // a tick mark every N of value; 0 for none
  std::string bubbleFormat = "{}";   // "{}" stands for the value
  Handler onChange{};                  // the value changed while dragged
};

// A button dragged sideways to step a value, held at its ends; a bubble shows the
// value while it is held.
struct DragButtonDesc {
  std::string name{};
  std::string theme{};
  double scale = 1;
  std::string parent{};
  Place place{};
  std::string caption{};
  int icon = 0;
  TextAlign align = TextAlign::Centre;
  std::optional<double> textSize{};
  std::optional<Color> textColor{};
  double opacity = 1;
  bool enabled = true;
  bool visible = true;
  int pressCue = 0;
  int releaseCue = 0;
  Handler onPress{};
  Handler onRelease{};
  // Drag button only.
  double min = 5;
  double max = 15;
  double step = 1;
  double value = 5;
  std::string bubbleFormat = "{}";
  Handler onChange{};
};

}  // namespace zorbel::engine::gui
