// System notifications delivered to subscribers on the event thread.
#include "engine/system_events.hpp"

#include <algorithm>

namespace zorbel::engine {

SystemEvents::Subscription& SystemEvents::Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    reset();
    owner_ = std::move(o.owner_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void SystemEvents::Subscription::reset() {
  if (id_ == 0) return;
  if (auto owner = owner_.lock()) (*owner)->remove(id_);
  id_ = 0;
  owner_.reset();
}

SystemEvents::Subscription SystemEvents::listen(Listener fn) {
  const std::uint64_t id = ++nextId_;
  entries_.push_back(Entry{id, std::move(fn)});
  return Subscription(self_, id);
}

bool SystemEvents::post(const std::string& name) {
  // Listeners registered or removed by a listener take effect from the next notification.
  std::vector<std::uint64_t> ids;
  ids.reserve(entries_.size());
  for (const auto& e : entries_) ids.push_back(e.id);
  bool handled = false;
  for (std::uint64_t id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries_.end() || !it->fn) continue;
    Listener fn = it->fn;  // a copy: the listener may end its own subscription
    handled = fn(name) || handled;
  }
  return handled;
}

std::size_t SystemEvents::listenerCount() const { return entries_.size(); }

void SystemEvents::remove(std::uint64_t id) {
  std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
}

}  // namespace zorbel::engine
