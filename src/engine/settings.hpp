#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.hpp"

namespace zorbel::engine {

// Product and service settings: a JSON settings file, overridden by environment variables.
// Values of secret settings never reach a log line.
class Settings {
 public:
  using Getenv = std::function<std::optional<std::string>(const char*)>;

  // Reads the file (when given) and the environment; a file that cannot be used gives one line and
  // the defaults serve. The log is borrowed and must outlive the settings.
  static Settings load(const std::optional<std::filesystem::path>& file, Log& log,
                       Getenv getenv = &Settings::processEnvironment);

  // The value of a setting, or nothing when it is not set.
  std::optional<std::string> get(std::string_view name) const;

  // The value of a setting a feature needs; when missing, says "setting <name> is not set" once per name.
  std::optional<std::string> require(std::string_view name) const;

  // Whether a setting's value must never be shown.
  static bool isSecret(std::string_view name);

  // The values of the secret settings that are set, for masking anything displayed.
  std::vector<std::string> secretValues() const;

  // The process environment: the variable's value, or nothing when it is unset.
  static std::optional<std::string> processEnvironment(const char* variable);

 private:
  explicit Settings(Log& log) : log_(&log) {}

  Log* log_;
  std::map<std::string, std::string, std::less<>> values_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace zorbel::engine
