// The widget and icon sheets of the five themes. One look for all: round, glossy
// shapes with a dark outline, like stickers; each theme has its own colours.
//
// Widget frames are painted into the middle 38 x 38 of their 40 x 40 cell and the
// outer ring is filled with copies of the pixels next to it, so the toolkit can cut
// the inner square and filtering never picks up a neighbour. Pieces that are
// stretched (edges, middles, backgrounds) are cut from one larger picture, so they
// meet without seams.

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "../../src/engine/gui/frames.hpp"
#include "art.hpp"
#include "draw_util.hpp"

namespace {

using namespace assetgen;
namespace g = zorbel::engine::gui;

// Paints the two picture sheets of a theme, gfx_widgets and gfx_icons, and saves each as four PNG
// files of rising pixel density. writeGuiArt hands writeSheet a paint callback per sheet;
// writeSheet runs it once per density, on a thread of its own, over a context scaled so that all
// drawing stays in sheet units. For widgets, a Palette feeds closures that each draw one whole
// picture, and piece, single, bar and nine shift and clip that picture into its frames. Icons are
// drawn straight into their boxes through IconPen. extendFrames works on finished pixels, so it
// has to come after the painting and before the PNG is written.
constexpr double kPi = std::numbers::pi;
constexpr double kCell = g::kFrameSize - 2 * g::kFrameBleed;  // the painted square of a frame

using Paint = std::function<void(cairo_t*)>;

// ---- palettes and paths ----

struct Palette {
  // palette() fills these members by position, so adding or moving a colour here means changing
  // each theme's list in the same way; a slip still compiles and merely shifts the colours.
  Rgba ink;                      // outlines
  Rgba captionTop, captionBottom;
  Rgba body;                     // window background, flat so it stretches
  Rgba bodyEdge;                 // a light line just inside the outline
  Rgba buttonTop, buttonBottom;
  Rgba toggledTop, toggledBottom;
  Rgba knob;                     // slider knob and drag button face
  Rgba knobDark;
  Rgba closeTop, closeBottom;
  Rgba bubble;
  Rgba panelTop, panelBottom;    // windows without a caption bar
  // The white shine on caption bars and buttons: under light text it must stay faint, or the
  // text no longer stands out from it.
  double barShine = 0.30, barShineEnd = 0.05;
  // Opacity of the shine at the top of a button face. glossy() lets it fall to 15 percent on the
  // way down, so 0.34 ends near 0.05; a pressed face gets less shine and looks sunk.
  double gloss = 0.34, pressedGloss = 0.12;
};

// The first four lists stop after the sixteen colours and so keep the default shine values. The
// default branch would also take a number outside 1 to 5, but writeGuiArt turns those away before
// any painting starts.
Palette palette(int theme) {
  switch (theme) {
    case 1:  // grape
      return {rgb255(52, 22, 104),   rgb255(186, 146, 255), rgb255(128, 78, 226), rgb255(88, 50, 168),
              rgb255(140, 104, 222), rgb255(184, 140, 255), rgb255(116, 64, 216), rgb255(255, 190, 90),
              rgb255(236, 132, 40),  rgb255(255, 252, 246), rgb255(214, 200, 240), rgb255(255, 134, 150),
              rgb255(226, 62, 96),   rgb255(255, 252, 244), rgb255(108, 68, 190),  rgb255(78, 44, 152)};
    case 2:  // sunshine
      return {rgb255(150, 82, 0),    rgb255(255, 230, 120), rgb255(255, 204, 76),  rgb255(255, 246, 216),
              rgb255(255, 255, 244), rgb255(255, 230, 120), rgb255(255, 202, 72),  rgb255(150, 226, 120),
              rgb255(70, 180, 80),   rgb255(255, 253, 240), rgb255(240, 216, 150), rgb255(255, 132, 100),
              rgb255(232, 70, 50),   rgb255(255, 253, 242), rgb255(255, 236, 170), rgb255(255, 214, 120)};
    case 4:  // leaf
      return {rgb255(16, 70, 30),    rgb255(150, 226, 116), rgb255(62, 172, 72),   rgb255(38, 118, 58),
              rgb255(96, 170, 100),  rgb255(156, 236, 120), rgb255(56, 170, 66),   rgb255(255, 214, 90),
              rgb255(240, 160, 30),  rgb255(250, 255, 246), rgb255(200, 232, 200), rgb255(255, 140, 120),
              rgb255(224, 66, 60),   rgb255(250, 255, 244), rgb255(60, 150, 76),   rgb255(36, 112, 54)};
    case 5:  // berry
      return {rgb255(96, 10, 54),    rgb255(255, 150, 198), rgb255(230, 70, 142),  rgb255(150, 40, 100),
              rgb255(210, 100, 160), rgb255(255, 156, 204), rgb255(226, 66, 140),  rgb255(150, 220, 255),
              rgb255(60, 150, 236),  rgb255(255, 250, 252), rgb255(240, 200, 222), rgb255(255, 190, 90),
              rgb255(236, 120, 30),  rgb255(255, 250, 252), rgb255(196, 70, 134),  rgb255(150, 40, 100)};
    default:  // 3: sky
      // The last row of this list replaces the four shine defaults: 0.09 and 0.02 for the caption
      // bar, 0.10 and 0.05 for a normal and a pressed button.
      return {rgb255(12, 44, 112),   rgb255(46, 110, 204),  rgb255(24, 78, 168),   rgb255(32, 84, 172),
              rgb255(84, 140, 222),  rgb255(36, 96, 190),   rgb255(20, 70, 160),   rgb255(255, 200, 80),
              rgb255(244, 140, 24),  rgb255(255, 255, 255), rgb255(196, 220, 246), rgb255(255, 128, 120),
              rgb255(226, 58, 70),   rgb255(255, 255, 255), rgb255(52, 116, 210),  rgb255(30, 82, 170),
              0.09,                  0.02,                  0.10,                  0.05};
  }
}

// Filling consumes the path. Pass preserve when the same shape is to be stroked or used as a clip
// next, otherwise that step finds an empty path.
void fillPath(cairo_t* cr, const Rgba& c, bool preserve = false) {
  setColour(cr, c);
  if (preserve) cairo_fill_preserve(cr);
  else cairo_fill(cr);
}

// Half of the width falls on either side of the path. Colour and width stay set in the context
// afterwards, while line caps and joins are whatever the caller chose before.
void strokePath(cairo_t* cr, const Rgba& c, double width, bool preserve = false) {
  setColour(cr, c);
  cairo_set_line_width(cr, width);
  if (preserve) cairo_stroke_preserve(cr);
  else cairo_stroke(cr);
}

// The old path has to be dropped first, because cairo_arc would otherwise draw a line from the
// last point to the start of the circle.
void circlePath(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

// A rounded shape with a vertical gradient, a glossy top and an outline.
void glossy(cairo_t* cr, double x, double y, double w, double h, double r, const Rgba& top, const Rgba& bottom,
            const Rgba& ink, double gloss = 0.32) {
  // The inset of 1.2 is half of the 2.4 outline, so the outline's outer edge lands exactly on the
  // box x, y, w, h that the caller asked for.
  roundedRectPath(cr, x + 1.2, y + 1.2, w - 2.4, h - 2.4, r);
  fillWith(cr, linearGradient(0, y, 0, y + h, {{0, top}, {1, bottom}}), true);
  strokePath(cr, ink, 2.4);
  if (gloss > 0) {
    // The shine is a smaller rounded shape inside the outline, covering 42 percent of the height.
    // Its radius is cut by 3 to follow the inner curve, but is kept at 1 or more.
    roundedRectPath(cr, x + 4, y + 3.2, w - 8, h * 0.42, std::max(1.0, r - 3));
    fillWith(cr, linearGradient(0, y + 3, 0, y + 3 + h * 0.42,
                                {{0, rgb255(255, 255, 255, gloss)}, {1, rgb255(255, 255, 255, gloss * 0.15)}}));
  }
}

// ---- cutting pieces ----

// Paints the part (vx, vy, 38, 38) of a larger picture into frame n.
void piece(cairo_t* cr, int n, double vx, double vy, const Paint& picture) {
  // Frame numbers come from the toolkit's own header, as does the origin of each cell, so the
  // sheet and the code that reads it agree on the layout.
  const g::FrameOrigin o = g::frameOrigin(n);
  cairo_save(cr);
  // Moves the picture so that its point (vx, vy) falls on the first painted unit of the cell, just
  // inside the ring. With vx = 38 the second column of a wide picture is the part that shows.
  cairo_translate(cr, o.x + g::kFrameBleed - vx, o.y + g::kFrameBleed - vy);
  // The clip is given in picture coordinates, as the shift is already in force. The picture draws
  // itself whole each time and the clip discards what belongs to other frames.
  cairo_rectangle(cr, vx, vy, kCell, kCell);
  cairo_clip(cr);
  cairo_new_path(cr);
  picture(cr);
  // Undoes the shift and the clip, and also the line caps and joins a picture may have set, so
  // none of them leaks into the next frame.
  cairo_restore(cr);
}

void single(cairo_t* cr, int n, const Paint& picture) { piece(cr, n, 0, 0, picture); }

// A 114 x 38 picture cut into left end, middle and right end.
void bar(cairo_t* cr, const g::BarFrames& f, const Paint& picture) {
  // The middle piece is the one that gets stretched, so a picture passed here should look the same
  // at each x between 38 and 76.
  piece(cr, f.left, 0, 0, picture);
  piece(cr, f.middle, kCell, 0, picture);
  piece(cr, f.right, 2 * kCell, 0, picture);
}

// A 114 x 114 picture cut into nine.
void nine(cairo_t* cr, const g::NineFrames& f, const Paint& picture) {
  // Row by row from the top left; the loop below works out the column and row from the position in
  // this list, so the order matters.
  const int frames[9] = {f.topLeft, f.top, f.topRight, f.left, f.background, f.right,
                         f.bottomLeft, f.bottom, f.bottomRight};
  // For i = 5 the column is 2 and the row is 1, so the piece starts at (76, 38), which is the
  // right edge.
  for (int i = 0; i < 9; ++i) piece(cr, frames[i], (i % 3) * kCell, (i / 3) * kCell, picture);
}

// Fills each frame's outer ring with the pixels just inside it.
void extendFrames(cairo_surface_t* s, int factor) {
  // Cairo may still hold drawing back, so it must be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // The stride is in bytes and can be larger than four times the width, which is why px steps down
  // the rows in bytes before it turns to 32-bit pixels.
  const int stride = cairo_image_surface_get_stride(s);
  auto px = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(data + y * stride) + x; };
  // At factor 2 a cell is 80 pixels wide with a ring of 2, so the painted pixels are 2 to 77.
  const int size = g::kFrameSize * factor, band = g::kFrameBleed * factor;
  // Frames are numbered from 1, and kLastFrame itself is included.
  for (int n = 1; n <= g::kLastFrame; ++n) {
    const g::FrameOrigin o = g::frameOrigin(n);
    const int x0 = o.x * factor, y0 = o.y * factor;
    // Top and bottom of the ring first, without the corners. At factor 2, rows 0 and 1 copy row 2,
    // and rows 79 and 78 copy row 77.
    for (int y = 0; y < band; ++y)
      for (int x = band; x < size - band; ++x) {
        *px(x0 + x, y0 + y) = *px(x0 + x, y0 + band);
        *px(x0 + x, y0 + size - 1 - y) = *px(x0 + x, y0 + size - 1 - band);
      }
    // Left and right run over the full height, including the ring rows just filled, so the corners
    // receive the nearest painted corner pixel. Run before the loop above, this would copy
    // unfilled pixels into the corners.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < band; ++x) {
        *px(x0 + x, y0 + y) = *px(x0 + band, y0 + y);
        *px(x0 + size - 1 - x, y0 + y) = *px(x0 + size - 1 - band, y0 + y);
      }
  }
  // Tells cairo that the pixels were changed behind its back, so that it does not rely on anything
  // it remembered about them when the PNG is written.
  cairo_surface_mark_dirty(s);
}

