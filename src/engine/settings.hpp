// Product and service settings from a JSON file and the environment, secrets kept unseen.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.hpp"

namespace zorbel::engine {

// One setting the game knows: its key in the file, its environment variable, its default and
// whether its value must never be shown. The game hands its table to load().
struct SettingInfo {
  std::string_view name;
  const char* variable;
  std::optional<std::string_view> fallback;
  bool secret;
};

// Product and service settings: a JSON settings file, overridden by environment variables.
// Values of secret settings never reach a log line.
class Settings {
 public:
  using Getenv = std::function<std::optional<std::string>(const char*)>;

  // Reads the file (when given) and the environment for the settings of `table`; a file that cannot
  // be used gives one line and the defaults serve. The table's texts and the log are borrowed and
  // must outlive the settings.
  static Settings load(std::span<const SettingInfo> table, const std::optional<std::filesystem::path>& file,
                       Log& log, Getenv getenv = &Settings::processEnvironment);

  // The value of a setting, or nothing when it is not set.
  std::optional<std::string> get(std::string_view name) const;

  // The value of a setting a feature needs; when missing, says "setting <name> is not set" once per name.
  std::optional<std::string> require(std::string_view name) const;

  // The same for a setting that names a server (host, or host:port, by isHostAndPort's rule);
  // a value of another form is said once by the setting's name (never shown) and gives nothing.
  std::optional<std::string> requireHost(std::string_view name) const;

  // Whether a setting's value must never be shown.
  bool isSecret(std::string_view name) const;

  // The values of the secret settings that are set, for masking anything displayed.
  std::vector<std::string> secretValues() const;

  // The process environment: the variable's value, or nothing when it is unset.
  static std::optional<std::string> processEnvironment(const char* variable);

 private:
  Settings(std::span<const SettingInfo> table, Log& log) : table_(table.begin(), table.end()), log_(&log) {}
  const SettingInfo* findSetting(std::string_view name) const;

  std::vector<SettingInfo> table_;
  Log* log_;
  std::map<std::string, std::string, std::less<>> values_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace zorbel::engine
