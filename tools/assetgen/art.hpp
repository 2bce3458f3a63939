// The asset generator's parts and the record of written files.
#pragma once
// The generator's parts: what each writes and how written files are recorded.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "draw_util.hpp"

namespace assetgen {

// Collects the files written under the output folder and counts the failures.
class AssetLog {
 public:
  explicit AssetLog(std::filesystem::path root);

  // The output folder every recorded path is relative to.
  const std::filesystem::path& root() const { return root_; }
  // Records a written file given by its path under root; a file already recorded is kept once.
  void wrote(const std::filesystem::path& file);
  // Counts one failure; its diagnostic line has already been printed.
  void failed() { ++failures_; }
  // Records ok ? nothing : one failure, and passes ok on.
  bool check(bool ok);
  // Paints all four densities of base into root/relDir and records them; with rawTwin
  // each also as an uncompressed BMP (see writePng).
  bool pngSet(const std::filesystem::path& relDir, std::string_view base, int width, int height,
              const Painter& paint, bool rawTwin = false);
  // Makes root/relDir (and its parents); a failure is printed and counted.
  bool makeDir(const std::filesystem::path& relDir);
  // root/relDir, where "." or an empty relDir is root itself.
  std::filesystem::path dirOf(const std::filesystem::path& relDir) const;

  // Relative paths, in the order written.
  const std::vector<std::string>& files() const { return files_; }
  std::size_t failures() const { return failures_; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> files_;
  std::size_t failures_ = 0;
};

// The play screen's pictures: background, marker, particles, shimmer, cube, explosion.
void writeGameArt(AssetLog& log);
// The application icon: root/icon.png (128 pixels, the window's icon) and, when iconDir is
// given, the hicolor theme's sizes 16 to 512 and a scalable SVG under iconDir/hicolor.
void writeAppIcons(AssetLog& log, const std::filesystem::path& iconDir);
// The house adverts in root/ads: three 300 x 40 banners and two full-screen ones.
void writeAdArt(AssetLog& log);
// The 256-pixel rounded mask "gfx_mask.png" of one theme folder (relative to root).
void writeThemeMask(AssetLog& log, const std::filesystem::path& themeRelDir);
// The five cue files of one theme folder (relative to root), as mono 44.1 kHz MP3.
void writeThemeSounds(AssetLog& log, const std::filesystem::path& themeRelDir, int themeNumber);

}  // namespace assetgen

// Draws "gfx_widgets.png" and "gfx_icons.png" of theme themeNumber (1..5) into themeDir,
// which exists; false (after one line on stderr per problem) if anything failed.
// Defined at global scope by the GUI art; main holds a weak stand-in until it exists.
bool writeGuiArt(const std::filesystem::path& themeDir, int themeNumber);
