// Reading and writing PNG files as plain RGBA pictures.
#include "engine/sdl/pixel_image.hpp"

#include <SDL_image.h>

#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine {

// Copies pictures between image files and PixelImage through SDL surfaces, which SurfacePtr frees
// on every return. Reading decodes, converts to one byte layout and copies pixel by pixel; writing
// checks the size, fills a surface in that same layout and encodes it. Both set `error` only on
// failure.
std::optional<PixelImage> readPng(const std::filesystem::path& file, std::string& error) {
  sdl::SurfacePtr loaded(IMG_Load(file.string().c_str()));
  if (!loaded) {
    error = "cannot read " + file.string() + ": " + sdl::lastError();
    return std::nullopt;
  }
  // RGBA32 means bytes in the order R, G, B, A on any endianness, so offsets 0 to 3 below hold
  // whatever layout the file decoded to.
  sdl::SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) {
    error = "cannot convert " + file.string() + ": " + sdl::lastError();
    return std::nullopt;
  }
  PixelImage out(rgba->w, rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    // Rows lie pitch bytes apart, which can exceed 4 * w.
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) out.at(x, y) = Color{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
  return out;
}

bool writePng(const PixelImage& image, const std::filesystem::path& file, std::string& error) {
  // The fields are public and can disagree: a 3 x 2 picture needs exactly 6 pixels, or the loops
  // below would read past the vector.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    error = "cannot write " + file.string() + ": the picture is empty";
    return false;
  }
  sdl::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) {
    error = "cannot write " + file.string() + ": " + sdl::lastError();
    return false;
  }
  for (int y = 0; y < image.height; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < image.width; ++x) {
      const Color c = image.at(x, y);
      row[4 * x] = c.r;
      row[4 * x + 1] = c.g;
      row[4 * x + 2] = c.b;
      row[4 * x + 3] = c.a;
    }
  }
  if (IMG_SavePNG(s.get(), file.string().c_str()) != 0) {
    error = "cannot write " + file.string() + ": " + sdl::lastError();
    return false;
  }
  return true;
}

}  // namespace zorbel::engine
