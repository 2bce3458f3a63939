// A rectangle filled with a vertical two-colour gradient.
#pragma once
#include "engine/display/color.hpp"
#include "engine/display/display_object.hpp"

namespace zorbel::engine {

// A rectangle filled with a vertical gradient from `top` to `bottom`, optionally
// rounded and outlined.
class Rect : public DisplayObject {
 public:
  Rect(double w, double h) : DisplayObject(NodeKind::Rect), w_(w), h_(h) {}

  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) {
    if (w != w_ || h != h_) { w_ = w; h_ = h; invalidate(); }
  }
  // A plain fill is a gradient with both ends the same.
  void setFill(Color c) { setGradient(c, c); }
  void setGradient(Color top, Color bottom) {
    if (!(top == top_ && bottom == bottom_)) { top_ = top; bottom_ = bottom; invalidate(); }
  }
  void setCornerRadius(double r) { if (r != radius_) { radius_ = r; invalidate(); } }
  void setStroke(Color c, double width) { stroke_ = c; strokeWidth_ = width; invalidate(); }

  Color top() const { return top_; }
  Color bottom() const { return bottom_; }
  double cornerRadius() const { return radius_; }
  Color stroke() const { return stroke_; }
  double strokeWidth() const { return strokeWidth_; }

 private:
  double w_, h_;
  Color top_{255, 255, 255, 255}, bottom_{255, 255, 255, 255};
  double radius_ = 0;
  Color stroke_{0, 0, 0, 0};
  double strokeWidth_ = 0;
};

}  // namespace zorbel::engine
