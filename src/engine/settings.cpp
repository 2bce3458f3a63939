// Reading the settings file and the environment into the settings the game's table names.
#include "engine/settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/http/http_url.hpp"

namespace zorbel::engine {

namespace {

// A key name from the file as a quoted JSON text, so odd characters cannot garble the line.
std::string quoted(const std::string& key) {
  return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Line and column of a byte offset, for a parse error the user can find in an editor.
std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// Files above this are no settings file: a mistaken path must not fill the memory.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

}  // namespace

std::optional<std::string> Settings::processEnvironment(const char* variable) {
  const char* v = std::getenv(variable);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

const SettingInfo* Settings::findSetting(std::string_view name) const {
  const auto it = std::find_if(table_.begin(), table_.end(), [&](const SettingInfo& s) { return s.name == name; });
  return it == table_.end() ? nullptr : &*it;
}

Settings Settings::load(std::span<const SettingInfo> table, const std::optional<std::filesystem::path>& file,
                        Log& log, Getenv getenv) {
  Settings settings(table, log);
  for (const auto& info : settings.table_) {
    if (info.fallback) settings.values_.insert_or_assign(std::string(info.name), std::string(*info.fallback));
  }

  if (file) {
    const std::string where = "settings file " + file->string();
    // Only a regular file, opened without blocking: a FIFO or a device is refused, not waited on or read forever.
    const SmallFile read = readSmallFile(*file, kMaxFileBytes);
    if (!read.bytes) {
      log.line(where + " cannot be read (" + read.why + "); the defaults serve");
    } else {
      const std::string& text = *read.bytes;
      nlohmann::json doc;
      bool parsed = false;
      try {
        doc = nlohmann::json::parse(text);
        parsed = true;
      } catch (const nlohmann::json::parse_error& e) {
        // The exception's own text quotes the file, which may hold secrets: give only the place.
        const auto [line, column] = lineAndColumn(text, e.byte);
        log.line(where + " is not valid JSON at line " + std::to_string(line) + ", column " +
                 std::to_string(column) + " (byte " + std::to_string(e.byte) + "); the defaults serve");
      } catch (const nlohmann::json::out_of_range&) {
        // A number beyond a double's range is thrown apart from syntax errors, and without a place.
        log.line(where + " holds a number too large to read; the defaults serve");
      }
      if (parsed && !doc.is_object()) {
        log.line(where + " does not hold a JSON object; the defaults serve");
      } else if (parsed) {
        for (const auto& [key, value] : doc.items()) {
          const SettingInfo* info = settings.findSetting(key);
          if (info == nullptr) {
            log.line(where + ": unknown key " + quoted(key) + " ignored");
          } else if (value.is_string()) {
            settings.values_.insert_or_assign(key, value.get<std::string>());
          } else if (value.is_number()) {
            settings.values_.insert_or_assign(key, value.dump());
          } else {
            log.line(where + ": key " + quoted(key) + " must be a text; ignored");
          }
        }
      }
    }
  }

  if (getenv) {
    for (const auto& info : settings.table_) {
      // An empty variable is treated as unset, so a blank CI variable does not hide the file's value.
      if (auto v = getenv(info.variable); v && !v->empty()) {
        settings.values_.insert_or_assign(std::string(info.name), std::move(*v));
      }
    }
  }

  // An empty value is no value: features see it as not set.
  std::erase_if(settings.values_, [](const auto& kv) { return kv.second.empty(); });
  return settings;
}

std::optional<std::string> Settings::get(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Settings::require(std::string_view name) const {
  auto v = get(name);
  if (!v && reported_.insert(std::string(name)).second) {
    log_->line("setting " + std::string(name) + " is not set");
  }
  return v;
}

std::optional<std::string> Settings::requireHost(std::string_view name) const {
  auto v = require(name);
  if (!v || isHostAndPort(*v)) return v;
  if (reported_.insert(std::string(name)).second) {
    log_->line("setting " + std::string(name) +
               " must be a host name, an IPv4 address or a bracketed IPv6 address, with an optional :port");
  }
  return std::nullopt;
}

bool Settings::isSecret(std::string_view name) const {
  const SettingInfo* info = findSetting(name);
  return info != nullptr && info->secret;
}

std::vector<std::string> Settings::secretValues() const {
  std::vector<std::string> out;
  for (const auto& info : table_) {
    if (!info.secret) continue;
    if (const auto it = values_.find(info.name); it != values_.end()) out.push_back(it->second);
  }
  return out;
}

}  // namespace zorbel::engine
