// Opens links with the system's opener and records each attempt.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/recent.hpp"

namespace zorbel::engine {

class Log;

// Opens links with the system's opener. Only the schemes the game uses reach the
// system; nothing ever goes through a shell.
class Urls {
 public:
  using Opener = std::function<bool(const std::string& url)>;

  explicit Urls(Log& log);
  // The system opener (SDL_OpenURL on the desktop); headless runs have none.
  void setOpener(Opener o) { opener_ = std::move(o); }
  // Links of this scheme fail, so that fallbacks can be tried out.
  void failScheme(std::string scheme) { failing_.insert(std::move(scheme)); }

  // Opens url; true when the system took it.
  bool open(const std::string& url);

  struct Record {
    std::string url;
    bool opened;
  };
  std::vector<Record> drainRecords();

  static std::string schemeOf(const std::string& url);

 private:
  Log& log_;
  Opener opener_;
  std::set<std::string> allowed_{"http", "https", "itms-apps", "market", "fb"};
  std::set<std::string> failing_;
  Recent<Record> records_;
};

}  // namespace zorbel::engine
