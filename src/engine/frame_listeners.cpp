// Frame listeners run once a frame in the order they were added.
#include "engine/frame_listeners.hpp"

#include <algorithm>

namespace zorbel::engine {

ListenerHandle FrameListeners::add(Fn fn, Scope* owner) {
  // Counting starts at 1, so id 0 stays free for the empty handle.
  const std::uint64_t id = ++nextId_;
  entries_.push_back(Entry{id, std::move(fn), true});
  if (owner) {
    // The scope may outlive this object; the weak pointer then fails to lock and the removal is
    // skipped.
    std::weak_ptr<FrameListeners*> weak = self_;
    owner->onEnd([weak, id] {
      if (auto self = weak.lock()) (*self)->remove(ListenerHandle{id});
    });
  }
  return ListenerHandle{id};
}

void FrameListeners::remove(ListenerHandle h) {
  for (auto& e : entries_)
    if (e.id == h.id) e.live = false;
  // During a run entries are only marked, since erasing would shift the ones the loop has yet to
  // reach.
  if (!running_)
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.live; }),
                   entries_.end());
}

void FrameListeners::run(double dtMs) {
  running_ = true;
  // Listeners added during the frame start with the next one.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!entries_[i].live) continue;
    // Called through a copy, because a listener that adds another can make the vector reallocate
    // and move the stored function.
    Fn fn = entries_[i].fn;
    fn(dtMs);
  }
  running_ = false;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.live; }),
                 entries_.end());
}

std::size_t FrameListeners::liveCount() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live; }));
}

}  // namespace zorbel::engine
