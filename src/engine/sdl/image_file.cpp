// Decoding a picture file by its name's type.
#include "engine/sdl/image_file.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>

namespace zorbel::engine::sdl {

SurfacePtr loadImage(const std::string& file) {
  SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
  if (stream == nullptr) return nullptr;
  // Told the type, the loader skips asking every other format whether the file is theirs,
  // which costs a read and two seeks each.
  const std::size_t dot = file.rfind('.');
  std::string type = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
  if (type != "PNG" && type != "BMP") type.clear();
  return SurfacePtr(IMG_LoadTyped_RW(stream, 1, type.empty() ? nullptr : type.c_str()));
}

}  // namespace zorbel::engine::sdl
