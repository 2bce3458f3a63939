// The settings file as a user may leave it: whatever it holds, loading gives settings and
// never a secret's value in a log line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "engine/settings.hpp"
#include "game/product_settings.hpp"

namespace {

namespace fs = std::filesystem;
using zorbel::engine::Log;
using zorbel::engine::Settings;

// Owns one temporary folder with the settings file in it. The fuzz entry point keeps a single
// static instance, so the folder is made once per process and every input overwrites the same
// file. The destructor runs at an ordinary exit; std::abort skips it and leaves the last file in
// place.
class WorkFile {
 public:
  WorkFile() {
    std::error_code ec;
    // With an error code passed in, is_directory answers false when /dev/shm is missing, so the
    // temporary directory is used instead.
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp overwrites the six X characters in this buffer, so afterwards the string is the real
    // folder name.
    std::string pattern = (base / "zorbel-settings-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("settings_fuzz: mkdtemp");
      std::abort();
    }
    dir_ = pattern;
  }
  ~WorkFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A copy would remove the same folder a second time, while the other owner may still need it.
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  fs::path file() const { return dir_ / "settings.json"; }

 private:
  fs::path dir_;
};

const char* const kNames[] = {"packageId",         "storeId",          "storeAppHost",   "storeWebHost",
                              "socialWebHost",     "socialPageId",     "adAppIdAndroid", "adAppIdIos",
                              "trackingHost",      "trackingAppIdAndroid", "trackingKeyAndroid",
                              "trackingKeyIos",    "openFeintProductKey",  "openFeintProductSecret",
                              "openFeintGameId",   "unknown",          ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const WorkFile work;
  {
    // The inner block closes the stream, so the bytes are flushed before load opens the file.
    std::ofstream out(work.file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Log log;
  log.setSink(nullptr);
  const Settings settings =
      Settings::load(zorbel::game::productSettings, work.file(), log, [](const char*) -> std::optional<std::string> { return std::nullopt; });
  // A copy taken right after the load, so nothing logged later can enter the comparison below.
  const auto loadLines = log.history();
  for (const char* name : kNames) {
    const auto value = settings.get(name);
    if (value && value->empty()) {
      std::fprintf(stderr, "settings_fuzz: setting %s is set to an empty value\n", name);
      std::abort();
    }
    (void)settings.require(name);
    (void)settings.isSecret(name);
  }
  // A secret's value never shows: the same file with other secret values gives the same lines.
  auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
  // Malformed input parses to a discarded value instead of throwing, and is_object rejects that.
  if (doc.is_object() && !settings.secretValues().empty()) {
    for (auto& item : doc.items()) {
      if (!settings.isSecret(item.key()) || !(item.value().is_string() || item.value().is_number())) continue;
      std::string other = item.value().is_string() ? item.value().get<std::string>() : item.value().dump();
      // Every byte changes while the length stays: "abQ" becomes "QQR", and the number 1234
      // becomes the string "QQQQ".
      for (char& c : other) c = c == 'Q' ? 'R' : 'Q';
      item.value() = other;
    }
    {
      // The same path is written again, so a log line that names the file cannot make the two
      // histories differ.
      std::ofstream out(work.file(), std::ios::binary | std::ios::trunc);
      out << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // A separate log holds the second load's lines alone.
    Log otherLog;
    otherLog.setSink(nullptr);
    (void)Settings::load(zorbel::game::productSettings, work.file(), otherLog, [](const char*) -> std::optional<std::string> { return std::nullopt; });
    if (otherLog.history() != loadLines) {
      std::fprintf(stderr, "settings_fuzz: the lines depend on a secret's value:\n");
      for (const auto& line : loadLines) std::fprintf(stderr, "  %s\n", line.c_str());
      std::fprintf(stderr, "with other secrets:\n");
      for (const auto& line : otherLog.history()) std::fprintf(stderr, "  %s\n", line.c_str());
      std::abort();
    }
  }
  return 0;
}
