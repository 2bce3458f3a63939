// What the platform tells the game about where it runs, the device id and the data folder.
#pragma once
#include <filesystem>
#include <optional>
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
  double pixelRatio = 1;  // device pixels per point: what tells a phone from a tablet
  double screenOriginX = 0;  // content coordinate of the screen's left and top edge
  double screenOriginY = 0;

  // Content units per device pixel in each direction.
  double contentScaleX() const { return 320.0 / screenWidth; }
  double contentScaleY() const { return 480.0 / screenHeight; }
};

// The id kept in the data folder, made on first use, so it is stable across runs. The file is
// replaced whole; a link in its place is replaced by a file, never written through (said in one line).
std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir, Log& log);

// The name the host platform reports ("Linux", "Mac OS X", "Windows").
std::string hostPlatformName();

}  // namespace zorbel::engine

namespace zorbel::engine {

// Where per-user data folders live: XDG_DATA_HOME when it is absolute, else HOME/.local/share, with
// the home from the password database when HOME is unset or empty. Nothing when there is no home:
// never a shared folder such as /tmp, which another user could prepare.
std::optional<std::filesystem::path> dataHome(const char* xdgDataHome, const char* home, const char* passwdHome);

// The per-user folder for saved data (~/.local/share/ORG/APP on Linux), from this process's
// environment and password entry; nothing when there is no home.
std::optional<std::filesystem::path> defaultDataDir(const std::string& org, const std::string& app);
// The user's name from the password database: the full name when it has one, else the login.
std::optional<std::string> userName();

// Makes dir ready to hold saved data: what is missing is created with mode 0700, and the folder must
// be a folder owned by this user. The reason, for one line, when it is not.
std::optional<std::string> prepareDataDir(const std::filesystem::path& dir);

}  // namespace zorbel::engine
