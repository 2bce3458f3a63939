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

namespace {

// Whether font has a glyph for every character of the UTF-8 text (a broken sequence counts as one it lacks).
bool coversAll(TTF_Font* font, const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return false;
    Uint32 cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (cp < 0x20) continue;
    if (!TTF_GlyphIsProvided32(font, cp)) return false;
  }
  return true;
}

}  // namespace

std::string Fonts::fontFor(const std::string& name, const std::string& text) {
  const auto fallback = assets_.fallbackFont(name);
  if (!fallback) return name;
  // Plain ASCII is always the first font's.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return name;
  const auto key = std::make_pair(name, text);
  if (const auto it = chosen_.find(key); it != chosen_.end()) return it->second;
  TTF_Font* first = get(name, 16);
  TTF_Font* second = get(*fallback, 16);
  std::string pick = name;
  if (first != nullptr && !coversAll(first, text) && second != nullptr && coversAll(second, text)) pick = *fallback;
  if (chosen_.size() > 4096) chosen_.clear();
  chosen_.emplace(key, pick);
  return pick;
}

// Counts bytes, so multi-byte UTF-8 letters widen the guess; "abcd" at size 20 gives 44 by 24.
TextSize FontMeasurer::estimate(double size, const std::string& text) {
  return {0.55 * size * static_cast<double>(text.size()), 1.2 * size};
}

TextSize FontMeasurer::measure(const std::string& font, double size, const std::string& text) const {
  if (!(size > 0)) return {0, 0};
  constexpr double kOversample = 4;
  const int pixels = static_cast<int>(std::clamp(std::lround(size * kOversample), 1L, 2000L));
  TTF_Font* f = fonts_.get(fonts_.fontFor(font, text), pixels);
  if (f == nullptr) return estimate(size, text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return estimate(size, text);
  const double k = size / pixels;
  return {w * k, h * k};
}

}  // namespace zorbel::engine::sdl
