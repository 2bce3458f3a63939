// TrueType fonts by name and pixel size, and text measures from them.
#include "engine/sdl/sdl_fonts.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets.hpp"

namespace zorbel::engine::sdl {

TTF_Font* Fonts::get(const std::string& name, int pixels) {
  const auto key = std::make_pair(name, pixels);
  if (auto it = open_.find(key); it != open_.end()) return it->second.get();
  if (failed_.count(name) != 0) return nullptr;
  const auto file = assets_.fontFile(name);
  // Looked at first as any asset is: a FIFO in its place would hold the open for ever.
  std::string why;
  FontPtr font(readAssetHead(file, 0, why) ? TTF_OpenFont(file.string().c_str(), pixels) : nullptr);
  if (!font) {
    failed_.insert(name);
    assets_.reportMissing(file.filename().string(), why.empty() ? why : file.string() + ": " + why);
    return nullptr;
  }
  // Light hinting keeps advances proportional, so a line measured large fits when drawn small.
  TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT_SUBPIXEL);
  TTF_Font* raw = font.get();
  open_.emplace(key, std::move(font));
  return raw;
}

TextSize FontMeasurer::estimate(double size, const std::string& text) {
  return {0.55 * size * static_cast<double>(text.size()), 1.2 * size};
}

TextSize FontMeasurer::measure(const std::string& font, double size, const std::string& text) const {
  if (!(size > 0)) return {0, 0};
  constexpr double kOversample = 4;
  const int pixels = static_cast<int>(std::clamp(std::lround(size * kOversample), 1L, 2000L));
  TTF_Font* f = fonts_.get(font, pixels);
  if (f == nullptr) return estimate(size, text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return estimate(size, text);
  const double k = size / pixels;
  return {w * k, h * k};
}

}  // namespace zorbel::engine::sdl
