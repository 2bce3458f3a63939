// The platform's system notifications and subscriptions to them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorbel::engine {

// The platform's system notifications ("applicationStart"), delivered on the event thread
// to every listener in the order they registered.
class SystemEvents {
 public:
  // Returns whether it handled the notification.
  using Listener = std::function<bool(const std::string& name)>;

  // Keeps a listener registered while it lives; outliving the SystemEvents is harmless.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& o) noexcept : owner_(std::move(o.owner_)), id_(o.id_) { o.id_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Stops the listener; a second call does nothing.
    void reset();
    bool active() const { return id_ != 0 && !owner_.expired(); }

   private:
    friend class SystemEvents;
    Subscription(std::weak_ptr<SystemEvents*> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
    std::weak_ptr<SystemEvents*> owner_;
    std::uint64_t id_ = 0;
  };

  SystemEvents() = default;
  SystemEvents(const SystemEvents&) = delete;
  SystemEvents& operator=(const SystemEvents&) = delete;

  // Registers fn for every later notification, until the subscription ends.
  [[nodiscard]] Subscription listen(Listener fn);
  // Tells every listener registered now; true when one of them handled it.
  bool post(const std::string& name);

  std::size_t listenerCount() const;

 private:
  void remove(std::uint64_t id);

  struct Entry {
    std::uint64_t id;
    Listener fn;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 0;
  std::shared_ptr<SystemEvents*> self_ = std::make_shared<SystemEvents*>(this);
};

}  // namespace zorbel::engine
