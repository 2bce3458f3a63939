// Tweens of position, alpha, scale and rotation, computed from time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/clock.hpp"
#include "engine/display/display_object.hpp"
#include "engine/scope.hpp"

namespace zorbel::engine {

// The properties a transition moves; unset ones stay as they are.
struct Tween {
  std::optional<double> x{}, y{}, alpha{}, xScale{}, yScale{}, rotation{};
};

struct TransitionHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// Linear tweens of display objects. A value is a pure function of the clock, so it
// is exact whenever it is sampled; the completion is an event on the clock.
class Transitions {
 public:
  explicit Transitions(Clock& clock) : clock_(clock) {}
  Transitions(const Transitions&) = delete;
  Transitions& operator=(const Transitions&) = delete;
  ~Transitions();

  // Moves obj's properties to `to` over ms; onComplete runs after the last value is set.
  // The transition ends without its callback if obj is destroyed first.
  TransitionHandle to(DisplayObject& obj, Tween to, double ms, std::function<void()> onComplete = {},
                      Scope* owner = nullptr);
  // Stops where it is, without the callback; a finished handle is ignored.
  void cancel(TransitionHandle h);
  // Stops every transition of obj.
  void cancelAll(const DisplayObject& obj);
  bool alive(TransitionHandle h) const { return running_.count(h.id) != 0; }
  std::size_t liveCount() const { return running_.size(); }

  // Sets every running transition's properties for the current time.
  void sample();

 private:
  struct Running {
    DisplayObject* obj;
    std::weak_ptr<void> life;
    Tween from, to;
    TimeUs start, duration;
    std::function<void()> done;
    EventId event;
  };
  void apply(Running& r, double f);
  void complete(std::uint64_t id);

  Clock& clock_;
  std::uint64_t nextId_ = 0;
  std::unordered_map<std::uint64_t, Running> running_;
  std::shared_ptr<Transitions*> self_ = std::make_shared<Transitions*>(this);
};

}  // namespace zorbel::engine
