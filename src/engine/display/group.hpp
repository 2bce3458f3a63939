// A display node that owns its children; insertion order is stacking order.
#pragma once
#include <memory>
#include <vector>

#include "engine/display/display_object.hpp"

namespace zorbel::engine {

// Owns its children; insertion order is stacking order (the last drawn on top).
class Group : public DisplayObject {
 public:
  Group() : DisplayObject(NodeKind::Group) { setAnchor(0, 0); }
  ~Group() override;

  // Inserts on top and returns the child, which the group now owns.
  template <class T>
  T& insert(std::unique_ptr<T> child) {
    T& ref = *child;
    insertNode(std::move(child));
    return ref;
  }
  // Takes a child out; the caller gets ownership (dropping it destroys the child).
  std::unique_ptr<DisplayObject> remove(DisplayObject& child);
  // Removes and destroys every child, the last first.
  void removeAll();
  // Moves a child to the top of the stack.
  void toFront(DisplayObject& child);

  std::size_t numChildren() const { return children_.size(); }
  DisplayObject& child(std::size_t i) const { return *children_[i]; }
  const std::vector<std::unique_ptr<DisplayObject>>& children() const { return children_; }
  std::size_t indexOf(const DisplayObject& child) const;

  double width() const override;
  double height() const override;
  bool contains(Point content) const override;

  // Where children taken out since the last drawn frame were drawn; the drawing takes it.
  ScreenBox takeLost() {
    const ScreenBox b = lost_;
    lost_ = {};
    return b;
  }

  // The scene manager calls this when the group's scene is replaced, if it is set.
  std::function<void()> clean;

 private:
  void insertNode(std::unique_ptr<DisplayObject> child);
  std::vector<std::unique_ptr<DisplayObject>> children_;
  ScreenBox lost_;
};

}  // namespace zorbel::engine
