// Decoding a picture file, once its header has shown it is one of ours and of a sane size.
#include "engine/sdl/image_file.hpp"

#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>

#include "engine/assets.hpp"
#include "engine/files.hpp"

namespace zorbel::engine::sdl {

namespace {

std::uint32_t be32(const std::string& b, std::size_t o) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[o])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[o + 3]));
}

std::uint32_t le(const std::string& b, std::size_t o, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[o + static_cast<std::size_t>(i)]);
  return v;
}

// The picture's format and size from its header, or why it is not taken. Only PNG and BMP are
// ours; any other decoder SDL_image carries is never asked.
std::optional<std::string> refusedHeader(const std::string& b, const char*& type) {
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0 && b.compare(12, 4, "IHDR") == 0) {
    type = "PNG";
    return refusedImageSize(be32(b, 16), be32(b, 20));
  }
  if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    type = "BMP";
    const std::uint32_t header = le(b, 14, 4);
    if (header == 12) return refusedImageSize(le(b, 18, 2), le(b, 20, 2));
    // Rows stored top-down give a negative height.
    const auto w = static_cast<std::int32_t>(le(b, 18, 4)), h = static_cast<std::int32_t>(le(b, 22, 4));
    return refusedImageSize(w, std::abs(static_cast<std::int64_t>(h)));
  }
  return "not a PNG or BMP picture";
}

}  // namespace

SurfacePtr loadImage(const std::string& file, std::string* why) {
  // A regular file of a bounded length, opened without waiting on a FIFO or a device.
  const SmallFile read = readSmallFile(file, kMaxAssetBytes);
  std::optional<std::string> refused;
  const char* type = nullptr;
  if (!read.bytes)
    refused = read.why;
  else
    refused = refusedHeader(*read.bytes, type);
  if (refused) {
    if (why != nullptr) *why = file + ": " + *refused;
    return nullptr;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(read.bytes->data(), static_cast<int>(read.bytes->size()));
  if (stream == nullptr) return nullptr;
  SurfacePtr out(IMG_LoadTyped_RW(stream, 1, type));
  if (!out && why != nullptr) *why = file + ": " + lastError();
  return out;
}

}  // namespace zorbel::engine::sdl