// ---- widget pictures ----

// The whole window: caption bar on top (38 high), a flat body, an outline.
Paint windowPicture(const Palette& p) {
  // The closure holds its own copy of the palette, so it does not depend on how long the caller's
  // lives.
  return [p](cairo_t* cr) {
    // Three cells each way, 114 x 114, to be cut up by nine().
    const double w = 3 * kCell, h = 3 * kCell, r = 13;
    roundedRectPath(cr, 1.2, 1.2, w - 2.4, h - 2.4, r);
    fillPath(cr, p.body, true);
    // The path kept by the fill becomes a clip, so the square-cornered gradients of the caption
    // cannot spill past the window's round corners.
    cairo_save(cr);
    cairo_clip(cr);
    fillVerticalGradient(cr, 0, 0, w, kCell, p.captionTop, p.captionBottom);
    // A soft shine on the bar and a line between bar and body.
    fillVerticalGradient(cr, 0, 3, w, kCell * 0.42, rgb255(255, 255, 255, p.barShine),
                         rgb255(255, 255, 255, p.barShineEnd));
    // This line lies wholly inside the top row of cells, from 35.8 to 38, so it keeps its
    // thickness when the middle row is stretched.
    cairo_rectangle(cr, 0, kCell - 2.2, w, 2.2);
    fillPath(cr, fade(p.ink, 0.55));
    cairo_restore(cr);
    roundedRectPath(cr, 3.6, kCell, w - 7.2, h - kCell - 3.6, r - 3);
    strokePath(cr, fade(p.bodyEdge, 0.55), 1.2);
    // The outline comes after the restore because the clip ran along its centre line and would
    // have cut off its outer half. Being last, it also covers the edges of the body and the
    // caption.
    roundedRectPath(cr, 1.2, 1.2, w - 2.4, h - 2.4, r);
    strokePath(cr, p.ink, 2.4);
  };
}

