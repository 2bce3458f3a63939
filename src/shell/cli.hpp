// The command line's options, its errors and the device profiles.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zorbel::shell {

// A data folder for the report and the name its child goes by there (empty: not given).
struct DataFolder {
  std::string name;
  std::filesystem::path dir;
};

struct CliOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool gallery = false;
  std::optional<std::string> script;  // a file, or "-" for standard input
  std::optional<std::int64_t> epoch;
  std::optional<std::filesystem::path> data;  // the folder a game plays in: the last --data
  std::vector<DataFolder> dataFolders;        // every --data in order, for the report
  std::optional<std::filesystem::path> config;
  std::string device = "simulator";
  std::optional<std::string> platform;
  std::optional<bool> simulator;
  std::optional<std::pair<int, int>> screen;
  std::optional<double> pixelRatio;  // device pixels per point; the profile's when not given
  std::optional<std::pair<int, int>> window;
  std::vector<std::string> urlFail;
  std::string gamenet = "ok";  // ok, fail, silent
  bool ads = false;  // the desktop advert service has house adverts only when asked
  bool debug = false;  // developer mode as the simulator has it; off plays as a device does
  std::optional<std::filesystem::path> record;
  bool softwareRenderer = false;
  bool fullRedraw = false;  // every frame drawn in full, no damage tracking
  bool sdlBlits = false;    // the software path without the compositor (to compare the two)
  bool fullscreen = false;
  std::optional<double> quitAfterMs;  // window runs: end after this much real time (benchmarks)
  bool firstFrameExit = false;        // window runs: print the time to the first frame and end
  std::optional<std::filesystem::path> report;  // write the progress report (.html or .csv) and end
  double fluencySeconds = 3;                    // the report's time for a right answer to count as recall
  std::optional<int> since, until;              // the report's first and last local day (from 1970-01-01)
  bool games = false;                           // the CSV report has one line per game
  bool excel = false;                           // the CSV report starts with a byte-order mark
  std::optional<std::string> language;          // the texts' language (fr, pt_BR); the environment's when not given
  bool reducedMotion = false;  // the system asks for less motion: moving pictures start off until the player chooses
};

struct CliError {
  std::string message;
  bool withUsage = true;  // a value the usage cannot help with is one line alone
};

// The name of a bare --data DIR: the folder's own name.
std::string folderName(const std::filesystem::path& dir);

// Reads the command line; an unknown option or a bad value is an error.
std::variant<CliOptions, CliError> parseCli(const std::vector<std::string>& args);
std::string usage();

// The device profiles: screen in device pixels, platform name, simulator flag and pixel ratio.
struct DeviceProfile {
  std::string name;
  std::string platform;  // empty: the host's name
  bool simulator;
  int width;
  int height;
  double pixelRatio;  // device pixels per point, as the platform reports it
};
const std::vector<DeviceProfile>& deviceProfiles();
std::optional<DeviceProfile> findProfile(const std::string& name);

}  // namespace zorbel::shell
