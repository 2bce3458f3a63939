// The advertising client: banners and a full-screen advert in the stage's ads layer.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorbel::engine {

class Engine;
class DisplayObject;

// The advertising client. Banners and the full-screen advert lie in the stage's ads layer,
// above every scene and the GUI; the desktop service shows our own house adverts from the assets.
// The game's house adverts: the face of the close cross and where every advert leads.
struct HouseAdverts {
  std::string font;
  std::string link;
};

class AdClient {
 public:
  static constexpr int kBannerImages = 3;      // ads/banner1.png .. ads/banner3.png
  static constexpr int kFullScreenImages = 2;  // ads/full1.png, ads/full2.png
  static constexpr double kCloseSize = 32;     // the full-screen advert's close button, top-right

  // serviceHasAdverts false: the service answers every request with no advert.
  AdClient(Engine& engine, bool serviceHasAdverts, HouseAdverts house);
  ~AdClient();
  AdClient(const AdClient&) = delete;
  AdClient& operator=(const AdClient&) = delete;

  // Starts the client with the app ids by platform name ("Android", "iPhone OS");
  // it uses the one of the platform it runs on. Once per run: a second start is refused with one line.
  void start(const std::map<std::string, std::string>& appIds, const std::string& platformName);
  bool started() const { return started_; }

  // A banner centred at (cx, cy), w x h content units, kept above everything for the run.
  void banner(double cx, double cy, double w, double h);
  // A full-screen advert with a close button; it takes every touch until closed or tapped.
  // While one is shown, another request is answered with no advert.
  void fullScreen();
  // Opens the advertiser's link through the URL opener.
  void openAdLink();
  // Where the house adverts lead.
  const std::string& houseLink() const { return house_.link; }

  // Banners on screen.
  std::size_t bannerCount() const;
  bool fullScreenShown() const;
  // The centre of the full-screen advert's close button, while one is shown.
  std::optional<std::pair<double, double>> fullScreenCloseCentre() const;
  // The full-screen advert's node and its close button's, while one is shown; else nullptr.
  const DisplayObject* fullScreenNode() const;
  const DisplayObject* fullScreenCloseNode() const;

  // What happened since the last drain: banners [{x, y, w, h, shown}], fullscreen [{shown} |
  // {closed} | {tapped}], links [{url, opened}], and what is showing now.
  nlohmann::json drainEvents();

 private:
  struct Impl;
  bool ready(const char* what);
  void openLink(const char* from);
  void closeFullScreen(bool tapped);

  Engine& engine_;
  bool hasAdverts_;
  HouseAdverts house_;
  bool started_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorbel::engine
