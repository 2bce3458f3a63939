#include "engine/timers.hpp"

namespace zorbel::engine {

Timers::~Timers() {
  for (auto& [id, t] : timers_) clock_.cancel(t.event);
}

TimerHandle Timers::after(double delayMs, std::function<void()> fn, Scope* owner) {
  return start(msToUs(delayMs), 1, std::move(fn), owner);
}

TimerHandle Timers::every(double periodMs, std::function<void()> fn, int iterations, Scope* owner) {
  return start(msToUs(periodMs), iterations < 0 ? 0 : iterations, std::move(fn), owner);
}

TimerHandle Timers::start(TimeUs period, int iterations, std::function<void()> fn, Scope* owner) {
  if (period < 0) period = 0;
  const std::uint64_t id = ++nextId_;
  Timer& t = timers_[id];
  t.period = period;
  t.iterationsLeft = iterations;
  t.fn = std::move(fn);
  arm(id, clock_.now() + period);
  if (owner) {
    std::weak_ptr<Timers*> weak = self_;
    owner->onEnd([weak, id] {
      if (auto self = weak.lock()) (*self)->cancel(TimerHandle{id});
    });
  }
  return TimerHandle{id};
}

void Timers::arm(std::uint64_t id, TimeUs due) {
  Timer& t = timers_.at(id);
  t.due = due;
  t.event = clock_.schedule(due, Lane::Timer, [this, id] { fire(id); });
}

void Timers::fire(std::uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.event = {};
  const bool last = t.iterationsLeft == 1;
  if (t.iterationsLeft > 1) --t.iterationsLeft;
  t.firing = true;
  // A copy, so the callback may cancel its own timer safely.
  std::function<void()> fn = t.fn;
  fn();
  it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& after = it->second;
  after.firing = false;
  if (last) {
    timers_.erase(it);
    return;
  }
  if (after.paused) {
    after.remaining = 0;
    return;
  }
  if (!after.event) arm(id, clock_.now() + after.period);
}

void Timers::pause(TimerHandle h) {
  auto it = timers_.find(h.id);
  if (it == timers_.end() || it->second.paused) return;
  Timer& t = it->second;
  t.paused = true;
  if (t.firing) {
    t.remaining = 0;
    return;
  }
  t.remaining = t.due - clock_.now();
  if (t.remaining < 0) t.remaining = 0;
  clock_.cancel(t.event);
  t.event = {};
}

void Timers::resume(TimerHandle h) {
  auto it = timers_.find(h.id);
  if (it == timers_.end() || !it->second.paused) return;
  Timer& t = it->second;
  t.paused = false;
  if (t.firing) return;  // re-armed by fire() when the callback returns
  arm(h.id, clock_.now() + t.remaining);
}

void Timers::cancel(TimerHandle h) {
  auto it = timers_.find(h.id);
  if (it == timers_.end()) return;
  clock_.cancel(it->second.event);
  timers_.erase(it);
}

bool Timers::paused(TimerHandle h) const {
  auto it = timers_.find(h.id);
  return it != timers_.end() && it->second.paused;
}

}  // namespace zorbel::engine