// A window without a caption bar: a plain panel.
Paint panelPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    const double w = 3 * kCell, h = 3 * kCell, r = 16;
    roundedRectPath(cr, 1.2, 1.2, w - 2.4, h - 2.4, r);
    // Flat in the middle row and column so the stretch is clean; shading sits in the ends.
    fillPath(cr, p.panelBottom, true);
    cairo_save(cr);
    cairo_clip(cr);
    // The shading ends at the bottom of the first row in panelBottom, the same colour as the flat
    // fill beneath, so no step shows where the rows meet.
    fillVerticalGradient(cr, 0, 0, w, kCell, p.panelTop, p.panelBottom);
    cairo_restore(cr);
    roundedRectPath(cr, 4, 4, w - 8, h - 8, r - 3);
    strokePath(cr, fade(p.bodyEdge, 0.5), 1.2);
    roundedRectPath(cr, 1.2, 1.2, w - 2.4, h - 2.4, r);
    strokePath(cr, p.ink, 2.4);
  };
}

Paint buttonPicture(const Palette& p, const Rgba& top, const Rgba& bottom, bool pressed) {
  return [=](cairo_t* cr) {
    const double w = 3 * kCell, h = kCell;
    // A pressed face moves down 1.5 over a lip that stays put. The face is 35 high both ways: it
    // spans 0 to 35 at rest and 1.5 to 36.5 when pressed. The lip ends at 36.8, so 1.8 of it shows
    // at rest and 0.3 when pressed.
    const double dy = pressed ? 1.5 : 0;
    // The button's own lip below its face, dark, for depth.
    roundedRectPath(cr, 1.2, 3.0, w - 2.4, h - 4.2, 13);
    fillPath(cr, p.ink);
    // When pressed, the top colour moves 60 percent of the way to the bottom one, and the bottom
    // one a quarter of the way to the ink, which flattens and dulls the face.
    glossy(cr, 0, dy, w, h - 3 + (pressed ? 1.5 : 0) - dy, 13, pressed ? mix(top, bottom, 0.6) : top,
           pressed ? mix(bottom, p.ink, 0.25) : bottom, p.ink, pressed ? p.pressedGloss : p.gloss);
  };
}

// The one-cell form of buttonPicture, with the same 1.5 shift. The face is 34 high, 1 to 35 at
// rest and 2.5 to 36.5 when pressed, over a lip that ends at 36.8.
Paint squarePicture(const Palette& p, const Rgba& top, const Rgba& bottom, bool pressed) {
  return [=](cairo_t* cr) {
    const double dy = pressed ? 1.5 : 0;
    roundedRectPath(cr, 2.2, 4.0, kCell - 4.4, kCell - 5.2, 10);
    fillPath(cr, p.ink);
    glossy(cr, 1, 1 + dy, kCell - 2, kCell - 4 + (pressed ? 1.5 : 0) - dy, 10,
           pressed ? mix(top, bottom, 0.6) : top, pressed ? mix(bottom, p.ink, 0.25) : bottom, p.ink,
           pressed ? p.pressedGloss : p.gloss);
  };
}

