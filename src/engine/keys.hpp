// Keys and controller buttons: what they do on a screen made for touches.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display/affine.hpp"
#include "engine/focus_ring.hpp"

namespace zorbel::engine {

// Arrows and Tab move the focus, Return and Space press the focused control with a tap at
// its centre, Escape taps where the game says; other chords run what was bound to them.
// With the ring hidden, the first key only shows it, except that Return presses at once
// the one control of a front that has only one.
class Keys {
 public:
  using Action = std::function<void()>;
  using Locate = std::function<std::optional<Point>()>;
  using Tap = std::function<void(Point)>;

  Keys(FocusRing& focus, Tap tap) : focus_(focus), tap_(std::move(tap)) {}

  // Runs `action` for the chord ("F11", "Ctrl+Q"); false when the chord cannot be read.
  bool bind(std::string_view chord, Action action);
  // Where Escape taps, asked at the moment it is pressed, for as long as `owner` lives;
  // nothing taps nowhere.
  void setEscape(std::weak_ptr<void> owner, Locate where) {
    escapeOwner_ = std::move(owner);
    escape_ = std::move(where);
  }
  // A key pressed; false when nothing used it.
  bool press(std::string_view chord, bool repeat = false);

  // One spelling of a chord: modifiers as Ctrl+Alt+Shift+, then the key, case ignored;
  // nothing when it names no key or an unknown modifier.
  static std::optional<std::string> normalise(std::string_view chord);
  // The key a controller button stands for ("dpad-up" is Up, "a" is Return, "b" is Escape).
  static std::optional<std::string> padKey(std::string_view button);

 private:
  FocusRing& focus_;
  Tap tap_;
  std::weak_ptr<void> escapeOwner_;
  Locate escape_;
  std::map<std::string, Action> bound_;
};

}  // namespace zorbel::engine
