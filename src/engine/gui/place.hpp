// Where a widget goes: lengths in units, percentages or automatic, and anchors.
#pragma once

namespace zorbel::engine::gui {

// One coordinate or size of a place: content units, a percentage of the parent
// (the window, or the screen for a widget without one), or left to the toolkit.
struct Length {
  enum class Kind { Auto, Units, Percent };
  Kind kind = Kind::Auto;
  double value = 0;

  static constexpr Length units(double v) { return {Kind::Units, v}; }
  static constexpr Length percent(double v) { return {Kind::Percent, v}; }
  static constexpr Length automatic() { return {Kind::Auto, 0}; }
  bool isAuto() const { return kind == Kind::Auto; }
  // The length in content units for a parent extent.
  double resolve(double parentExtent) const { return kind == Kind::Percent ? value * parentExtent / 100.0 : value; }
};

// Where a widget sits in its parent. x and y give the point of the widget named by
// the anchor (0: left/top, 0.5: centre, 1: right/bottom).
// Auto x: centred in the parent (stacked windows) or the next place in a row.
// Auto y: the next place in the window's stack (one under the other, in creation order).
// Auto w: a control spans a stacked window less a margin; in a row or on its own it fits its text.
// Auto h: 40 units times the scale for controls; a window fits its content when laid out.
// Units and percentages keep their size on the screen whatever the scale.
struct Place {
  Length x{}, y{}, w{}, h{};
  double anchorX = 0, anchorY = 0;

  // Centred at (x, y) of the parent.
  static Place centredAt(Length x, Length y, Length w, Length h) { return {x, y, w, h, 0.5, 0.5}; }
  // Top-left corner at (x, y) of the parent.
  static Place at(Length x, Length y, Length w, Length h) { return {x, y, w, h, 0, 0}; }
  // Next in the window's stack, centred across it.
  static Place stacked(Length w = {}, Length h = {}) { return {{}, {}, w, h, 0.5, 0}; }
};

}  // namespace zorbel::engine::gui
