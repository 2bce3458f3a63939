// Groups: owned children in stacking order, removal that waits for a safe point.
#include "engine/display/group.hpp"

#include <algorithm>
#include <limits>

namespace zorbel::engine {

Group::~Group() {
  // Last first, as the stacking order is built.
  while (!children_.empty()) children_.pop_back();
}

void Group::insertNode(std::unique_ptr<DisplayObject> child) {
  if (!child) return;
  if (child->parent_ != nullptr) return;  // a node has one parent; callers move ownership
  child->parent_ = this;
  children_.push_back(std::move(child));
  children_.back()->dirty_ = false;
  children_.back()->screen_ = {};
  children_.back()->opaque_ = {};
  children_.back()->invalidate();
}

std::unique_ptr<DisplayObject> Group::remove(DisplayObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<DisplayObject> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  // Only what the child covered needs drawing again, not the whole group.
  lost_ = lost_.united(out->screen_);
  contentChanged(this);
  markSubtree();
  return out;
}

void Group::removeAll() {
  while (!children_.empty()) {
    std::unique_ptr<DisplayObject> last = std::move(children_.back());
    children_.pop_back();
    last->parent_ = nullptr;
    lost_ = lost_.united(last->screen_);
  }
  contentChanged(this);
  markSubtree();
}

void Group::toFront(DisplayObject& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end() || it + 1 == children_.end()) return;
  std::rotate(it, it + 1, children_.end());
  // The child now covers what it overlapped; nothing else moved.
  children_.back()->invalidate();
}

std::size_t Group::indexOf(const DisplayObject& child) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &child) return i;
  return std::numeric_limits<std::size_t>::max();
}

double Group::width() const {
  double lo = 0, hi = 0;
  bool any = false;
  for (const auto& c : children_) {
    const double l = c->x() - c->anchorX() * c->width() * c->xScale();
    const double h = l + c->width() * c->xScale();
    lo = any ? std::min(lo, l) : l;
    hi = any ? std::max(hi, h) : h;
    any = true;
  }
  return any ? hi - lo : 0;
}

double Group::height() const {
  double lo = 0, hi = 0;
  bool any = false;
  for (const auto& c : children_) {
    const double l = c->y() - c->anchorY() * c->height() * c->yScale();
    const double h = l + c->height() * c->yScale();
    lo = any ? std::min(lo, l) : l;
    hi = any ? std::max(hi, h) : h;
    any = true;
  }
  return any ? hi - lo : 0;
}

bool Group::contains(Point content) const {
  for (const auto& c : children_)
    if (c->visible() && c->contains(content)) return true;
  return false;
}

}  // namespace zorbel::engine
