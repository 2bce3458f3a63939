// Host facts, the device id file and the per-user data folder.
#include "engine/device.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/files.hpp"
#include "engine/log.hpp"

namespace zorbel::engine {

// Answers questions about the host and the user: the platform's name, fixed at compile time, the
// user's name, the folder for their data and a lasting device id. The functions share no state, so
// the caller carries the path from one to the next: defaultDataDir picks it without touching the
// disk, prepareDataDir creates and checks it, and loadOrCreateDeviceId keeps its file there. An
// empty optional means nothing was found, except from prepareDataDir, where it means success and a
// string is the error.
std::string hostPlatformName() {
#if defined(__APPLE__)
  return "Mac OS X";
#elif defined(_WIN32)
  return "Windows";
#elif defined(__EMSCRIPTEN__)
  return "Web";
#else
  return "Linux";
#endif
}

namespace {

// Checks length and alphabet only, not where the dashes stand: "deadbeef" passes, while an id with
// capital letters is refused and so gets replaced.
bool validId(const std::string& s) {
  if (s.size() < 8 || s.size() > 64) return false;
  for (char ch : s)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || ch == '-')) return false;
  return true;
}

// 32 random hex digits grouped 8-4-4-4-12 make 36 characters, which validId accepts when the id is
// read back.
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
  // Not followed: a link planted here must not decide the id, nor receive it.
  const SmallFile in = readSmallFile(file, 4096, false);
  if (in.bytes) {
    // Without a newline, find gives npos and substr keeps the whole text.
    const std::string id = in.bytes->substr(0, in.bytes->find('\n'));
    if (validId(id)) return id;
  }
  std::error_code ec;
  // Asked before the write, which puts a regular file in the link's place.
  const bool link = std::filesystem::is_symlink(file, ec);
  std::string id = makeId();
  if (auto err = writeFileAtomically(file, id + "\n")) {
    log.line("could not keep the device id in " + file.string() + " (" + *err + "); it will change next run");
  } else if (link) {
    log.line("the device id file " + file.string() + " was a link; it is replaced by a file of its own");
  }
  return id;
}

std::optional<std::filesystem::path> dataHome(const char* xdgDataHome, const char* home, const char* passwdHome) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::filesystem::path(xdgDataHome);
  // A relative HOME counts as unset, so the password entry's folder is tried next.
  const char* base = home != nullptr && home[0] == '/' ? home : passwdHome;
  if (base != nullptr && base[0] == '/') return std::filesystem::path(base) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> defaultDataDir(const std::string& org, const std::string& app) {
  std::string passwdHome;
  {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      passwdHome = found->pw_dir;
    }
  }
  // If the lookup failed, passwdHome is "", which dataHome turns down like a relative path.
  const auto base = dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), passwdHome.c_str());
  if (!base) return std::nullopt;
  return *base / org / app;
}

std::optional<std::string> userName() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  // The entry's strings point into buf, so they must be copied out before it is destroyed.
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr) return std::nullopt;
  // The comment field holds the full name first, then office and phone after commas.
  std::string full = found->pw_gecos != nullptr ? found->pw_gecos : "";
  full = full.substr(0, full.find(','));
  if (!full.empty()) return full;
  if (found->pw_name != nullptr && found->pw_name[0] != '\0') return std::string(found->pw_name);
  return std::nullopt;
}

std::optional<std::string> prepareDataDir(const std::filesystem::path& dir) {
  // One step at a time, so every folder made here is private from the start.
  std::filesystem::path made;
  for (const auto& part : dir) {
    made /= part;
    // EEXIST also comes back for a plain file; the checks after the loop catch one at the final
    // path.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      // Some systems answer mkdir("/") with EINVAL: a folder already there will do.
      const int why = errno;
      struct stat there {};
      if (::stat(made.c_str(), &there) != 0 || !S_ISDIR(there.st_mode))
        return "cannot create the data folder " + dir.string() + ": " + std::strerror(why);
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return "cannot use the data folder " + dir.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "the data folder " + dir.string() + " is not a folder";
  // stat follows links, so the owner compared is that of the folder a link leads to.
  if (st.st_uid != ::geteuid()) {
    return "the data folder " + dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
           "); not using it";
  }
  return std::nullopt;
}

}  // namespace zorbel::engine
