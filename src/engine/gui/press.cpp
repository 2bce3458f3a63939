// The press state machine every control shares: press, inside, release, cancel, other fingers.
#include "engine/gui/press.hpp"

namespace zorbel::engine::gui {

PressEvent PressBehaviour::feed(const TouchEvent& ev, bool inside, bool canPress) {
  if (rule_.releaseOnly)
    return ev.phase == TouchPhase::Ended && inside && canPress ? PressEvent::ReleasedInside : PressEvent::None;
  if (ev.phase == TouchPhase::Began) {
    // The holding finger beginning again lost its end somewhere: this is a fresh press.
    if (held() && *finger_ != ev.id && !rule_.anyFinger) return PressEvent::None;
    finger_.reset();
    if (!canPress) return PressEvent::None;
    finger_ = ev.id;
    inside_ = inside;
    return PressEvent::Pressed;
  }
  if (!held() || (*finger_ != ev.id && !rule_.anyFinger)) return PressEvent::None;
  inside_ = inside;
  switch (ev.phase) {
    case TouchPhase::Moved: return PressEvent::Held;
    case TouchPhase::Ended:
      finger_.reset();
      return inside ? PressEvent::ReleasedInside : PressEvent::ReleasedOutside;
    case TouchPhase::Cancelled:
      finger_.reset();
      return PressEvent::Cancelled;
    case TouchPhase::Began: break;
  }
  return PressEvent::None;
}

}  // namespace zorbel::engine::gui