Paint closePicture(const Palette& p, bool pressed) {
  return [=](cairo_t* cr) {
    const double c = kCell / 2, r = 12.5;
    // The dark disc sits 1.5 low as a lip; the pressed face moves down by the same 1.5 and then
    // lies centred on it.
    circlePath(cr, c, c + 1.5, r);
    fillPath(cr, p.ink);
    circlePath(cr, c, c + (pressed ? 1.5 : 0), r);
    // The gradient starts up and to the left of the disc's centre, which reads as light falling
    // from there.
    fillWith(cr, radialGradient(c - 4, c - 5, 1, r * 1.6,
                                {{0, pressed ? mix(p.closeTop, p.closeBottom, 0.6) : p.closeTop},
                                 {1, p.closeBottom}}),
             true);
    strokePath(cr, p.ink, 2.2);
    const double d = 5.2, y = c + (pressed ? 1.5 : 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The cross is drawn twice, a wide translucent one in ink and then a narrower white one, which
    // leaves a dark rim of 1 unit on each side.
    for (const Rgba& col : {fade(p.ink, 0.6), rgb255(255, 255, 255)}) {
      // The opacity tells the two passes apart: the faded ink is below 1 and the white is exactly
      // 1.
      const double width = col.a < 1 ? 5.2 : 3.2;
      cairo_new_path(cr);
      cairo_move_to(cr, c - d, y - d);
      cairo_line_to(cr, c + d, y + d);
      cairo_move_to(cr, c + d, y - d);
      cairo_line_to(cr, c - d, y + d);
      strokePath(cr, col, width);
    }
  };
}

Paint resizePicture(const Palette& p) {
  return [p](cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 3; ++i) {
      // Three parallel diagonals that get shorter towards the bottom right corner: the first runs
      // from (33, 12) to (12, 33), the last from (33, 26) to (26, 33).
      const double o = 12 + i * 7;
      cairo_new_path(cr);
      cairo_move_to(cr, kCell - 5, o);
      cairo_line_to(cr, o, kCell - 5);
      strokePath(cr, p.ink, 2.6);
    }
  };
}

Paint trackPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    const double w = 3 * kCell, h = 11, y = (kCell - h) / 2;
    roundedRectPath(cr, 4, y, w - 8, h, h / 2);
    fillWith(cr, linearGradient(0, y, 0, y + h, {{0, mix(p.ink, rgb255(0, 0, 0), 0.2)}, {1, mix(p.ink, p.body, 0.5)}}),
             true);
    strokePath(cr, p.ink, 2);
    // A faint light strip along the lower inside edge makes the track look like a groove.
    roundedRectPath(cr, 6, y + h - 3.5, w - 12, 2.2, 1.1);
    fillPath(cr, rgb255(255, 255, 255, 0.25));
  };
}

Paint knobPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    const double c = kCell / 2, r = 12;
    // The shadow is the same disc moved right and down; drawn first, it shows only where the knob
    // does not cover it.
    circlePath(cr, c + 0.8, c + 2.2, r);
    fillPath(cr, rgb255(0, 0, 0, 0.28));
    circlePath(cr, c, c, r);
    fillWith(cr, radialGradient(c - 4, c - 5, 1, r * 1.5, {{0, p.knob}, {1, p.knobDark}}), true);
    strokePath(cr, p.ink, 2.4);
    circlePath(cr, c, c, 4.2);
    fillPath(cr, p.toggledBottom, true);
    strokePath(cr, fade(p.ink, 0.7), 1.2);
  };
}

Paint dragButtonPicture(const Palette& p, bool pressed) {
  return [=](cairo_t* cr) {
    const double dy = pressed ? 1.5 : 0;
    roundedRectPath(cr, 2.2, 4.0, kCell - 4.4, kCell - 5.2, 11);
    fillPath(cr, p.ink);
    glossy(cr, 1, 1 + dy, kCell - 2, kCell - 4 + (pressed ? 1.5 : 0) - dy, 11,
           pressed ? mix(p.buttonTop, p.buttonBottom, 0.6) : p.buttonTop,
           pressed ? mix(p.buttonBottom, p.ink, 0.25) : p.buttonBottom, p.ink, pressed ? p.pressedGloss : p.gloss);
    // Little arrows at the sides: it moves left and right.
    const double my = kCell / 2 - 1 + dy;
    for (int side : {-1, 1}) {
      // The tip points outwards on both sides. On the left it is at 4.2 with its base at 7.4, on
      // the right at 33.8 with its base at 30.6.
      const double x = side < 0 ? 4.2 : kCell - 4.2;
      cairo_new_path(cr);
      cairo_move_to(cr, x, my);
      cairo_line_to(cr, x - side * 3.2, my - 4);
      cairo_line_to(cr, x - side * 3.2, my + 4);
      cairo_close_path(cr);
      fillPath(cr, rgb255(255, 255, 255), true);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      strokePath(cr, p.ink, 1.2);
    }
  };
}

Paint bubblePicture(const Palette& p) {
  return [p](cairo_t* cr) {
    const double w = 3 * kCell, h = kCell;
    roundedRectPath(cr, 1.2, 1.2, w - 2.4, h - 2.4, 13);
    fillPath(cr, p.bubble, true);
    strokePath(cr, p.ink, 2.4);
  };
}

// The bubble's point: its top edge lies over the bubble's outline and hides it there.
Paint tailPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 1.2, 0);
    cairo_line_to(cr, kCell / 2, kCell - 3);
    cairo_line_to(cr, kCell - 1.2, 0);
    cairo_close_path(cr);
    fillPath(cr, p.bubble);
    // The path is built again without closing it, so that only the two slanted sides get an
    // outline and the top stays open towards the bubble. Half of the 5-unit stroke lies beyond the
    // tip at 35, and the round join ends at 37.5, still inside the cell.
    cairo_new_path(cr);
    cairo_move_to(cr, 1.2, 0);
    cairo_line_to(cr, kCell / 2, kCell - 3);
    cairo_line_to(cr, kCell - 1.2, 0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    strokePath(cr, p.ink, 5);
  };
}

