// The drawing interface custom nodes paint with, and the custom node base.
#pragma once
#include <string>

#include "engine/display/affine.hpp"
#include "engine/display/color.hpp"
#include "engine/display/display_object.hpp"

namespace zorbel::engine {

// What custom nodes (particles, widget pieces) draw with. `world` maps the piece's
// own units to content coordinates; the backend maps content to the screen.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // Pixels per content unit across and down of what is drawn into; 0 when not known.
  virtual Point pixelsPerUnit() const { return {0, 0}; }
  // An asset image stretched over (0,0)-(w,h) of `world`, tinted and faded.
  virtual void image(const std::string& file, const Affine& world, double w, double h, double alpha,
                     Color tint = {}, BlendMode blend = BlendMode::Normal) = 0;
  // Part of an image (a sheet frame): the source rectangle is in the 1x file's pixels.
  virtual void imagePart(const std::string& file, double sx, double sy, double sw, double sh, const Affine& world,
                         double w, double h, double alpha, Color tint = {}) = 0;
  // A filled rectangle with a vertical gradient, rounded corners and an optional outline.
  virtual void rect(const Affine& world, double w, double h, Color top, Color bottom, double radius, double alpha,
                    Color stroke = {0, 0, 0, 0}, double strokeWidth = 0) = 0;
  // One line of text with its top-left at (0,0) of `world`.
  virtual void text(const std::string& text, const std::string& font, double size, Color color, bool embossed,
                    const Affine& world, double alpha) = 0;
};

// A node that draws itself through the canvas (particles, widget pieces).
class CustomNode : public DisplayObject {
 public:
  explicit CustomNode(NodeKind kind = NodeKind::Custom) : DisplayObject(kind) {}
  // Draws the node; `world` is its own world transform, `alpha` its drawn opacity.
  virtual void draw(Canvas& canvas, const Affine& world, double alpha) const = 0;
};

}  // namespace zorbel::engine
