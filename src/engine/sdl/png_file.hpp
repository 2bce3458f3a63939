// Writes a surface as a PNG file, whole or not at all.
#pragma once
#include <filesystem>
#include <string>

struct SDL_Surface;

namespace zorbel::engine::sdl {

// Writes the surface as a PNG that replaces `file` only when whole: encoded in memory, written to a
// temporary file beside it, flushed and renamed. False, with the reason, when any step fails; then
// nothing new is left at `file` or beside it.
bool savePngWhole(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);

}  // namespace zorbel::engine::sdl
