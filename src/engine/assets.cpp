// Finding asset files by scale suffix and making images and texts from them.
#include "engine/assets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "engine/files.hpp"

namespace zorbel::engine {

// Turns asset names into files to load and into display objects. The file to draw is sought from
// the sharpest wanted art down to the plain one, while an image's own size comes from the plain
// file's PNG header alone, so it does not depend on the scale. The newImage methods go through
// imageSize, which caches its answer and keeps the reason for a bad header in refused_;
// reportMissing looks there, so the size has to be asked for before the report.
std::optional<std::string> refusedImageSize(std::int64_t w, std::int64_t h) {
  if (w <= 0 || h <= 0) return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
  // The sides are tested first, which keeps w * h well within 64 bits. 8192 x 2048 is exactly
  // 16777216 pixels and passes; 8192 x 2049 is refused though each side is allowed.
  if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels)
    return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than art may be (" +
           std::to_string(kMaxImageSide) + " a side, " + std::to_string(kMaxImagePixels) + " in all)";
  return std::nullopt;
}

// On success, or when the file is absent, why is left as it was, so callers pass it in empty.
std::optional<std::string> readAssetHead(const std::filesystem::path& file, std::size_t headBytes, std::string& why) {
  SmallFile head = readFileHead(file, kMaxAssetBytes, headBytes);
  if (!head.bytes && !head.absent) why = head.why;
  return std::move(head.bytes);
}

std::optional<std::pair<int, int>> readPngSize(const std::filesystem::path& file, std::string* why) {
  std::string reason;
  const auto head = readAssetHead(file, 24, reason);
  const auto refuse = [&](std::string r) -> std::optional<std::pair<int, int>> {
    if (why != nullptr) *why = std::move(r);
    return std::nullopt;
  };
  if (!head) return refuse(reason);
  if (head->size() < 24) return refuse("not a PNG file");
  const auto* h = reinterpret_cast<const unsigned char*>(head->data());
  static constexpr std::array<unsigned char, 8> sig{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (h[i] != sig[i]) return refuse("not a PNG file");
  auto be32 = [&](std::size_t o) {
    return (static_cast<std::uint32_t>(h[o]) << 24) | (static_cast<std::uint32_t>(h[o + 1]) << 16) |
           (static_cast<std::uint32_t>(h[o + 2]) << 8) | static_cast<std::uint32_t>(h[o + 3]);
  };
  // The signature takes 8 bytes and the first chunk's length and type another 8, so the width
  // starts at byte 16 and the height at 20. Bytes 00 00 02 80 give 640. In 64 bits a value beyond
  // int stays positive and is refused before the casts below.
  const std::int64_t w = be32(16), hh = be32(20);
  if (auto r = refusedImageSize(w, hh)) return refuse(*r);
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
  // Rounds up, less a hair: 2.005 wants 2, but 2.5 wants 3. The clamp comes before the cast
  // because a huge double does not fit an int; NaN and infinity want the plain file.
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

// Failures are cached as well, so a file that appears after a failed lookup stays missing, unless
// files were still arriving at the time; then the next call reads the header again.
std::optional<std::pair<int, int>> Assets::imageSize(const std::string& file) const {
  auto it = sizes_.find(file);
  if (it != sizes_.end()) return it->second;
  std::string why;
  auto size = readPngSize(root_ / file, &why);
  // A file still on its way is not missing yet.
  if (size || !arriving()) sizes_.emplace(file, size);
  // Only a file that is there says why it was not taken; a missing one says so by itself.
  std::error_code ec;
  if (!size && std::filesystem::exists(std::filesystem::symlink_status(root_ / file, ec)))
    refused_[file] = (root_ / file).string() + ": " + why;
  return size;
}

void Assets::reportMissing(const std::string& what, const std::string& why) const {
  if (!reported_.insert(what).second) return;
  // A file whose header was refused says why, whoever finds it missing.
  const auto refused = refused_.find(what);
  // A reason given by the caller wins over the one imageSize kept, which is found only under the
  // same name.
  const std::string& reason = !why.empty() || refused == refused_.end() ? why : refused->second;
  log_.line("missing or unreadable asset: " + what + (reason.empty() ? "" : " (" + reason + ")"));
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