// The switch track is light grey, so that the toolkit's tint gives it its colour.
Paint switchTrackPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    // Two cells wide and without a middle piece: paintWidgets cuts it at 38, and each half holds
    // one round end.
    const double w = 2 * kCell, h = 26, y = (kCell - h) / 2;
    roundedRectPath(cr, 2, y, w - 4, h, h / 2);
    fillWith(cr, linearGradient(0, y, 0, y + h, {{0, rgb255(205, 205, 205)}, {1, rgb255(255, 255, 255)}}), true);
    strokePath(cr, mix(p.ink, rgb255(0, 0, 0), 0.3), 2.4);
    roundedRectPath(cr, 6, y + 3, w - 12, 5, 2.5);
    fillPath(cr, rgb255(0, 0, 0, 0.12));
  };
}

Paint switchKnobPicture(const Palette& p) {
  return [p](cairo_t* cr) {
    // Wider than the track on purpose of its shape: a diameter of 29 against the track's height of
    // 26, so the knob stands out by 1.5 above and below.
    const double c = kCell / 2, r = 14.5;
    circlePath(cr, c + 0.6, c + 2, r);
    fillPath(cr, rgb255(0, 0, 0, 0.25));
    circlePath(cr, c, c, r);
    fillWith(cr, radialGradient(c - 4, c - 6, 1, r * 1.6, {{0, rgb255(255, 255, 255)}, {1, p.knobDark}}), true);
    strokePath(cr, p.ink, 2.4);
  };
}

Paint checkPicture(const Palette& p, bool on, bool round) {
  return [=](cairo_t* cr) {
    // Box and circle share the size of 24, so check boxes and radio buttons line up.
    const double c = kCell / 2, s = 24;
    if (round) circlePath(cr, c, c, s / 2);
    else roundedRectPath(cr, c - s / 2, c - s / 2, s, s, 6);
    fillPath(cr, p.bubble, true);
    strokePath(cr, p.ink, 2.4);
    // The off frames end here; the on frames add their mark to exactly the same base.
    if (!on) return;
    if (round) {
      circlePath(cr, c, c, 6);
      fillPath(cr, p.toggledBottom, true);
      strokePath(cr, p.ink, 1.4);
      return;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, c - 6, c);
    cairo_line_to(cr, c - 1.5, c + 5);
    cairo_line_to(cr, c + 7, c - 6);
    // The tick's path is kept after the ink stroke and stroked again at 3.4, leaving 1.3 of ink on
    // each side.
    strokePath(cr, p.ink, 6, true);
    strokePath(cr, p.toggledBottom, 3.4);
  };
}

Paint fieldPicture(const Palette& p, const Rgba& fill, double height) {
  return [=](cairo_t* cr) {
    // The shape is centred in the cell whatever its height: 30 starts at 4 and 16 starts at 11.
    const double w = 3 * kCell, y = (kCell - height) / 2;
    // The radius is held to half the height, so a 16-high bar gets 8 and becomes a pill, while a
    // 30-high field gets the full 10.
    roundedRectPath(cr, 1.2, y, w - 2.4, height, std::min(10.0, height / 2));
    fillPath(cr, fill, true);
    strokePath(cr, p.ink, 2.2);
  };
}

void paintWidgets(cairo_t* cr, int theme) {
  const Palette p = palette(theme);
  // The table names the frame numbers for each widget part. A picture must be as large as the way
  // it is cut: one cell for single, three across for bar, three by three for nine.
  const g::FrameTable& f = g::kFrameTable;
  nine(cr, f.window, windowPicture(p));
  single(cr, f.closeNormal, closePicture(p, false));
  single(cr, f.closePressed, closePicture(p, true));
  single(cr, f.resizeHandle, resizePicture(p));
  bar(cr, f.button, buttonPicture(p, p.buttonTop, p.buttonBottom, false));
  bar(cr, f.buttonPressed, buttonPicture(p, p.buttonTop, p.buttonBottom, true));
  bar(cr, f.buttonToggled, buttonPicture(p, p.toggledTop, p.toggledBottom, false));
  single(cr, f.square, squarePicture(p, p.buttonTop, p.buttonBottom, false));
  single(cr, f.squarePressed, squarePicture(p, p.buttonTop, p.buttonBottom, true));
  single(cr, f.squareToggled, squarePicture(p, p.toggledTop, p.toggledBottom, false));
  single(cr, f.dragButton, dragButtonPicture(p, false));
  single(cr, f.dragButtonPressed, dragButtonPicture(p, true));
  bar(cr, f.sliderTrack, trackPicture(p));
  single(cr, f.sliderKnob, knobPicture(p));
  bar(cr, f.bubble, bubblePicture(p));
  single(cr, f.bubbleTail, tailPicture(p));
  // One picture serves both halves, so they are sure to meet at the cut.
  const Paint track = switchTrackPicture(p);
  piece(cr, f.switchLeft, 0, 0, track);
  piece(cr, f.switchRight, kCell, 0, track);
  single(cr, f.switchKnob, switchKnobPicture(p));
  nine(cr, f.container, panelPicture(p));
  single(cr, f.checkOff, checkPicture(p, false, false));
  single(cr, f.checkOn, checkPicture(p, true, false));
  single(cr, f.radioOff, checkPicture(p, false, true));
  single(cr, f.radioOn, checkPicture(p, true, true));
  bar(cr, f.input, fieldPicture(p, rgb255(255, 255, 255), 30));
  bar(cr, f.listItem, fieldPicture(p, p.bubble, kCell - 4));
  // Track and fill have the same height and outline, so a fill laid over the track covers it
  // exactly.
  bar(cr, f.progressTrack, fieldPicture(p, mix(p.ink, p.body, 0.5), 16));
  bar(cr, f.progressFill, fieldPicture(p, p.toggledBottom, 16));
}

// ---- icons ----

// Every icon is drawn in a 32 x 32 box: a bright shape with the theme's outline.
struct IconPen {
  // Borrowed from the caller, who must keep the context alive for as long as the pen is used.
  cairo_t* cr;
  Rgba ink;

