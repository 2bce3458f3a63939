#include "engine/clock.hpp"

#include <cassert>

namespace zorbel::engine {

EventId Clock::schedule(TimeUs due, Lane lane, std::function<void()> fn) {
  if (due < now_) due = now_;
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.fn = std::move(fn);
  s.live = true;
  ++live_;
  queue_.push(Entry{due, lane, ++seq_, slot, s.generation});
  return EventId{slot, s.generation};
}

void Clock::cancel(EventId id) {
  if (!pending(id)) return;
  Slot& s = slots_[id.slot];
  s.live = false;
  s.fn = nullptr;
  --live_;
  // The slot is freed when its queue entry surfaces, so a stale entry can never match a reused slot.
  ++s.generation;
}

bool Clock::pending(EventId id) const {
  return id.generation != 0 && id.slot < slots_.size() && slots_[id.slot].live &&
         slots_[id.slot].generation == id.generation;
}

void Clock::dropDead() {
  while (!queue_.empty()) {
    const Entry& top = queue_.top();
    Slot& s = slots_[top.slot];
    if (s.live && s.generation == top.generation) return;
    // A cancelled entry: its slot can be reused now that nothing refers to it.
    if (!s.live && s.generation != top.generation) freeSlots_.push_back(top.slot);
    queue_.pop();
  }
}

TimeUs Clock::nextDue() {
  dropDead();
  return queue_.empty() ? -1 : queue_.top().due;
}

void Clock::advanceTo(TimeUs target) {
  for (;;) {
    dropDead();
    if (queue_.empty() || queue_.top().due > target) break;
    Entry e = queue_.top();
    queue_.pop();
    Slot& s = slots_[e.slot];
    std::function<void()> fn = std::move(s.fn);
    s.fn = nullptr;
    s.live = false;
    ++s.generation;
    freeSlots_.push_back(e.slot);
    --live_;
    if (e.due > now_) now_ = e.due;
    fn();
    if (afterEvent_) afterEvent_();
  }
  if (target > now_) now_ = target;
}

}  // namespace zorbel::engine
