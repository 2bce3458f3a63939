// A scope that owns timers, transitions and frame listeners and ends them with itself.
#pragma once
#include <functional>
#include <vector>

namespace zorbel::engine {

// Owns timers, transitions and frame listeners: when the scope ends, what it
// owns is cancelled, so no callback can reach an owner that is gone.
class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { cancelAll(); }

  // Registers what to run when the scope ends.
  void onEnd(std::function<void()> canceller) {
    cancellers_.push_back(std::move(canceller));
  }
  // Cancels everything owned so far; the scope can be used again afterwards.
  void cancelAll() {
    auto list = std::move(cancellers_);
    cancellers_.clear();
    for (auto& c : list) c();
  }
  std::size_t size() const { return cancellers_.size(); }

 private:
  std::vector<std::function<void()>> cancellers_;
};

}  // namespace zorbel::engine
