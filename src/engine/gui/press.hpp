// The press of one control as a state machine of touch phases, apart from its drawing.
#pragma once
// The press of one control as a state machine of touch phases, apart from its drawing.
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

// The finger that pressed owns the press until it lifts or is cancelled; other fingers
// go unheard meanwhile, so a second finger neither presses again nor releases.
class PressBehaviour {
 public:
  // Feeds one phase of touch ev.id. `inside`: the touch lies on the control now;
  // `canPress`: the control takes a new press (shown and enabled).
  PressEvent feed(const TouchEvent& ev, bool inside, bool canPress);

  bool held() const { return finger_.has_value(); }
  // Held, with the holding finger over the control.
  bool heldInside() const { return held() && inside_; }

 private:
  std::optional<int> finger_;
  bool inside_ = false;
};

}  // namespace zorbel::engine::gui
