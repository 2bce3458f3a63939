// assetgen OUTDIR [ICONDIR]: draws every picture and writes every sound cue of the game,
// and the application icon's hicolor set into ICONDIR.

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "art.hpp"

// Stand-in until the GUI art is part of the build; the real one replaces it at link time.
__attribute__((weak)) bool writeGuiArt(const std::filesystem::path&, int) { return true; }

// Fontconfig keeps its parsed configuration until exit; a leak check in a sanitised
// build must not fail the asset step over it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace assetgen {

AssetLog::AssetLog(std::filesystem::path root) : root_(std::move(root)) {}

void AssetLog::wrote(const std::filesystem::path& file) {
  const std::string name =
      file.lexically_normal().lexically_relative(root_.lexically_normal()).generic_string();
  for (const std::string& f : files_) {
    if (f == name) return;
  }
  files_.push_back(name);
}

std::filesystem::path AssetLog::dirOf(const std::filesystem::path& relDir) const {
  return relDir.empty() || relDir == "." ? root_ : root_ / relDir;
}

bool AssetLog::check(bool ok) {
  if (!ok) failed();
  return ok;
}

bool AssetLog::pngSet(const std::filesystem::path& relDir, std::string_view base, int width,
                      int height, const Painter& paint, bool rawTwin) {
  std::vector<std::filesystem::path> written;
  const bool ok = writePngDensities(dirOf(relDir), base, width, height, paint, &written, rawTwin);
  for (const auto& f : written) wrote(f);
  return check(ok);
}

bool AssetLog::makeDir(const std::filesystem::path& relDir) {
  std::error_code ec;
  std::filesystem::create_directories(dirOf(relDir), ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot make folder %s: %s\n", dirOf(relDir).string().c_str(),
                 ec.message().c_str());
  }
  return check(!ec);
}

}  // namespace assetgen

namespace {

using FileTimes = std::map<std::string, std::filesystem::file_time_type>;

FileTimes listFiles(const std::filesystem::path& dir) {
  FileTimes times;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    times[entry.path().filename().string()] = entry.last_write_time(fileEc);
  }
  return times;
}

// The GUI art writes its own files; record whatever it made or replaced.
void writeThemeGuiArt(assetgen::AssetLog& log, const std::filesystem::path& relDir, int n) {
  const std::filesystem::path dir = log.dirOf(relDir);
  const FileTimes before = listFiles(dir);
  if (!writeGuiArt(dir, n)) {
    std::fprintf(stderr, "assetgen: the widget and icon sheets of theme_%d failed\n", n);
    log.failed();
  }
  for (const auto& [name, time] : listFiles(dir)) {
    const auto old = before.find(name);
    const bool sheet = name.starts_with("gfx_widgets") || name.starts_with("gfx_icons");
    if (old == before.end() || old->second != time || sheet) log.wrote(dir / name);
  }
}

bool writeList(const assetgen::AssetLog& log) {
  const std::filesystem::path file = log.root() / "assets.txt";
  std::ofstream out(file, std::ios::trunc);
  for (const std::string& f : log.files()) out << f << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: assetgen OUTDIR [ICONDIR]\n");
    return 2;
  }
  assetgen::AssetLog log{std::filesystem::path(argv[1])};
  if (!log.makeDir(".")) return 1;

  assetgen::writeGameArt(log);
  assetgen::writeAppIcons(log, argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::path());
  if (log.makeDir("ads")) assetgen::writeAdArt(log);
  for (int n = 1; n <= 5; ++n) {
    const std::filesystem::path themeDir =
        std::filesystem::path("themes") / ("theme_" + std::to_string(n));
    if (!log.makeDir(themeDir)) continue;
    assetgen::writeThemeSounds(log, themeDir, n);
    assetgen::writeThemeMask(log, themeDir);
    writeThemeGuiArt(log, themeDir, n);
  }
  if (!writeList(log)) log.failed();
  // Frees cairo's font caches, so leak checkers see a clean exit.
  cairo_debug_reset_static_data();
  return log.failures() == 0 ? 0 : 1;
}
