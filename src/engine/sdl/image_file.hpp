// Decoding a picture file, once its header has shown it is one of ours and of a sane size.
#pragma once
#include <string>

#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {

// The picture in `file` (PNG or BMP, told by its header); null when it cannot be read, and then
// why, naming the file, when asked. A file that is not a regular one, is longer than any art or
// says it holds more pixels than any art is refused before anything of it is decoded.
SurfacePtr loadImage(const std::string& file, std::string* why = nullptr);

}  // namespace zorbel::engine::sdl
