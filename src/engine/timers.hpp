// One-shot and repeating timers on the virtual clock, by handle.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/clock.hpp"
#include "engine/scope.hpp"
#include "engine/stable_slots.hpp"

namespace zorbel::engine {

struct TimerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const TimerHandle&) const = default;
};

// One-shot and repeating timers on the virtual clock.
class Timers {
 public:
  explicit Timers(Clock& clock) : clock_(clock) {}
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;
  ~Timers();

  // Fires fn once, delayMs from now.
  TimerHandle after(double delayMs, std::function<void()> fn, Scope* owner = nullptr);
  static constexpr TimeUs kMinPeriodUs = 1000;

  // Fires fn every periodMs (at least 1 ms); iterations 0 repeats without end.
  TimerHandle every(double periodMs, std::function<void()> fn, int iterations = 0, Scope* owner = nullptr);

  // Stops the countdown, keeping what is left. A repeating timer paused from inside
  // its own firing keeps nothing: its next firing follows the resume at once.
  void pause(TimerHandle h);
  void resume(TimerHandle h);
  // Ends the timer; a finished or cancelled handle is ignored.
  void cancel(TimerHandle h);

  bool alive(TimerHandle h) const { return find(h.id) != nullptr; }
  bool paused(TimerHandle h) const;
  std::size_t liveCount() const { return live_; }

 private:
  struct Timer {
    TimeUs period;
    int iterationsLeft;  // 0: without end
    std::function<void()> fn;
    EventId event;
    TimeUs due = 0;
    TimeUs remaining = 0;
    bool paused = false;
    bool firing = false;
    bool live = false;
    std::uint32_t generation = 1;
  };
  // Handles pack a slot and its generation, so a stale handle never reaches a reused slot.
  static std::uint64_t pack(std::uint32_t slot, std::uint32_t gen) { return (std::uint64_t{gen} << 32) | slot; }
  Timer* find(std::uint64_t id);
  const Timer* find(std::uint64_t id) const;
  void release(std::uint64_t id);
  TimerHandle start(TimeUs period, int iterations, std::function<void()> fn, Scope* owner);
  void arm(std::uint64_t id, TimeUs due);
  void fire(std::uint64_t id);

  Clock& clock_;
  StableSlots<Timer> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
  std::shared_ptr<Timers*> self_ = std::make_shared<Timers*>(this);
};

}  // namespace zorbel::engine
