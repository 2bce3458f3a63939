// Transitions: tweens sampled from time, completions and cancels.
#include "engine/transitions.hpp"

#include <algorithm>
#include <vector>

namespace zorbel::engine {

// Moves display object properties from their current values to target values over time. to()
// records the start values and schedules a completion event, sample() sets the values in between,
// and complete() sets the exact targets and runs the callback. Each running entry holds a plain
// object pointer with a life token, which must be checked before the pointer is used. Pending
// events capture this object, so they are cancelled here.
Transitions::~Transitions() {
  for (auto& [id, r] : running_) clock_.cancel(r.event);
}

TransitionHandle Transitions::to(DisplayObject& obj, Tween target, double ms, std::function<void()> onComplete,
                                 Scope* owner) {
  const std::uint64_t id = ++nextId_;
  Running r;
  r.obj = &obj;
  r.life = obj.lifeToken();
  r.to = target;
  // Only properties named in the target get a start value; apply() relies on this when it
  // dereferences both sides.
  if (target.x) r.from.x = obj.x();
  if (target.y) r.from.y = obj.y();
  if (target.alpha) r.from.alpha = obj.alpha();
  if (target.xScale) r.from.xScale = obj.xScale();
  if (target.yScale) r.from.yScale = obj.yScale();
  if (target.rotation) r.from.rotation = obj.rotation();
  r.start = clock_.now();
  r.duration = std::max<TimeUs>(0, msToUs(ms));
  r.done = std::move(onComplete);
  r.event = clock_.schedule(r.start + r.duration, Lane::Transition, [this, id] { complete(id); });
  running_.emplace(id, std::move(r));
  if (owner) {
    std::weak_ptr<Transitions*> weak = self_;
    owner->onEnd([weak, id] {
      if (auto self = weak.lock()) (*self)->cancel(TransitionHandle{id});
    });
  }
  return TransitionHandle{id};
}

void Transitions::apply(Running& r, double f) {
  // From 10 to 30 at f 0.25 gives 15. At f 1 the target itself is used, as this sum could miss it
  // by rounding.
  auto mix = [f](double a, double b) { return a + (b - a) * f; };
  DisplayObject& o = *r.obj;
  if (r.to.x) o.setX(f >= 1 ? *r.to.x : mix(*r.from.x, *r.to.x));
  if (r.to.y) o.setY(f >= 1 ? *r.to.y : mix(*r.from.y, *r.to.y));
  if (r.to.alpha) o.setAlpha(f >= 1 ? *r.to.alpha : mix(*r.from.alpha, *r.to.alpha));
  if (r.to.xScale) o.setXScale(f >= 1 ? *r.to.xScale : mix(*r.from.xScale, *r.to.xScale));
  if (r.to.yScale) o.setYScale(f >= 1 ? *r.to.yScale : mix(*r.from.yScale, *r.to.yScale));
  if (r.to.rotation) o.setRotation(f >= 1 ? *r.to.rotation : mix(*r.from.rotation, *r.to.rotation));
}

void Transitions::sample() {
  std::vector<std::uint64_t> dead;
  for (auto& [id, r] : running_) {
    if (r.life.expired()) {
      dead.push_back(id);
      continue;
    }
    // 200000 into a duration of 500000 gives 0.4; a zero duration skips the division and counts as
    // ended.
    const double f = r.duration == 0 ? 1.0
                                     : std::clamp(static_cast<double>(clock_.now() - r.start) /
                                                      static_cast<double>(r.duration), 0.0, 1.0);
    // The final values are set by the completion, in event order.
    if (f < 1.0) apply(r, f);
  }
  // Cancelled after the loop, since erasing an entry inside it would invalidate the iterator.
  for (auto id : dead) cancel(TransitionHandle{id});
}

void Transitions::complete(std::uint64_t id) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  // Taken out of the map before the callback runs, so that callback may start or cancel
  // transitions freely.
  Running r = std::move(it->second);
  running_.erase(it);
  // When the object is gone, the completion callback is dropped as well.
  if (r.life.expired()) return;
  apply(r, 1.0);
  if (r.done) r.done();
}

// Leaves the object at its last sampled values and does not run the completion callback.
void Transitions::cancel(TransitionHandle h) {
  auto it = running_.find(h.id);
  if (it == running_.end()) return;
  clock_.cancel(it->second.event);
  running_.erase(it);
}

void Transitions::cancelAll(const DisplayObject& obj) {
  std::vector<std::uint64_t> ids;
  for (auto& [id, r] : running_)
    if (r.obj == &obj && !r.life.expired()) ids.push_back(id);
  for (auto id : ids) cancel(TransitionHandle{id});
}

}  // namespace zorbel::engine
