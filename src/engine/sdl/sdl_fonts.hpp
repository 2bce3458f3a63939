// Open TrueType fonts by name and pixel size, and the text measurer over them.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/display/text.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine {
class Assets;
}

namespace zorbel::engine::sdl {

// Open TrueType fonts by (name, pixel size). A font file that cannot be opened is
// reported once and asked for no more.
class Fonts {
 public:
  explicit Fonts(const Assets& assets) : assets_(assets) {}
  // The font at `pixels` pixels high, or nullptr when its file is missing or unreadable.
  TTF_Font* get(const std::string& name, int pixels);
  // The font a line of text is drawn in: `name`, unless it lacks one of the line's characters and its fallback
  // has them all; never a font that would draw a missing-glyph box where the other would not.
  std::string fontFor(const std::string& name, const std::string& text);

 private:
  const Assets& assets_;
  std::map<std::pair<std::string, int>, FontPtr> open_;
  std::set<std::string> failed_;
  std::map<std::pair<std::string, std::string>, std::string> chosen_;
};

// Measures text with the real font at a large size, so that sizes do not jump with hinting.
class FontMeasurer final : public TextMeasurer {
 public:
  explicit FontMeasurer(Fonts& fonts) : fonts_(fonts) {}
  TextSize measure(const std::string& font, double size, const std::string& text) const override;

  // The size a line would have without its font.
  static TextSize estimate(double size, const std::string& text);

 private:
  Fonts& fonts_;
};

}  // namespace zorbel::engine::sdl