  // Fills the current path with `fill` over a thick outline.
  void sticker(const Rgba& fill, double outline = 4.4) const {
    // The outline is stroked first and the fill then hides its inner half, so the default 4.4
    // shows as a rim of 2.2 around the shape. The path is used up afterwards.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    strokePath(cr, ink, outline, true);
    fillPath(cr, fill);
  }
  // Strokes the current path thickly in `fill` over an outline.
  void line(const Rgba& fill, double width) const {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The extra 4.2 leaves 2.1 of ink on each side: a plus sign of width 5.4 lies on an ink stroke
    // of 9.6.
    strokePath(cr, ink, width + 4.2, true);
    strokePath(cr, fill, width);
  }
  // x and y are the centre and w and h are half sizes, so 2.6 and 1.8 give a spot 5.2 wide and 3.6
  // high. It replaces the current path, so the shape beneath must be painted already.
  void shine(double x, double y, double w, double h) const {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w, h);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    fillPath(cr, rgb255(255, 255, 255, 0.55));
  }
};

// These colours are the same in all five themes; in an icon, only the ink comes from the palette.
const Rgba kWhite = rgb255(255, 255, 255);
const Rgba kGold = rgb255(255, 206, 56);
const Rgba kGreen = rgb255(96, 206, 96);
const Rgba kRed = rgb255(246, 86, 80);
const Rgba kOrange = rgb255(255, 150, 40);
const Rgba kPurple = rgb255(184, 120, 255);
const Rgba kPink = rgb255(255, 92, 130);
const Rgba kSilver = rgb255(222, 228, 240);

void arrowPath(cairo_t* cr, bool right) {
  // Mirrors about x = 16 for the left arrow, so the tip at 26.5 moves to 5.5. The function just
  // leaves the path; the caller paints it.
  const double s = right ? 1 : -1;
  auto pt = [&](double x, double y) { return std::pair{16 + s * (x - 16), y}; };
  const std::pair<double, double> pts[] = {pt(6, 12.5), pt(16, 12.5), pt(16, 6.5), pt(26.5, 16),
                                           pt(16, 25.5), pt(16, 19.5), pt(6, 19.5)};
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0].first, pts[0].second);
  for (const auto& q : pts) cairo_line_to(cr, q.first, q.second);
  cairo_close_path(cr);
}

void padlock(const IconPen& pen, bool open, const Rgba& body) {
  cairo_t* cr = pen.cr;
  // The shackle: both legs in the body when locked, the right one lifted out when open.
  cairo_new_path(cr);
  // Opening lifts the bow by 2.7. The right leg then ends at 11.5, clear of the body's top at
  // 14.5, while the left leg still reaches down to 17.
  const double cy = open ? 9.8 : 12.5;
  cairo_move_to(cr, 11, 17);
  cairo_line_to(cr, 11, cy);
  cairo_arc(cr, 16, cy, 5, kPi, 2 * kPi);
  cairo_line_to(cr, 21, open ? 11.5 : 17);
  pen.line(kSilver, 3.2);
  // The body is painted after the shackle so that it covers the ends of the legs.
  roundedRectPath(cr, 6.5, 14.5, 19, 13.5, 3.5);
  pen.sticker(body);
  circlePath(cr, 16, 20, 2.2);
  fillPath(cr, pen.ink);
  cairo_rectangle(cr, 15.1, 20, 1.8, 4.5);
  fillPath(cr, pen.ink);
}

void gear(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  const int teeth = 8;
  cairo_new_path(cr);
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i - 0.5) * kPi / teeth, a1 = (i + 0.5) * kPi / teeth;
    const double r = i % 2 == 0 ? 13 : 9.8;
    // Sixteen arcs alternate between radius 13 for a tooth and 9.8 for a gap. Cairo joins each arc
    // to the end of the one before with a straight line, and those lines are the sides of the
    // teeth.
    cairo_arc(cr, 16, 16, r, a0, a1);
  }
  cairo_close_path(cr);
  pen.sticker(kSilver);
  // The hub is a disc of ink painted on top, not a hole.
  circlePath(cr, 16, 16, 4.2);
  setColour(cr, pen.ink);
  cairo_fill(cr);
}

void house(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  roundedRectPath(cr, 8.5, 14, 15, 13, 2);
  pen.sticker(rgb255(255, 244, 214));
  // The roof comes after the walls because it overlaps their upper edge.
  cairo_new_path(cr);
  cairo_move_to(cr, 4.5, 16);
  cairo_line_to(cr, 16, 5.5);
  cairo_line_to(cr, 27.5, 16);
  cairo_close_path(cr);
  pen.sticker(kRed);
  roundedRectPath(cr, 13.5, 19, 5, 8, 1.5);
  fillPath(cr, pen.ink);
}

void heart(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  cairo_new_path(cr);
  cairo_move_to(cr, 16, 27);
  cairo_curve_to(cr, 3, 18, 3.5, 6.5, 10.5, 6.5);
  cairo_curve_to(cr, 13.5, 6.5, 15.3, 8.5, 16, 10.5);
  cairo_curve_to(cr, 16.7, 8.5, 18.5, 6.5, 21.5, 6.5);
  cairo_curve_to(cr, 28.5, 6.5, 29, 18, 16, 27);
  cairo_close_path(cr);
  pen.sticker(kPink);
  pen.shine(10.5, 11, 2.6, 1.8);
}

