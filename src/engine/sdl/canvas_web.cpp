// The browser build's canvas (built only there): the compositor's boxes put on the page's 2D canvas.
#include "engine/sdl/canvas_web.hpp"

#include <emscripten.h>

#include <algorithm>

// putImageData takes RGBA bytes with their alpha; one ImageData a box, viewing wasm memory.
EM_JS(void, zorbel_put_box, (const void* rgba, int x, int y, int w, int h), {
  var canvas = Module['canvas'];
  if (!Module['zorbelCtx'] || Module['zorbelCtxCanvas'] !== canvas) {
    // The context is kept on Module and fetched again only when the page has put another canvas
    // there.
    Module['zorbelCtx'] = canvas.getContext('2d', {alpha : false});
    Module['zorbelCtxCanvas'] = canvas;
  }
  Module['zorbelCtx'].putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h), x, y);
});

// Asks with the same alpha setting as the drawing code, since the first getContext call on a
// canvas fixes its attributes.
EM_JS(int, zorbel_canvas_ready, (), {
  var canvas = Module['canvas'];
  return canvas && canvas.getContext && canvas.getContext('2d', {alpha : false}) ? 1 : 0;
});

// The page's handler is optional; without one the call does nothing.
EM_JS(void, zorbel_ended, (), {
  if (Module['onGameEnded']) Module['onGameEnded']();
});

EM_JS(void, zorbel_sleeping, (int asleep), { Module['zorbelSleeping'] = asleep != 0; });

namespace zorbel::engine::web {

bool canvasReady() { return zorbel_canvas_ready() != 0; }

void showBoxes(const SDL_Surface& frame, const std::vector<SDL_Rect>& boxes, std::vector<std::uint32_t>& scratch) {
  for (const SDL_Rect& b : boxes) {
    // Cuts the box to the frame: x = -5 with width 20 leaves columns 0 to 14.
    const int x0 = std::max(0, b.x), y0 = std::max(0, b.y);
    const int x1 = std::min(frame.w, b.x + b.w), y1 = std::min(frame.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) continue;
    const int w = x1 - x0, h = y1 - y0;
    // One buffer serves every box in turn, which works because putImageData has taken the pixels
    // before the call returns.
    scratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::uint32_t* out = scratch.data();
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(frame.pixels) + y * frame.pitch);
      for (int x = x0; x < x1; ++x) {
        // Red and blue change places and alpha is forced full: 0x00112233 becomes 0xFF332211,
        // which little-endian wasm memory holds as the bytes 11 22 33 FF.
        const std::uint32_t p = row[x];  // 0x..RRGGBB
        *out++ = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
      }
    }
    zorbel_put_box(scratch.data(), x0, y0, w, h);
  }
}

void ended() { zorbel_ended(); }

void sleeping(bool asleep) { zorbel_sleeping(asleep ? 1 : 0); }

}  // namespace zorbel::engine::web
