// The virtual clock: due events in order of time, transition completions before timers.
#include "engine/clock.hpp"

#include <algorithm>
#include <bit>
#include <utility>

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
  bucketFor(keyOf(due, lane)).refs.push_back(Ref{slot, s.generation});
  return EventId{slot, s.generation};
}

Clock::Bucket& Clock::bucketFor(std::uint64_t key) {
  if (key == lastKey_) return buckets_[lastBucket_];
  std::uint32_t index;
  if (const std::uint32_t* found = mapFind(key)) {
    index = *found;
  } else {
    if (!freeBuckets_.empty()) {
      index = freeBuckets_.back();
      freeBuckets_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(buckets_.size());
      buckets_.emplace_back();
    }
    buckets_[index].key = key;
    mapInsert(key, index);
    heapPush(HeapItem{key, index});
  }
  lastKey_ = key;
  lastBucket_ = index;
  return buckets_[index];
}

// The earliest list has run or been dropped to its end.
void Clock::retireTop() {
  const std::uint32_t index = heap_.front().bucket;
  Bucket& b = buckets_[index];
  mapErase(b.key);
  if (lastKey_ == b.key) lastKey_ = kNoKey;
  b.head = 0;
  b.refs.clear();
  // A rare burst's list gives its memory back rather than holding it for ever.
  if (b.refs.capacity() > 4096) std::vector<Ref>().swap(b.refs);
  freeBuckets_.push_back(index);
  heapPop();
}

void Clock::heapPush(HeapItem e) {
  std::size_t i = heap_.size();
  heap_.push_back(e);
  while (i > 0) {
    const std::size_t parent = (i - 1) / 4;
    if (heap_[parent].key <= e.key) break;
    heap_[i] = heap_[parent];
    i = parent;
  }
  heap_[i] = e;
}

void Clock::heapPop() {
  const std::size_t n = heap_.size() - 1;
  if (n == 0) {
    heap_.pop_back();
    return;
  }
  const HeapItem moving = heap_.back();
  heap_.pop_back();
  std::size_t i = 0;
  for (;;) {
    const std::size_t first = 4 * i + 1;
    if (first >= n) break;
    std::size_t best = first;
    const std::size_t last = std::min(first + 4, n);
    for (std::size_t c = first + 1; c < last; ++c)
      if (heap_[c].key < heap_[best].key) best = c;
    if (moving.key <= heap_[best].key) break;
    heap_[i] = heap_[best];
    i = best;
  }
  heap_[i] = moving;
}

std::uint32_t* Clock::mapFind(std::uint64_t key) {
  if (mapKeys_.empty()) return nullptr;
  const std::size_t mask = mapKeys_.size() - 1;
  for (std::size_t i = mapHome(key);; i = (i + 1) & mask) {
    if (mapKeys_[i] == key) return &mapValues_[i];
    if (mapKeys_[i] == kNoKey) return nullptr;
  }
}

void Clock::mapInsert(std::uint64_t key, std::uint32_t bucket) {
  // At most half full, so probes stay short and one empty place always ends a search.
  if ((mapUsed_ + 1) * 2 > mapKeys_.size()) {
    std::vector<std::uint64_t> keys = std::move(mapKeys_);
    std::vector<std::uint32_t> values = std::move(mapValues_);
    const std::size_t size = keys.empty() ? 16 : keys.size() * 2;
    mapKeys_.assign(size, kNoKey);
    mapValues_.assign(size, 0);
    mapShift_ = 64 - std::countr_zero(size);
    mapUsed_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != kNoKey) mapInsert(keys[i], values[i]);
  }
  const std::size_t mask = mapKeys_.size() - 1;
  std::size_t i = mapHome(key);
  while (mapKeys_[i] != kNoKey) i = (i + 1) & mask;
  mapKeys_[i] = key;
  mapValues_[i] = bucket;
  ++mapUsed_;
}

// Linear probing's deletion without markers: later keys of the run move back into the hole.
void Clock::mapErase(std::uint64_t key) {
  const std::size_t mask = mapKeys_.size() - 1;
  std::size_t hole = mapHome(key);
  while (mapKeys_[hole] != key) hole = (hole + 1) & mask;
  for (std::size_t j = (hole + 1) & mask; mapKeys_[j] != kNoKey; j = (j + 1) & mask) {
    // The key at j may fill the hole only if its home is not cyclically inside (hole, j].
    const std::size_t home = mapHome(mapKeys_[j]);
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      mapKeys_[hole] = mapKeys_[j];
      mapValues_[hole] = mapValues_[j];
      hole = j;
    }
  }
  mapKeys_[hole] = kNoKey;
  --mapUsed_;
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
  while (!heap_.empty()) {
    Bucket& b = buckets_[heap_.front().bucket];
    for (; b.head < b.refs.size(); ++b.head) {
      const Ref top = b.refs[b.head];
      Slot& s = slots_[top.slot];
      if (s.live && s.generation == top.generation) return;
      // A cancelled entry: its slot can be reused now that nothing refers to it.
      if (!s.live && s.generation != top.generation) freeSlots_.push_back(top.slot);
    }
    retireTop();
  }
}

TimeUs Clock::nextDue() {
  dropDead();
  return heap_.empty() ? -1 : dueOf(heap_.front().key);
}

void Clock::advanceTo(TimeUs target) {
  for (;;) {
    dropDead();
    if (heap_.empty() || dueOf(heap_.front().key) > target) break;
    Bucket& b = buckets_[heap_.front().bucket];
    const TimeUs due = dueOf(b.key);
    const Ref e = b.refs[b.head++];
    Slot& s = slots_[e.slot];
    std::function<void()> fn = std::move(s.fn);
    s.fn = nullptr;
    s.live = false;
    ++s.generation;
    freeSlots_.push_back(e.slot);
    --live_;
    if (due > now_) now_ = due;
    fn();
    if (afterEvent_) afterEvent_();
  }
  if (target > now_) now_ = target;
}

}  // namespace zorbel::engine
