// The stage: its layers, touch dispatch to the front-most handler and hit tests.
#include "engine/display/stage.hpp"

#include <vector>

namespace zorbel::engine {

Stage::Stage() : root_(std::make_unique<Group>()) {
  scenes_ = &root_->insert(std::make_unique<Group>());
  gui_ = &root_->insert(std::make_unique<Group>());
  ads_ = &root_->insert(std::make_unique<Group>());
  alerts_ = &root_->insert(std::make_unique<Group>());
  scenes_->setName("scenes");
  gui_->setName("gui");
  ads_->setName("ads");
  alerts_->setName("alerts");
}

namespace {

// Front-most first: children are searched from the top of the stack down.
DisplayObject* findHit(const DisplayObject& node, Point p) {
  if (!node.visible() || node.alpha() <= 0) return nullptr;
  if (node.kind() == NodeKind::Group) {
    const auto& g = static_cast<const Group&>(node);
    for (auto it = g.children().rbegin(); it != g.children().rend(); ++it)
      if (DisplayObject* hit = findHit(**it, p)) return hit;
    if (g.touchHandler() && g.contains(p)) return const_cast<DisplayObject*>(&node);
    return nullptr;
  }
  if (node.touchHandler() && node.contains(p)) return const_cast<DisplayObject*>(&node);
  return nullptr;
}

void clearAll(DisplayObject& node) {
  // A clean node holds no change below it.
  if (!node.dirty() && !node.changed()) return;
  node.clearDirty();
  if (node.kind() == NodeKind::Group)
    for (const auto& c : static_cast<Group&>(node).children()) clearAll(*c);
}

}  // namespace

DisplayObject* Stage::hitTest(double x, double y) const { return findHit(*root_, Point{x, y}); }

DisplayObject* Stage::dispatchTouch(TouchPhase phase, double x, double y, int touchId) {
  TouchEvent ev{phase, x, y, x, y, touchId};
  DisplayObject* target = nullptr;
  if (phase == TouchPhase::Began) {
    focus_.erase(touchId);
    target = hitTest(x, y);
    if (target == nullptr) return nullptr;
    focus_[touchId] = Focus{target, target->lifeToken(), x, y};
  } else {
    auto it = focus_.find(touchId);
    if (it == focus_.end()) {
      // A touch that began on nothing goes to whatever lies under its later phases.
      target = hitTest(x, y);
      if (target == nullptr) return nullptr;
    } else {
      // The rest of a touch whose object is gone goes nowhere, never to what lies beneath.
      if (it->second.life.expired()) {
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) focus_.erase(it);
        return nullptr;
      }
      target = it->second.obj;
      ev.startX = it->second.startX;
      ev.startY = it->second.startY;
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) focus_.erase(touchId);
  }
  // A copy of the handler, so it may destroy its own object.
  DisplayObject::TouchHandler handler = target->touchHandler();
  std::weak_ptr<void> life = target->lifeToken();
  if (handler) handler(*target, ev);
  return life.expired() ? nullptr : target;
}

void Stage::clearDirty() { clearAll(*root_); }

}  // namespace zorbel::engine
