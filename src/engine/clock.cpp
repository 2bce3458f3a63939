// The virtual clock: due events in order of time, transition completions before timers.
#include "engine/clock.hpp"

#include <algorithm>
#include <utility>

namespace zorbel::engine {

// Runs callbacks in virtual time from a heap of small entries that refer to reusable slots holding
// the functions. An entry counts only while its generation matches its slot's, so cancel leaves it
// in the heap and dropDead removes it once it reaches the top. advanceTo takes the due entries in
// order and moves now to each one's time before running it.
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
  heapPush(Entry{due, (static_cast<std::uint64_t>(lane) << 63) | ++seq_, slot, s.generation});
  return EventId{slot, s.generation};
}

void Clock::heapPush(Entry e) {
  std::size_t i = queue_.size();
  queue_.push_back(e);
  while (i > 0) {
    // The children of entry i are 4i+1 to 4i+4, so entries 1 to 4 have parent 0 and entry 5 has
    // parent 1.
    const std::size_t parent = (i - 1) / 4;
    if (!queue_[i].before(queue_[parent])) break;
    std::swap(queue_[i], queue_[parent]);
    i = parent;
  }
}

void Clock::heapPop() {
  const std::size_t n = queue_.size() - 1;
  if (n == 0) {
    queue_.pop_back();
    return;
  }
  // The last entry fills the gap at the root: smaller children move up until none sorts before it.
  const Entry moving = queue_.back();
  queue_.pop_back();
  std::size_t i = 0;
  for (;;) {
    const std::size_t first = 4 * i + 1;
    if (first >= n) break;
    std::size_t best = first;
    const std::size_t last = std::min(first + 4, n);
    for (std::size_t c = first + 1; c < last; ++c)
      if (queue_[c].before(queue_[best])) best = c;
    if (!queue_[best].before(moving)) break;
    queue_[i] = queue_[best];
    i = best;
  }
  queue_[i] = moving;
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
  // Slot generations start at 1, so a default id with generation 0 is never pending.
  return id.generation != 0 && id.slot < slots_.size() && slots_[id.slot].live &&
         slots_[id.slot].generation == id.generation;
}

void Clock::dropDead() {
  while (!queue_.empty()) {
    const Entry& top = queue_.front();
    Slot& s = slots_[top.slot];
    if (s.live && s.generation == top.generation) return;
    // A cancelled entry: its slot can be reused now that nothing refers to it.
    if (!s.live && s.generation != top.generation) freeSlots_.push_back(top.slot);
    heapPop();
  }
}

TimeUs Clock::nextDue() {
  dropDead();
  return queue_.empty() ? -1 : queue_.front().due;
}

void Clock::advanceTo(TimeUs target) {
  for (;;) {
    dropDead();
    if (queue_.empty() || queue_.front().due > target) break;
    Entry e = queue_.front();
    heapPop();
    Slot& s = slots_[e.slot];
    // The slot is emptied and freed before the call, because the callback may schedule events that
    // reuse it or make slots_ reallocate, leaving s dangling.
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
  // A target in the past leaves the time unchanged.
  if (target > now_) now_ = target;
}

}  // namespace zorbel::engine
