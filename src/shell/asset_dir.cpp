// Finding the folder of the art, sounds and font: the variable, an installed copy, the build.
#include "shell/asset_dir.hpp"

#include <system_error>

namespace zorbel::shell {

bool holdsAssets(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "Harrowprint.ttf", ec);
}

std::filesystem::path findAssetDir(const char* envValue, const std::filesystem::path& programFile,
                                   const std::filesystem::path& builtIn) {
  if (envValue != nullptr && envValue[0] != '\0') return envValue;
  if (!programFile.empty()) {
    const auto installed = (programFile.parent_path() / ".." / "share" / "zorbel").lexically_normal();
    if (holdsAssets(installed)) return installed;
  }
  return builtIn;
}

std::filesystem::path programFile() {
  std::error_code ec;
  auto file = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace zorbel::shell
