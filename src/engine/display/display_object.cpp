// Display tree nodes: transforms, bounds, hit tests and touch handlers.
#include "engine/display/display_object.hpp"

#include <algorithm>

#include "engine/display/group.hpp"

namespace zorbel::engine {

// Setters record changes through invalidate(), while the transform, opacity and hit queries are
// worked out afresh from the parent chain on each call, so moving a parent needs no update of its
// children. A change marks the node and its ancestors dirty for drawing and gives the ancestors a
// new content version.
const char* phaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

void DisplayObject::setAlpha(double v) {
  // Clamped before the comparison, so setting 1.5 on an opaque node changes nothing and causes no
  // redraw.
  v = std::clamp(v, 0.0, 1.0);
  if (v != alpha_) {
    alpha_ = v;
    invalidate();
  }
}

void DisplayObject::setAnchor(double ax, double ay) {
  if (ax != anchorX_ || ay != anchorY_) {
    anchorX_ = ax;
    anchorY_ = ay;
    invalidate();
  }
}

void DisplayObject::invalidate() {
  changed_ = true;
  contentChanged(parent_);
  markSubtree();
}

void DisplayObject::contentChanged(DisplayObject* from) {
  // One count for every tree: a version never comes back, even for a node made anew.
  static std::uint64_t changes = 0;
  ++changes;
  // This walk goes right up to the root: an ancestor that is already dirty still needs the new
  // version.
  for (DisplayObject* p = from; p != nullptr; p = p->parent_) p->contentVersion_ = changes;
}

void DisplayObject::markSubtree() {
  // Ancestors of a dirty node are dirty too, so the walk can stop at the first one.
  for (DisplayObject* n = this; n != nullptr && !n->dirty_; n = n->parent_) n->dirty_ = true;
}

Affine DisplayObject::localTransform() const {
  Affine m = Affine::translate(x_, y_);
  if (rotation_ != 0) m = m * Affine::rotate(rotation_);
  if (xScale_ != 1 || yScale_ != 1) m = m * Affine::scale(xScale_, yScale_);
  // Applied to points first, so scale and rotation turn about the anchor: width 100, anchor 0.5,
  // scale 2 and x 200 span 100 to 300. Groups ignore their anchor.
  if (kind_ != NodeKind::Group) m = m * Affine::translate(-anchorX_ * width(), -anchorY_ * height());
  return m;
}

Affine DisplayObject::worldTransform() const {
  Affine m = localTransform();
  for (const DisplayObject* p = parent_; p != nullptr; p = p->parent_) m = p->localTransform() * m;
  return m;
}

double DisplayObject::worldAlpha() const {
  double a = alpha_;
  for (const DisplayObject* p = parent_; p != nullptr; p = p->parent_) a *= p->alpha_;
  return a;
}

bool DisplayObject::worldVisible() const {
  for (const DisplayObject* p = this; p != nullptr; p = p->parent_)
    if (!p->visible_) return false;
  return true;
}

Point DisplayObject::contentCentre() const {
  return worldTransform().apply({width() / 2, height() / 2});
}

bool DisplayObject::contains(Point content) const {
  // At scale 0 the inverse gives 1e12 for both coordinates, which fails the size test below.
  const Point local = worldTransform().inverse().apply(content);
  return local.x >= 0 && local.y >= 0 && local.x <= width() && local.y <= height();
}

}  // namespace zorbel::engine
