#pragma once
#include <filesystem>
#include <string>

namespace zorbel::engine {

class Log;

// What the platform tells the game about where it runs.
struct Device {
  std::string platformName;  // "iPhone OS", "Android" or the host's name
  bool simulator = false;
  std::string deviceId;
  int screenWidth = 640;  // device pixels
  int screenHeight = 960;
  double screenOriginX = 0;  // content coordinate of the screen's left and top edge
  double screenOriginY = 0;

  // Content units per device pixel in each direction.
  double contentScaleX() const { return 320.0 / screenWidth; }
  double contentScaleY() const { return 480.0 / screenHeight; }
};

// The id kept in the data folder, made on first use, so it is stable across runs.
std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir, Log& log);

// The name the host platform reports ("Linux", "Mac OS X", "Windows").
std::string hostPlatformName();

}  // namespace zorbel::engine

namespace zorbel::engine {
// The per-user folder for saved data (~/.local/share/ORG/APP on Linux), created if missing.
std::filesystem::path defaultDataDir(const std::string& org, const std::string& app);
}  // namespace zorbel::engine
