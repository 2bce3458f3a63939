// Finding asset files by scale suffix and making images and texts from them.
#include "engine/assets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace zorbel::engine {

std::optional<std::pair<int, int>> readPngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::array<unsigned char, 24> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  if (in.gcount() != static_cast<std::streamsize>(h.size())) return std::nullopt;
  static constexpr std::array<unsigned char, 8> sig{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (h[i] != sig[i]) return std::nullopt;
  auto be32 = [&](std::size_t o) {
    return (static_cast<std::uint32_t>(h[o]) << 24) | (static_cast<std::uint32_t>(h[o + 1]) << 16) |
           (static_cast<std::uint32_t>(h[o + 2]) << 8) | static_cast<std::uint32_t>(h[o + 3]);
  };
  const std::uint32_t w = be32(16), hh = be32(20);
  if (w == 0 || hh == 0 || w > 1u << 16 || hh > 1u << 16) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(w), static_cast<int>(hh)};
}

namespace {

// A PNG may come with an uncompressed BMP twin of the same name, which decodes many
// times faster; the twin is drawn when it is there.
std::filesystem::path withRawTwin(std::filesystem::path file) {
  if (file.extension() != ".png") return file;
  std::filesystem::path twin = file;
  twin.replace_extension(".bmp");
  std::error_code ec;
  return std::filesystem::is_regular_file(twin, ec) ? twin : file;
}

}  // namespace

std::filesystem::path Assets::bestImageFile(const std::string& file, double pixelScale) const {
  const int want = std::isfinite(pixelScale) ? static_cast<int>(std::ceil(std::clamp(pixelScale, 0.0, 8.0) - 0.01)) : 1;
  const std::filesystem::path plain = root_ / file;
  if (want >= 2) {
    const std::string stem = plain.stem().string();
    const std::string ext = plain.extension().string();
    for (int s = std::min(want, 4); s >= 2; --s) {
      std::filesystem::path alt = plain.parent_path() / (stem + "@" + std::to_string(s) + "x" + ext);
      std::error_code ec;
      if (std::filesystem::exists(alt, ec)) return withRawTwin(alt);
    }
  }
  return withRawTwin(plain);
}

std::optional<std::pair<int, int>> Assets::imageSize(const std::string& file) const {
  auto it = sizes_.find(file);
  if (it != sizes_.end()) return it->second;
  auto size = readPngSize(root_ / file);
  // A file still on its way is not missing yet.
  if (size || !arriving()) sizes_.emplace(file, size);
  return size;
}

void Assets::reportMissing(const std::string& what) const {
  if (reported_.insert(what).second) log_.line("missing or unreadable asset: " + what);
}

std::unique_ptr<Image> Assets::newImage(const std::string& file) const {
  auto size = imageSize(file);
  if (!size) {
    reportMissing(file);
    return std::make_unique<Image>(file, 32, 32, true);
  }
  return std::make_unique<Image>(file, size->first, size->second, false);
}

std::unique_ptr<Image> Assets::newImage(const std::string& file, double w, double h) const {
  const bool missing = !imageSize(file).has_value();
  if (missing) reportMissing(file);
  return std::make_unique<Image>(file, w, h, missing);
}

std::unique_ptr<Text> Assets::newText(std::string text, std::string font, double size) const {
  return std::make_unique<Text>(measurer_, std::move(text), std::move(font), size);
}

}  // namespace zorbel::engine
