// Opening links with SDL_OpenURL, refusing when no opener is installed.
#include "engine/sdl/sdl_urls.hpp"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/log.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine {

namespace {

#ifdef __linux__
// SDL hands links to xdg-open and reports success whether or not it exists.
bool onPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(dir) / program;
      if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
#endif

}  // namespace

Urls::Opener makeSdlUrlOpener(Log& log) {
  return [&log](const std::string& url) {
#ifdef __linux__
    if (!onPath("xdg-open")) {
      log.line("cannot open links: xdg-open is not installed");
      return false;
    }
#endif
    if (SDL_OpenURL(url.c_str()) != 0) {
      log.line("cannot open a link: " + sdl::lastError());
      return false;
    }
    return true;
  };
}

}  // namespace zorbel::engine
