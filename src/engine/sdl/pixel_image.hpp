// A plain RGBA picture in memory for tools and tests that read or write PNG files.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/color.hpp"

namespace zorbel::engine {

// A plain RGBA picture in memory, for tools and tests that read or write PNG files.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;  // row by row from the top left

  PixelImage() = default;
  PixelImage(int w, int h, Color fill = {0, 0, 0, 255})
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  // The pixel at (x, y); the caller keeps within the picture.
  Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Color& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a PNG file; nothing (and the reason in `error`) when it cannot.
std::optional<PixelImage> readPng(const std::filesystem::path& file, std::string& error);
// Writes a PNG file with its alpha channel; false (and the reason) when it cannot.
bool writePng(const PixelImage& image, const std::filesystem::path& file, std::string& error);

}  // namespace zorbel::engine
