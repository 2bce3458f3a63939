// The table of widget-sheet frame numbers shared by every theme and the art generator.
#pragma once
#include <array>

// The one table of widget-sheet frame numbers, shared by every theme and by the
// art generator that draws the sheets. Kept free of other engine headers so the
// generator can include it on its own.
namespace zorbel::engine::gui {

inline constexpr int kSheetSize = 512;     // 1x pixels of gfx_widgets.png
inline constexpr int kFrameSize = 40;      // one frame, and the height of a button or caption bar
inline constexpr int kFramesPerRow = 12;
inline constexpr int kIconSheetSize = 256; // 1x pixels of gfx_icons.png
inline constexpr int kIconSize = 32;
inline constexpr int kIconsPerRow = 8;
inline constexpr int kIconCount = 64;
// Pieces are drawn from the frame minus this border, which the art repeats from the
// inside, so filtering never picks up a neighbouring frame.
inline constexpr int kFrameBleed = 1;

// Three pieces of a stretchable bar: left end, stretched middle, right end.
struct BarFrames {
  int left = 0, middle = 0, right = 0;
};

// Nine pieces of a frame: corners, stretched edges, stretched background.
struct NineFrames {
  int topLeft = 0, top = 0, topRight = 0;
  int left = 0, background = 0, right = 0;
  int bottomLeft = 0, bottom = 0, bottomRight = 0;
};

struct FrameTable {
  NineFrames window;  // the top row holds the 40-unit caption bar
  int closeNormal = 0, closePressed = 0, resizeHandle = 0;
  BarFrames button, buttonPressed, buttonToggled;
  int square = 0, squarePressed = 0, squareToggled = 0;
  int dragButton = 0, dragButtonPressed = 0;
  BarFrames sliderTrack;
  int sliderKnob = 0;
  BarFrames bubble;
  int bubbleTail = 0;  // the point under the bubble's middle
  int switchLeft = 0, switchRight = 0, switchKnob = 0;
  // Kinds this game does not use, kept so a theme is complete.
  NineFrames container;
  int checkOff = 0, checkOn = 0, radioOff = 0, radioOn = 0;
  BarFrames input, listItem, progressTrack, progressFill;
};

// Frames are numbered from 1, left to right, then top to bottom, 12 to a row.
inline constexpr FrameTable kFrameTable{
    .window = {1, 2, 3, 4, 5, 6, 7, 8, 9},
    .closeNormal = 10,
    .closePressed = 11,
    .resizeHandle = 12,
    .button = {13, 14, 15},
    .buttonPressed = {16, 17, 18},
    .buttonToggled = {19, 20, 21},
    .square = 22,
    .squarePressed = 23,
    .squareToggled = 24,
    .dragButton = 25,
    .dragButtonPressed = 26,
    .sliderTrack = {27, 28, 29},
    .sliderKnob = 30,
    .bubble = {31, 32, 33},
    .bubbleTail = 34,
    .switchLeft = 35,
    .switchRight = 36,
    .switchKnob = 37,
    .container = {38, 39, 40, 41, 42, 43, 44, 45, 46},
    .checkOff = 47,
    .checkOn = 48,
    .radioOff = 49,
    .radioOn = 50,
    .input = {51, 52, 53},
    .listItem = {54, 55, 56},
    .progressTrack = {57, 58, 59},
    .progressFill = {60, 61, 62},
};

inline constexpr int kLastFrame = 62;

struct FrameOrigin {
  int x = 0, y = 0;
};

// The top-left of frame n (from 1) in the sheet's 1x pixels.
constexpr FrameOrigin frameOrigin(int n) {
  return {((n - 1) % kFramesPerRow) * kFrameSize, ((n - 1) / kFramesPerRow) * kFrameSize};
}

// The top-left of icon n (from 1) in the icon sheet's 1x pixels.
constexpr FrameOrigin iconOrigin(int n) {
  return {((n - 1) % kIconsPerRow) * kIconSize, ((n - 1) / kIconsPerRow) * kIconSize};
}

}  // namespace zorbel::engine::gui
