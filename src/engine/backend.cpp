// The window geometry shared by every backend.
#include "engine/backend.hpp"

#include <algorithm>
#include <cstdint>

namespace zorbel::engine {

PixelRect letterbox(int windowW, int windowH, int screenW, int screenH) {
  if (windowW <= 0 || windowH <= 0) return {};
  if (screenW <= 0 || screenH <= 0) return {0, 0, windowW, windowH};
  // Cross-multiplied in 64 bits, so no size can overflow or round the aspect the wrong way.
  const std::int64_t wide = static_cast<std::int64_t>(windowW) * screenH;
  const std::int64_t tall = static_cast<std::int64_t>(windowH) * screenW;
  PixelRect r;
  if (wide > tall) {
    r.h = windowH;
    r.w = static_cast<int>(std::max<std::int64_t>(1, (tall + screenH / 2) / screenH));
  } else {
    r.w = windowW;
    r.h = static_cast<int>(std::max<std::int64_t>(1, (wide + screenW / 2) / screenW));
  }
  r.x = (windowW - r.w) / 2;
  r.y = (windowH - r.h) / 2;
  return r;
}

int Backend::drive(const Turn& turn) {
  std::vector<InputEvent> input;
  while (auto waitMs = turn(input)) {
    input.clear();
    waitEvents(*waitMs, input);
  }
  return 0;
}

}  // namespace zorbel::engine
