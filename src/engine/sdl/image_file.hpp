// Decoding a picture file by its name's type.
#pragma once
#include <string>

#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {

// The picture in `file` (PNG or BMP, told by its name); null when it cannot be read.
SurfacePtr loadImage(const std::string& file);

}  // namespace zorbel::engine::sdl
