// The asset finder: picks @2x..@4x art by content scale and makes display objects.
#pragma once
#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/log.hpp"

namespace zorbel::engine {

// Finds asset files and makes display objects from them. A missing file is
// reported once by name and stands in as a placeholder.
class Assets {
 public:
  Assets(std::filesystem::path root, Log& log) : root_(std::move(root)), log_(log) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

  // Device pixels per content unit; picks the @2x, @3x or @4x file where one exists.
  void setContentScale(double scale) { contentScale_ = scale; }
  double contentScale() const { return contentScale_; }
  // The file to load for an image at the current content scale.
  std::filesystem::path bestImageFile(const std::string& file) const { return bestImageFile(file, contentScale_); }
  // The same for a picture drawn at `pixelScale` device pixels per content unit: the nearest
  // @Nx file at or below it, or that file's uncompressed .bmp twin where there is one.
  std::filesystem::path bestImageFile(const std::string& file, double pixelScale) const;
  // Pixel size of the plain (1x) file, read from its header; nothing when it is missing.
  std::optional<std::pair<int, int>> imageSize(const std::string& file) const;

  void setMeasurer(const TextMeasurer* m) { measurer_ = m; }
  const TextMeasurer* measurer() const { return measurer_; }

  // An image at its own size (a missing file gives a 32 x 32 placeholder).
  std::unique_ptr<Image> newImage(const std::string& file) const;
  // An image stretched to w x h content units.
  std::unique_ptr<Image> newImage(const std::string& file, double w, double h) const;
  std::unique_ptr<Text> newText(std::string text, std::string font, double size) const;

  // The font file for a font name ("Serif" -> Serif.ttf).
  std::filesystem::path fontFile(const std::string& font) const { return root_ / (font + ".ttf"); }

  // A second font for the characters the first lacks (Cyrillic, Greek); each line is drawn whole in one of them.
  void setFallbackFont(const std::string& font, std::string fallback) { fallbacks_[font] = std::move(fallback); }
  // The fallback of font, or nothing.
  std::optional<std::string> fallbackFont(const std::string& font) const {
    const auto it = fallbacks_.find(font);
    return it == fallbacks_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }

  Log& log() const { return log_; }
  // Reports a missing or unreadable file once per run, with why when it is known (given, or
  // found when its header was read).
  void reportMissing(const std::string& what, const std::string& why = {}) const;

  // Whether some of the files are still on their way (a page downloads its art while the
  // first screen shows); the platform answers through `arriving`. Never, when unset.
  void setArriving(std::function<bool()> arriving) { arriving_ = std::move(arriving); }
  bool arriving() const { return arriving_ && arriving_(); }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> fallbacks_;
  Log& log_;
  double contentScale_ = 1;
  const TextMeasurer* measurer_ = nullptr;
  mutable std::map<std::string, std::optional<std::pair<int, int>>> sizes_;
  mutable std::map<std::string, std::string> refused_;  // why a file's header was not taken
  mutable std::set<std::string> reported_;
  std::function<bool()> arriving_;
};

// Bounds on an art or sound file, checked before anything of it is decoded: far above the
// biggest art at 4x (2048 x 2048 pixels, a 9.4 MB raw twin), far below a decompression bomb.
inline constexpr std::size_t kMaxAssetBytes = std::size_t{64} << 20;
inline constexpr std::int64_t kMaxImageSide = 8192;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{4096} * 4096;

// Why a picture of w x h pixels is refused; nothing when it is within the bounds.
std::optional<std::string> refusedImageSize(std::int64_t w, std::int64_t h);

// The first headBytes of an asset file: a regular file of at most kMaxAssetBytes, opened
// without waiting on a FIFO or a device; nothing, and why (empty when nothing is there at
// all), when it is not such a file.
std::optional<std::string> readAssetHead(const std::filesystem::path& file, std::size_t headBytes, std::string& why);

// Reads the pixel size from a PNG file's header; nothing when it is not a PNG, or not one
// within the bounds (why, when asked, says which).
std::optional<std::pair<int, int>> readPngSize(const std::filesystem::path& file, std::string* why = nullptr);

}  // namespace zorbel::engine
