#include "engine/device.hpp"

#include <array>
#include <fstream>
#include <random>

#include "engine/log.hpp"

namespace zorbel::engine {

std::string hostPlatformName() {
#if defined(__APPLE__)
  return "Mac OS X";
#elif defined(_WIN32)
  return "Windows";
#else
  return "Linux";
#endif
}

namespace {

bool validId(const std::string& s) {
  if (s.size() < 8 || s.size() > 64) return false;
  for (char ch : s)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || ch == '-')) return false;
  return true;
}

std::string makeId() {
  std::random_device rd;
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
    id.push_back(hex[rd() % 16]);
  }
  return id;
}

}  // namespace

std::string loadOrCreateDeviceId(const std::filesystem::path& dataDir, Log& log) {
  const auto file = dataDir / "device-id";
  {
    std::ifstream in(file);
    std::string id;
    if (in && std::getline(in, id) && validId(id)) return id;
  }
  std::string id = makeId();
  std::ofstream out(file, std::ios::trunc);
  out << id << '\n';
  if (!out) log.line("could not keep the device id in " + file.string() + "; it will change next run");
  return id;
}

}  // namespace zorbel::engine

#include <cstdlib>

namespace zorbel::engine {

std::filesystem::path defaultDataDir(const std::string& org, const std::string& app) {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  auto dir = base / org / app;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace zorbel::engine
