// Virtual time in whole microseconds and the ordered queue of due events.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/stable_slots.hpp"

namespace zorbel::engine {

// Virtual time in whole microseconds, so sums of event times are exact and
// "the same instant" means the same number.
using TimeUs = std::int64_t;

// Not-a-number reads as 0 and huge values are held at about 30 000 years, so the cast is defined.
constexpr TimeUs msToUs(double ms) {
  if (!(ms == ms)) return 0;
  constexpr double limit = 1e18 / 1000.0;
  if (ms > limit) ms = limit;
  if (ms < -limit) ms = -limit;
  return static_cast<TimeUs>(ms * 1000.0 + (ms >= 0 ? 0.5 : -0.5));
}
constexpr double usToMs(TimeUs us) { return static_cast<double>(us) / 1000.0; }

// Events at the same instant run transition completions first, then timer
// firings, then in scheduling order.
enum class Lane : std::uint8_t { Transition = 0, Timer = 1 };

struct EventId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
};

class Clock {
 public:
  // epochSeconds: the wall-clock second that virtual time 0 stands for.
  explicit Clock(std::int64_t epochSeconds = 0) : epochSeconds_(epochSeconds) {}

  TimeUs now() const { return now_; }
  double nowMs() const { return usToMs(now_); }
  // The current time in whole seconds, for seeding the random generator.
  std::int64_t wallSeconds() const { return epochSeconds_ + now_ / 1'000'000; }
  std::int64_t epochSeconds() const { return epochSeconds_; }

  // Runs fn at `due` (never earlier than now).
  EventId schedule(TimeUs due, Lane lane, std::function<void()> fn);
  // Drops a scheduled event; an id that already ran or was cancelled is ignored.
  void cancel(EventId id);
  bool pending(EventId id) const;

  // Runs every event due up to and including `target` in order, then sets now to target.
  // While an event runs, now() reads its due time.
  void advanceTo(TimeUs target);
  // The due time of the next live event, or -1 when none is scheduled.
  TimeUs nextDue();
  std::size_t liveEvents() const { return live_; }

  // Called after each event has run: the safe point for deferred structural changes.
  void setAfterEvent(std::function<void()> hook) { afterEvent_ = std::move(hook); }

 private:
  // Events due at one instant in one lane run in the order scheduled, so each such
  // (instant, lane) keeps one first-in first-out list and the heap orders the lists only:
  // a burst of events at a few instants costs a few heap steps, not one per event.
  struct Ref {
    std::uint32_t slot;
    std::uint32_t generation;
  };
  struct Bucket {
    std::uint64_t key = 0;  // due << 1 | lane
    std::uint32_t head = 0;  // the first entry not yet run or dropped
    std::vector<Ref> refs;
  };
  struct HeapItem {
    std::uint64_t key;
    std::uint32_t bucket;
  };
  static std::uint64_t keyOf(TimeUs due, Lane lane) {
    return (static_cast<std::uint64_t>(due) << 1) | static_cast<std::uint64_t>(lane);
  }
  static TimeUs dueOf(std::uint64_t key) { return static_cast<TimeUs>(key >> 1); }
  Bucket& bucketFor(std::uint64_t key);
  void retireTop();
  // A 4-ary min-heap: half the depth of a binary one, and siblings share cache lines.
  void heapPush(HeapItem e);
  void heapPop();
  // Open addressing from a list's key to its bucket, for the lists in the heap.
  std::uint32_t* mapFind(std::uint64_t key);
  void mapInsert(std::uint64_t key, std::uint32_t bucket);
  void mapErase(std::uint64_t key);
  std::size_t mapHome(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> mapShift_; }
  struct Slot {
    std::function<void()> fn;
    std::uint32_t generation = 1;
    bool live = false;
  };
  void dropDead();

  std::int64_t epochSeconds_;
  TimeUs now_ = 0;
  std::size_t live_ = 0;
  std::vector<HeapItem> heap_;
  std::vector<Bucket> buckets_;
  std::vector<std::uint32_t> freeBuckets_;
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
  std::vector<std::uint64_t> mapKeys_;
  std::vector<std::uint32_t> mapValues_;
  std::size_t mapUsed_ = 0;
  int mapShift_ = 64;
  // The list scheduled into last, found again without hashing when events come in runs.
  std::uint64_t lastKey_ = kNoKey;
  std::uint32_t lastBucket_ = 0;
  StableSlots<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::function<void()> afterEvent_;
};

}  // namespace zorbel::engine
