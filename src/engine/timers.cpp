// One-shot and repeating timers with pause, resume and cancel on the virtual clock.
#include "engine/timers.hpp"

#include <algorithm>

namespace zorbel::engine {

Timers::~Timers() {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].live) clock_.cancel(slots_[i].event);
}

// The low 32 bits are the slot and the high 32 the generation: id 0x200000003 is slot 3,
// generation 2, and finds nothing once that slot is released and moves to generation 3.
// Generations start at 1, so a default handle with id 0 matches no new slot.
Timers::Timer* Timers::find(std::uint64_t id) {
  const auto slot = static_cast<std::uint32_t>(id & 0xffffffffu);
  const auto gen = static_cast<std::uint32_t>(id >> 32);
  if (slot >= slots_.size()) return nullptr;
  Timer& t = slots_[slot];
  return t.live && t.generation == gen ? &t : nullptr;
}

const Timers::Timer* Timers::find(std::uint64_t id) const { return const_cast<Timers*>(this)->find(id); }

// Does not check the id: callers must have found the timer live, or the slot would enter the free
// list twice.
void Timers::release(std::uint64_t id) {
  const auto slot = static_cast<std::uint32_t>(id & 0xffffffffu);
  Timer& t = slots_[slot];
  t.live = false;
  t.fn = nullptr;
  ++t.generation;
  free_.push_back(slot);
  --live_;
}

TimerHandle Timers::after(double delayMs, std::function<void()> fn, Scope* owner) {
  return start(msToUs(delayMs), 1, std::move(fn), owner);
}

TimerHandle Timers::every(double periodMs, std::function<void()> fn, int iterations, Scope* owner) {
  // A repeating timer needs some period, or it would fire for ever at one instant.
  const TimeUs period = std::max<TimeUs>(msToUs(periodMs), kMinPeriodUs);
  return start(period, iterations < 0 ? 0 : iterations, std::move(fn), owner);
}

TimerHandle Timers::start(TimeUs period, int iterations, std::function<void()> fn, Scope* owner) {
  if (period < 0) period = 0;
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  // Field by field: the released slot's callback is already empty, and its generation stays.
  Timer& t = slots_[slot];
  const std::uint32_t gen = t.generation;
  t.period = period;
  t.iterationsLeft = iterations;
  t.fn = std::move(fn);
  t.event = {};
  t.due = 0;
  t.remaining = 0;
  t.paused = false;
  t.firing = false;
  t.live = true;
  ++live_;
  const std::uint64_t id = pack(slot, gen);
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
  Timer& t = *find(id);
  t.due = due;
  t.event = clock_.schedule(due, Lane::Timer, [this, id] { fire(id); });
}

void Timers::fire(std::uint64_t id) {
  Timer* t = find(id);
  if (t == nullptr) return;
  t->event = {};
  // With 3 iterations the count goes 3, 2, 1 and the third firing is the last. An endless timer
  // holds 0 and never matches.
  const bool last = t->iterationsLeft == 1;
  if (t->iterationsLeft > 1) --t->iterationsLeft;
  t->firing = true;
  if (last) {
    // A one-shot timer is finished before its callback runs, so its handle is already dead there.
    std::function<void()> fn = std::move(t->fn);
    release(id);
    fn();
    return;
  }
  // A copy, so the callback may cancel its own timer safely.
  std::function<void()> fn = t->fn;
  fn();
  Timer* after = find(id);
  if (after == nullptr) return;
  after->firing = false;
  // Paused by its own callback: nothing is scheduled until resume() arms it with zero time left.
  if (after->paused) {
    after->remaining = 0;
    return;
  }
  // The next period counts from the clock's time after the callback, not from the previous due
  // time.
  if (!after->event) arm(id, clock_.now() + after->period);
}

void Timers::pause(TimerHandle h) {
  Timer* t = find(h.id);
  if (t == nullptr || t->paused) return;
  t->paused = true;
  if (t->firing) {
    t->remaining = 0;
    return;
  }
  // Due at 5000 and paused at 3200 leaves 1800; resumed at 9000, it is due at 10800.
  t->remaining = t->due - clock_.now();
  if (t->remaining < 0) t->remaining = 0;
  clock_.cancel(t->event);
  t->event = {};
}

void Timers::resume(TimerHandle h) {
  Timer* t = find(h.id);
  if (t == nullptr || !t->paused) return;
  t->paused = false;
  if (t->firing) return;  // re-armed by fire() when the callback returns
  arm(h.id, clock_.now() + t->remaining);
}

void Timers::cancel(TimerHandle h) {
  Timer* t = find(h.id);
  if (t == nullptr) return;
  clock_.cancel(t->event);
  release(h.id);
}

bool Timers::paused(TimerHandle h) const {
  const Timer* t = find(h.id);
  return t != nullptr && t->paused;
}

}  // namespace zorbel::engine