void trophy(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  // Handles, then cup, stem and base.
  cairo_new_path(cr);
  cairo_arc(cr, 8.5, 11.5, 3.6, kPi / 2, 3 * kPi / 2);
  // Starts the right handle as a separate piece; without it a line would run from the end of the
  // left handle across to the right one.
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, 23.5, 11.5, 3.6, kPi / 2, -kPi / 2);
  cairo_set_line_width(cr, 2);
  pen.line(kGold, 2.2);
  // The cup is painted over the open ends of the handles.
  cairo_new_path(cr);
  cairo_move_to(cr, 8, 6);
  cairo_line_to(cr, 24, 6);
  cairo_curve_to(cr, 24, 15, 21, 19, 16, 19);
  cairo_curve_to(cr, 11, 19, 8, 15, 8, 6);
  cairo_close_path(cr);
  pen.sticker(kGold);
  roundedRectPath(cr, 14, 18, 4, 5, 0.5);
  pen.sticker(kGold, 3);
  roundedRectPath(cr, 9.5, 22.5, 13, 4.5, 1.5);
  pen.sticker(rgb255(230, 150, 40));
  starPath(cr, 16, 11.5, 3.6, 1.6, 5);
  fillPath(cr, rgb255(255, 250, 220));
}

void levelList(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  roundedRectPath(cr, 5, 4.5, 22, 23, 4);
  pen.sticker(rgb255(255, 252, 240));
  const Rgba dots[] = {kGreen, kGold, kRed};
  for (int i = 0; i < 3; ++i) {
    const double y = 10 + i * 6;
    circlePath(cr, 10, y, 2.2);
    fillPath(cr, dots[i], true);
    strokePath(cr, pen.ink, 1.1);
    roundedRectPath(cr, 14, y - 1.4, 9, 2.8, 1.4);
    fillPath(cr, pen.ink);
  }
}

void moreGames(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  const Rgba cols[] = {kRed, kGold, kGreen, rgb255(80, 170, 255)};
  for (int i = 0; i < 4; ++i) {
    // The index gives column and row: i = 3 is column 1 and row 1, at (17, 17).
    const double x = 5.5 + (i % 2) * 11.5, y = 5.5 + (i / 2) * 11.5;
    roundedRectPath(cr, x, y, 9.5, 9.5, 3);
    pen.sticker(cols[i], 3.2);
  }
}

void reload(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  // Most of a circle, clockwise, and a head at its end pointing on round it.
  const double cx = 16, cy = 16.5, r = 8.5;
  const double a0 = -0.30 * kPi, a1 = 1.6 * kPi;  // where the head is, and how far round the arc goes
  cairo_new_path(cr);
  // The arc ends at a0, up on the right, after a sweep of 288 degrees, which leaves a gap of 72
  // degrees for the head.
  cairo_arc(cr, cx, cy, r, a0 - a1, a0);
  pen.line(kWhite, 4.2);
  const double ex = cx + r * std::cos(a0), ey = cy + r * std::sin(a0);
  const double tx = -std::sin(a0), ty = std::cos(a0);  // the way the arc goes on
  const double nx = std::cos(a0), ny = std::sin(a0);   // outwards
  const double len = 7.5, half = 5.6;
  cairo_new_path(cr);
  // The tip lies 7.5 beyond the arc's end along its tangent, and the base reaches 5.6 to each side
  // of the arc, well past the 4.2-wide line.
  cairo_move_to(cr, ex + tx * len, ey + ty * len);
  cairo_line_to(cr, ex + nx * half, ey + ny * half);
  cairo_line_to(cr, ex - nx * half, ey - ny * half);
  cairo_close_path(cr);
  pen.sticker(kWhite, 3.6);
}

void completed(const IconPen& pen) {
  cairo_t* cr = pen.cr;
  circlePath(cr, 16, 16, 12);
  pen.sticker(kGreen);
  pen.shine(12, 10.5, 3.5, 2.2);
  cairo_new_path(cr);
  cairo_move_to(cr, 10, 16.5);
  cairo_line_to(cr, 14.5, 21);
  cairo_line_to(cr, 22.5, 11);
  pen.line(kWhite, 3.6);
}

void neutral(const IconPen& pen, int n) {
  cairo_t* cr = pen.cr;
  const Rgba soft[] = {rgb255(186, 214, 255), rgb255(255, 214, 186), rgb255(206, 240, 196), rgb255(240, 206, 255),
                       rgb255(255, 240, 176), rgb255(196, 236, 236)};
  // Colour repeats every 6 numbers and shape every 5, so a pair comes back only after 30. Number
  // 12 takes colour 0 and shape 2, the diamond. n must not be negative, as it indexes the table.
  const Rgba fill = soft[n % 6];
  switch (n % 5) {
    case 0: circlePath(cr, 16, 16, 8); break;
    case 1: roundedRectPath(cr, 8.5, 8.5, 15, 15, 4); break;
    case 2:
      cairo_new_path(cr);
      cairo_move_to(cr, 16, 6.5);
      cairo_line_to(cr, 25.5, 16);
      cairo_line_to(cr, 16, 25.5);
      cairo_line_to(cr, 6.5, 16);
      cairo_close_path(cr);
      break;
    case 3:
      cairo_new_path(cr);
      cairo_move_to(cr, 16, 7);
      cairo_line_to(cr, 25, 24);
      cairo_line_to(cr, 7, 24);
      cairo_close_path(cr);
      break;
    default:
      cairo_new_path(cr);
      for (int i = 0; i < 6; ++i) {
        const double a = kPi / 6 + i * kPi / 3;
        // The first call has no current point, and cairo then treats the line as a move, so the
        // hexagon needs no separate start.
        cairo_line_to(cr, 16 + 9 * std::cos(a), 16 + 9 * std::sin(a));
      }
      cairo_close_path(cr);
      break;
  }
  pen.sticker(fill, 3.4);
}

