// Where the game's assets are found.
#pragma once
#include <filesystem>

namespace zorbel::shell {

// The folder of the art, sounds and font, first of: envValue (ZORBEL_ASSET_DIR) when set and not
// empty; ../share/zorbel beside the program file when it holds the assets (an installed copy);
// the build's own asset folder.
std::filesystem::path findAssetDir(const char* envValue, const std::filesystem::path& programFile,
                                   const std::filesystem::path& builtIn);

// Whether dir holds the game's assets (its font is the one file every screen needs).
bool holdsAssets(const std::filesystem::path& dir);

// This program's own file, from /proc; empty when it cannot be read.
std::filesystem::path programFile();

}  // namespace zorbel::shell
