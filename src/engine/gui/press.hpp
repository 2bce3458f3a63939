// The one press rule of every touchable element: touch phases in, press events out, apart from drawing.
#pragma once
#include <optional>

#include "engine/display/display_object.hpp"

namespace zorbel::engine::gui {

// What one touch did to a press.
enum class PressEvent {
  None,             // not this press's touch, or nothing to do
  Pressed,          // a finger came down and now holds the control
  Held,             // the holding finger moved
  ReleasedInside,   // the holding finger lifted over the control
  ReleasedOutside,  // ... or away from it
  Cancelled,        // the system took the touch away
};

// How an element takes touches; the default is every control's.
struct PressRule {
  // Acts on a finger lifted over it, whether or not it came down there, and holds nothing:
  // board spaces and adverts, where a finger that slides on and lifts counts.
  bool releaseOnly = false;
  // The latest finger to come down holds it, and any finger moves or lifts it: alerts and the
  // window's close button and drag, which follow the last touch rather than the first.
  bool anyFinger = false;
};

// The one press rule of every touchable element. By default the finger that pressed owns the
// press until it lifts or is cancelled; other fingers go unheard meanwhile, so a second finger
// neither presses again nor releases. A PressRule changes that where an element always did.
class PressBehaviour {
 public:
  PressBehaviour() = default;
  explicit PressBehaviour(PressRule rule) : rule_(rule) {}

  // Feeds one phase of touch ev.id. `inside`: the touch lies on the control now;
  // `canPress`: the control takes a new press (shown and enabled).
  PressEvent feed(const TouchEvent& ev, bool inside, bool canPress);

  bool held() const { return finger_.has_value(); }
  // Held, with the holding finger over the control.
  bool heldInside() const { return held() && inside_; }

 private:
  PressRule rule_;
  std::optional<int> finger_;
  bool inside_ = false;
};

}  // namespace zorbel::engine::gui