// Numbers without a case of their own fall through to a plain soft shape, so no cell of the sheet
// is left empty.
void paintIcon(cairo_t* cr, int n, const Palette& p) {
  const IconPen pen{cr, p.ink};
  switch (n) {
    case 3: reload(pen); break;
    case 6: arrowPath(cr, true); pen.sticker(kWhite); break;
    case 7:  // plus
      cairo_new_path(cr);
      cairo_move_to(cr, 16, 7);
      cairo_line_to(cr, 16, 25);
      cairo_move_to(cr, 7, 16);
      cairo_line_to(cr, 25, 16);
      // Both strokes are in one path, so the ink goes under the whole sign; stroked one by one,
      // the second outline would cut across the first bar.
      pen.line(kGreen, 5.4);
      break;
    case 8:  // minus
      cairo_new_path(cr);
      cairo_move_to(cr, 7, 16);
      cairo_line_to(cr, 25, 16);
      pen.line(kRed, 5.4);
      break;
    case 9: padlock(pen, true, kGreen); break;
    case 10: house(pen); break;
    case 11: gear(pen); break;
    case 14: moreGames(pen); break;
    case 15: completed(pen); break;
    case 16:  // times
      cairo_new_path(cr);
      cairo_move_to(cr, 9, 9);
      cairo_line_to(cr, 23, 23);
      cairo_move_to(cr, 23, 9);
      cairo_line_to(cr, 9, 23);
      pen.line(kOrange, 5.4);
      break;
    case 20: padlock(pen, false, kGold); break;
    case 27: heart(pen); break;
    case 40: levelList(pen); break;
    case 41: trophy(pen); break;
    case 43: arrowPath(cr, false); pen.sticker(kWhite); break;
    case 44:  // division
      cairo_new_path(cr);
      cairo_move_to(cr, 7.5, 16);
      cairo_line_to(cr, 24.5, 16);
      pen.line(kPurple, 4.6);
      for (double y : {8.5, 23.5}) {
        circlePath(cr, 16, y, 3.1);
        pen.sticker(kPurple, 3.6);
      }
      break;
    case 45:
      starPath(cr, 16, 16.5, 13, 5.8, 5);
      pen.sticker(kGold);
      pen.shine(12.5, 12.5, 2.4, 1.6);
      break;
    default: neutral(pen, n); break;
  }
}

void paintIcons(cairo_t* cr, int theme) {
  const Palette p = palette(theme);
  // Like the frames, icons are numbered from 1 up to and including the count.
  for (int n = 1; n <= g::kIconCount; ++n) {
    const g::FrameOrigin o = g::iconOrigin(n);
    cairo_save(cr);
    cairo_rectangle(cr, o.x, o.y, g::kIconSize, g::kIconSize);
    // The clip keeps a thick outline from running into the next icon, since this sheet gets no
    // filled ring.
    cairo_clip(cr);
    cairo_translate(cr, o.x, o.y);
    paintIcon(cr, n, p);
    // Without this the shifts would add up and the clips would shrink to nothing from the second
    // icon on.
    cairo_restore(cr);
  }
}

// ---- files ----

// Writes base.png to base@4x.png, each on its own thread; `after` may touch the pixels.
bool writeSheet(const std::filesystem::path& dir, const std::string& base, int size,
                const std::function<void(cairo_t*)>& paint, bool extend) {
  // One element per density, each written by a single thread. They are separate objects in memory,
  // so no lock is needed; a std::vector<bool> would pack them into shared bits. Each starts as
  // false.
  std::array<bool, kMaxDensity> ok{};
  {
    // The threads are joined when this vector leaves the block, so everything they hold by
    // reference outlives them and ok is complete before it is read.
    std::vector<std::jthread> workers;
    for (int factor = 1; factor <= kMaxDensity; ++factor)
      workers.emplace_back([&, factor] {
        // factor is captured by value because the loop goes on changing it while the threads run.
        const std::filesystem::path file = dir / densityFileName(base, factor);
        SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size * factor, size * factor));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
          std::fprintf(stderr, "assetgen: cannot make a picture for %s\n", file.string().c_str());
          return;
        }
        {
          // The context has its own block so that it is gone before the pixels are edited and
          // written.
          ContextPtr cr(cairo_create(s.get()));
          cairo_scale(cr.get(), factor, factor);
          // Called from four threads at once, so paint must not change anything shared; the
          // callbacks here build their palette and pictures afresh in each call.
          paint(cr.get());
          // Cairo keeps the first error in the context and ignores later drawing, so one check at
          // the end covers the whole picture.
          if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "assetgen: drawing %s failed: %s\n", file.string().c_str(),
                         cairo_status_to_string(cairo_status(cr.get())));
            return;
          }
        }
        if (extend) extendFrames(s.get(), factor);
        const cairo_status_t st = cairo_surface_write_to_png(s.get(), file.string().c_str());
        if (st != CAIRO_STATUS_SUCCESS) {
          std::fprintf(stderr, "assetgen: cannot write %s: %s\n", file.string().c_str(), cairo_status_to_string(st));
          return;
        }
        // Reached only when all steps went through; the early returns leave the element false.
        ok[static_cast<std::size_t>(factor - 1)] = true;
      });
  }
  bool all = true;
  for (bool b : ok) all = all && b;
  return all;
}

}  // namespace

bool writeGuiArt(const std::filesystem::path& themeDir, int themeNumber) {
  // Stops before any file is touched, so a bad number never ends up drawn in the colours of theme
  // 3.
  if (themeNumber < 1 || themeNumber > 5) {
    std::fprintf(stderr, "assetgen: there is no theme_%d\n", themeNumber);
    return false;
  }
  const bool widgets = writeSheet(
      themeDir, "gfx_widgets", g::kSheetSize, [themeNumber](cairo_t* cr) { paintWidgets(cr, themeNumber); }, true);
  const bool icons = writeSheet(
      themeDir, "gfx_icons", g::kIconSheetSize, [themeNumber](cairo_t* cr) { paintIcons(cr, themeNumber); }, false);
  // Both sheets have been tried by now, so a failure in the first does not keep the second from
  // being written and its own problems from being printed.
  return widgets && icons;
}
