// The browser build's canvas: the compositor's boxes put on the page's 2D canvas.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace zorbel::engine::web {

// Whether the page has a canvas with a 2D context to show frames on.
bool canvasReady();
// Puts the boxes of `frame` (32-bit XRGB, the canvas's size) on the canvas, converting
// each to the canvas's RGBA bytes through `scratch`.
void showBoxes(const SDL_Surface& frame, const std::vector<SDL_Rect>& boxes, std::vector<std::uint32_t>& scratch);
// Tells the page that the game has ended (its loop stopped).
void ended();
// Tells the page whether the game sleeps between events (so that input must wake it).
void sleeping(bool asleep);

}  // namespace zorbel::engine::web
