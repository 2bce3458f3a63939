// Work done once a frame, with handles that remove it safely during a frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scope.hpp"

namespace zorbel::engine {

struct ListenerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// Work done once a frame, in the order it was added; removing during a frame is safe.
class FrameListeners {
 public:
  using Fn = std::function<void(double dtMs)>;

  ListenerHandle add(Fn fn, Scope* owner = nullptr);
  void remove(ListenerHandle h);
  // Runs every listener with the frame's time step.
  void run(double dtMs);
  std::size_t liveCount() const;

 private:
  struct Entry {
    std::uint64_t id;
    Fn fn;
    bool live;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 0;
  bool running_ = false;
  std::shared_ptr<FrameListeners*> self_ = std::make_shared<FrameListeners*>(this);
};

}  // namespace zorbel::engine
