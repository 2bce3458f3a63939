// The font of each line: the first font for what it covers, the second for Cyrillic and Greek, never a blank box.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/sdl/sdl_fonts.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {
namespace {

// Every character of a UTF-8 line drawn by font, as a list of the code points it lacks.
std::vector<Uint32> missing(TTF_Font* font, const std::string& text) {
  std::vector<Uint32> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    Uint32 cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(n);
    if (cp != ' ' && !TTF_GlyphIsProvided32(font, cp)) out.push_back(cp);
  }
  return out;
}

TEST(FontChoice, EachLineIsDrawnWholeInAFontThatHasAllItsCharacters) {
  TtfSession ttf;
  Log log;
  Assets assets(ZORBEL_TEST_ASSET_DIR, log);
  assets.setFallbackFont("Harrowprint", "Comfortaa");
  Fonts fonts(assets);
  struct Case {
    const char* text;
    const char* font;
  } cases[] = {
      {"New Game?    Level 7", "Harrowprint"},
      {"Größe, Ñandú, Łódź, çağ, Åsa, São", "Harrowprint"},
      {"8 \xC3\xB7 2 = ?", "Harrowprint"},
      {"Меню игры", "Comfortaa"},
      {"Ґанок, їжак, є", "Comfortaa"},
      {"Πίσω, Ρυθμίσεις", "Comfortaa"},
      {"Уровень 12", "Comfortaa"},
  };
  for (const auto& c : cases) {
    const std::string chosen = fonts.fontFor("Harrowprint", c.text);
    EXPECT_EQ(chosen, c.font) << c.text;
    TTF_Font* f = fonts.get(chosen, 16);
    ASSERT_NE(f, nullptr) << chosen;
    EXPECT_TRUE(missing(f, c.text).empty()) << c.text << " lacks a glyph in " << chosen;
  }
  // Without a second font every line keeps the first.
  Assets plain(ZORBEL_TEST_ASSET_DIR, log);
  Fonts only(plain);
  EXPECT_EQ(only.fontFor("Harrowprint", "Меню игры"), "Harrowprint");
}

}  // namespace
}  // namespace zorbel::engine::sdl
