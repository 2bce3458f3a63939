// Virtual time in whole microseconds and the ordered queue of due events.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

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
  // 24 bytes: the lane sits in the top bit of the order, so two compares sort an entry.
  struct Entry {
    TimeUs due;
    std::uint64_t order;  // lane << 63 | scheduling sequence
    std::uint32_t slot;
    std::uint32_t generation;
    bool before(const Entry& o) const { return due != o.due ? due < o.due : order < o.order; }
  };
  // A 4-ary min-heap: half the depth of a binary one, and siblings share cache lines.
  void heapPush(Entry e);
  void heapPop();
  struct Slot {
    std::function<void()> fn;
    std::uint32_t generation = 1;
    bool live = false;
  };
  void dropDead();

  std::int64_t epochSeconds_;
  TimeUs now_ = 0;
  std::uint64_t seq_ = 0;
  std::size_t live_ = 0;
  std::vector<Entry> queue_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::function<void()> afterEvent_;
};

}  // namespace zorbel::engine
