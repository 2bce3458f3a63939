#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorbel::engine {

class Engine;

// The advertising client. Banners and the full-screen advert lie above every scene;
// the desktop service shows our own house adverts from the assets.
class AdClient {
 public:
  AdClient(Engine& engine, bool serviceHasAdverts);
  ~AdClient();
  AdClient(const AdClient&) = delete;
  AdClient& operator=(const AdClient&) = delete;

  // Starts the client with the app ids by platform name ("Android", "iPhone OS");
  // it uses the one of the platform it runs on.
  void start(const std::map<std::string, std::string>& appIds, const std::string& platformName);
  bool started() const { return started_; }

  // A banner centred at (cx, cy), w x h content units, kept above everything for the run.
  void banner(double cx, double cy, double w, double h);
  // A full-screen advert with a close button; it takes every touch until closed or tapped.
  void fullScreen();
  // Opens the advertiser's link through the URL opener.
  void openAdLink();

  // What happened since the last drain: banners, fullscreen and links, for the automation.
  nlohmann::json drainEvents();

 private:
  struct Impl;
  Engine& engine_;
  bool hasAdverts_;
  bool started_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorbel::engine
