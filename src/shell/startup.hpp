#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ad_client.hpp"
#include "engine/alerts.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/http/http_client.hpp"
#include "engine/settings.hpp"
#include "engine/gamenet/game_network.hpp"
#include "engine/gui/gui.hpp"
#include "engine/particles/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/store/store.hpp"
#include "engine/system_events.hpp"
#include "services/gc.hpp"
#include "shell/game_context.hpp"
#include "shell/game_selection.hpp"
#include "services/tracking.hpp"
#include "shell/globals.hpp"

namespace zorbel::shell {

struct StartupOptions {
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> configFile;
  bool adverts = false;                                             // --ads on|off
  engine::GameNetwork::Mode gamenet = engine::GameNetwork::Mode::Ok;  // --gamenet
  bool gallery = false;  // --gallery: the review screen instead of the loading screen
};

// The start-up module: runs once per launch, sets the global values, seeds the
// saved data, starts the services and asks for the first scene.
class Main {
 public:
  Main(engine::Engine& engine, engine::Device& device, StartupOptions options);
  ~Main();

  // The start-up steps, in their order; ends with the request for the loading screen.
  void start();

  const Globals& globals() const { return globals_; }
  engine::Store& store() { return *store_; }
  engine::Settings& settings() { return *settings_; }
  engine::HttpClient& http() { return *http_; }
  engine::Group* rootGroup() { return root_; }
  engine::gui::Gui& gui() { return *gui_; }
  engine::Alerts& alerts() { return *alerts_; }
  engine::AdClient& ads() { return *ads_; }
  engine::GameNetwork& gamenet() { return *gamenet_; }
  engine::Particles& particles() { return *particles_; }
  engine::SystemEvents& systemEvents() { return systemEvents_; }
  services::gc& gcModule() { return *gc_; }
  GameSelection& selection() { return selection_; }
  // The context handed to the game's modules; valid once start() has run.
  GameContext& context() { return *ctx_; }

  // The advertising app ids by platform name, as handed to the advertising client.
  const std::map<std::string, std::string>& adAppIds() const { return adAppIds_; }

 private:
  void sendTrackingRequests(const std::vector<services::Form>& forms);
  void registerScenes();

  engine::Engine& engine_;
  engine::Device& device_;
  StartupOptions options_;
  Globals globals_;
  std::unique_ptr<engine::Settings> settings_;
  std::unique_ptr<engine::HttpClient> http_;
  std::unique_ptr<engine::Store> store_;
  std::unique_ptr<engine::AdClient> ads_;
  std::unique_ptr<engine::gui::Gui> gui_;
  std::unique_ptr<engine::Alerts> alerts_;
  // Effects draw from their own source, so the game's draws do not depend on the frame rate.
  engine::Random effectsRandom_;
  std::unique_ptr<engine::Particles> particles_;
  std::unique_ptr<engine::SpriteAnimator> sprites_;
  engine::SystemEvents systemEvents_;
  std::unique_ptr<engine::GameNetwork> gamenet_;
  std::unique_ptr<services::gc> gc_;
  std::unique_ptr<GameContext> ctx_;
  GameSelection selection_;
  std::map<std::string, std::string> adAppIds_;
  engine::Group* root_ = nullptr;
};

}  // namespace zorbel::shell
