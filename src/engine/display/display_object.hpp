// A node of the display tree: position, anchor, scale, rotation, alpha, touch handler.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/affine.hpp"

namespace zorbel::engine {

class Group;

enum class NodeKind { Group, Image, Rect, Text, Sprite, Particles, Custom };
enum class TouchPhase { Began, Moved, Ended, Cancelled };

const char* phaseName(TouchPhase phase);

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  double x = 0;  // content coordinates
  double y = 0;
  double startX = 0;
  double startY = 0;
  int id = 0;
};

enum class BlendMode { Normal, Additive };

// A box of whole screen pixels, x0 and y0 inside, x1 and y1 just past the edge.
struct ScreenBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
  bool contains(const ScreenBox& o) const { return !o.empty() && x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1; }
  bool intersects(const ScreenBox& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  // The smallest box holding both; an empty box adds nothing.
  ScreenBox united(const ScreenBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {x0 < o.x0 ? x0 : o.x0, y0 < o.y0 ? y0 : o.y0, x1 > o.x1 ? x1 : o.x1, y1 > o.y1 ? y1 : o.y1};
  }
  ScreenBox clipped(const ScreenBox& o) const {
    ScreenBox r{x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1, y1 < o.y1 ? y1 : o.y1};
    return r.empty() ? ScreenBox{} : r;
  }
  bool operator==(const ScreenBox&) const = default;
};

// A node of the display tree. Position is the anchor point's place in the parent;
// the anchor is a fraction of the node's size (0.5, 0.5 is the centre).
class DisplayObject {
 public:
  using TouchHandler = std::function<bool(DisplayObject& self, const TouchEvent&)>;

  explicit DisplayObject(NodeKind kind) : kind_(kind) {}
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  virtual ~DisplayObject() = default;

  NodeKind kind() const { return kind_; }
  Group* parent() const { return parent_; }

  double x() const { return x_; }
  double y() const { return y_; }
  double alpha() const { return alpha_; }
  double xScale() const { return xScale_; }
  double yScale() const { return yScale_; }
  double rotation() const { return rotation_; }
  bool visible() const { return visible_; }
  double anchorX() const { return anchorX_; }
  double anchorY() const { return anchorY_; }
  BlendMode blend() const { return blend_; }

  void setX(double v) { if (v != x_) { x_ = v; invalidate(); } }
  void setY(double v) { if (v != y_) { y_ = v; invalidate(); } }
  void setPosition(double px, double py) { setX(px); setY(py); }
  // Opacity, held within 0..1.
  void setAlpha(double v);
  void setXScale(double v) { if (v != xScale_) { xScale_ = v; invalidate(); } }
  void setYScale(double v) { if (v != yScale_) { yScale_ = v; invalidate(); } }
  void setScale(double s) { setXScale(s); setYScale(s); }
  void setRotation(double degrees) { if (degrees != rotation_) { rotation_ = degrees; invalidate(); } }
  void setVisible(bool v) { if (v != visible_) { visible_ = v; invalidate(); } }
  void setAnchor(double ax, double ay);
  void setBlend(BlendMode m) { if (m != blend_) { blend_ = m; invalidate(); } }

  // Asks a software backend to draw it from art made once for its size, scale, turn and
  // own opacity: worth it when those stay as they are (its place may change).
  void setPrepared(bool p) { prepared_ = p; }
  bool prepared() const { return prepared_; }
  // Asks a software backend to bake the group's whole subtree once into one picture at its
  // pixel size, drawn as one copy with the group's opacity until something inside changes:
  // worth it for what stays still while it moves, fades or lies under moving art.
  // The picture is made as the subtree shows at world opacity `shown`, its resting one, so that
  // it gives the very pixels drawing the parts does there; other opacities scale that picture.
  void setBaked(bool b, double shown = 1) {
    if (b != baked_ || shown != bakedOpacity_) {
      baked_ = b;
      bakedOpacity_ = shown;
      invalidate();
    }
  }
  bool baked() const { return baked_; }
  // A group sliding away from or back to its resting place (rx, ry), in its parent's units: a
  // software backend draws it moved from there by whole pixels, so that what is baked inside is
  // copied, not baked again. At rest it is drawn exactly as without.
  void setSlideRest(std::optional<Point> rest) {
    slideRest_ = rest;
    invalidate();
  }
  const std::optional<Point>& slideRest() const { return slideRest_; }
  double bakedOpacity() const { return bakedOpacity_; }
  // Grows whenever something below the node changes (not the node itself): a baked picture
  // of the subtree made at one value holds as long as it stays.
  std::uint64_t contentVersion() const { return contentVersion_; }

  // Size before scaling, in content units; groups report the bounds of their children.
  virtual double width() const { return 0; }
  virtual double height() const { return 0; }

  // The map from this node's own units (0,0 at its top-left) to its parent's units.
  Affine localTransform() const;
  // The map from this node's own units to content coordinates.
  Affine worldTransform() const;
  // Opacity times the opacity of every ancestor.
  double worldAlpha() const;
  // Visible itself and every ancestor.
  bool worldVisible() const;
  // The centre of the node in content coordinates.
  Point contentCentre() const;

  // Whether a content point lies on the node; groups test their children.
  virtual bool contains(Point content) const;

  void setTouchHandler(TouchHandler h) { touch_ = std::move(h); }
  const TouchHandler& touchHandler() const { return touch_; }

  // A token that expires with the node: transitions and touch focus hold it weakly.
  std::weak_ptr<void> lifeToken() const { return life_; }

  // Name for diagnostics and automation.
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // Marks the node as changed since the last drawn frame (and its ancestors as holding a change).
  void invalidate();
  // Something in this subtree changed since the last drawn frame.
  bool dirty() const { return dirty_; }
  // The node itself changed (so its whole subtree is drawn anew).
  bool changed() const { return changed_; }
  void clearDirty() { dirty_ = false; changed_ = false; }

  // Where the node (a group: its whole subtree) was drawn in the last incremental frame,
  // in the pixels of that frame; empty when it drew nothing.
  const ScreenBox& screenBounds() const { return screen_; }
  void setScreenBounds(const ScreenBox& b) { screen_ = b; }
  // A box inside those bounds where the node covered every pixel (hid what lies beneath).
  const ScreenBox& opaqueBounds() const { return opaque_; }
  void setOpaqueBounds(const ScreenBox& b) { opaque_ = b; }
  // Its place in that frame's drawing order.
  int drawOrder() const { return drawOrder_; }
  void setDrawOrder(int order) { drawOrder_ = order; }

 protected:
  friend class Group;
  // Marks the ancestors as holding a change without the node itself changing.
  void markSubtree();
  // `from` and its ancestors hold something that changed.
  static void contentChanged(DisplayObject* from);
  Group* parent_ = nullptr;

 private:
  NodeKind kind_;
  double x_ = 0, y_ = 0, alpha_ = 1, xScale_ = 1, yScale_ = 1, rotation_ = 0;
  double anchorX_ = 0.5, anchorY_ = 0.5;
  bool visible_ = true;
  bool dirty_ = true;
  bool changed_ = true;
  ScreenBox screen_;
  ScreenBox opaque_;
  int drawOrder_ = 0;
  bool prepared_ = false;
  bool baked_ = false;
  double bakedOpacity_ = 1;
  std::optional<Point> slideRest_;
  std::uint64_t contentVersion_ = 0;
  BlendMode blend_ = BlendMode::Normal;
  TouchHandler touch_;
  std::string name_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorbel::engine
