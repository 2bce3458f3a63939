// The one wiring of the game, shared by the program, the tests and the benchmarks.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_client.hpp"
#include "engine/alerts.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/gamenet/game_network.hpp"
#include "engine/gui/gui.hpp"
#include "engine/http/http_client.hpp"
#include "engine/particles/particles.hpp"
#include "engine/random.hpp"
#include "engine/scenes.hpp"
#include "engine/settings.hpp"
#include "engine/sprite.hpp"
#include "engine/store/store.hpp"
#include "engine/system_events.hpp"
#include "game/game_context.hpp"
#include "game/game_selection.hpp"
#include "game/globals.hpp"
#include "services/gc.hpp"
#include "services/tracking.hpp"

namespace zorbel::shell {

// What a run of the wiring may vary. The program uses the defaults but for the data folder and
// the command line's choices; tests swap a scene or leave out what they do not look at.
struct WiringOptions {
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> configFile;
  engine::Settings::Getenv getenv = &engine::Settings::processEnvironment;
  bool adverts = true;                                              // --ads on|off
  engine::GameNetwork::Mode gamenet = engine::GameNetwork::Mode::Ok;  // --gamenet
  // The platform picks the game network provider and developer mode and sends the install tracking.
  bool platformRules = true;
  // --debug: without it there is no developer mode, whatever the platform would allow.
  bool debug = false;
  // Settings and scores are seeded as a first run needs them.
  bool seed = true;
  // --reduced-motion: a player who never chose moving pictures starts without them.
  bool reducedMotion = false;
  // Scenes built in place of the game's own ("loadmenu", "menu", "level"), by name.
  std::map<std::string, engine::SceneManager::Factory> standIns;
};

// The one assembly of the game: the engine's facilities, the services, the context every module
// is handed and the game's scenes. The program, the tests and the benchmarks all build this.
class Wiring {
 public:
  // Loads the settings and starts the HTTP client; assemble() builds the rest. The engine and the
  // device are borrowed and must outlive the wiring.
  Wiring(engine::Engine& engine, engine::Device& device, WiringOptions options);
  ~Wiring();
  Wiring(const Wiring&) = delete;
  Wiring& operator=(const Wiring&) = delete;

  // Builds everything else in start-up's order and puts the scene manager's view into the tree.
  // No scene is asked for yet.
  void assemble();

  game::Globals& globals() { return globals_; }
  const game::Globals& globals() const { return globals_; }
  game::Looks& looks() { return looks_; }
  engine::Store& store() { return *store_; }
  engine::Settings& settings() { return *settings_; }
  engine::HttpClient& http() { return *http_; }
  engine::Group* rootGroup() { return root_; }
  engine::gui::Gui& gui() { return *gui_; }
  engine::Alerts& alerts() { return *alerts_; }
  engine::AdClient& ads() { return *ads_; }
  engine::GameNetwork& gamenet() { return *gamenet_; }
  engine::Particles& particles() { return *particles_; }
  engine::SpriteAnimator& sprites() { return *sprites_; }
  engine::SystemEvents& systemEvents() { return systemEvents_; }
  services::gc& gcModule() { return *gc_; }
  game::GameSelection& selection() { return selection_; }
  // The context handed to the game's modules; valid once assemble() has run.
  game::GameContext& context() { return *ctx_; }

  // The advertising app ids by platform name, as handed to the advertising client.
  const std::map<std::string, std::string>& adAppIds() const { return adAppIds_; }

 protected:
  engine::Engine& engine_;
  engine::Device& device_;

 private:
  void sendTrackingRequests(const std::vector<services::Form>& forms);
  void registerScenes();
  // The looks as the player's settings hold them, given to every screen and the toolkit.
  void readLooks();

  WiringOptions options_;
  game::Globals globals_;
  game::Looks looks_;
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
  std::unique_ptr<game::GameContext> ctx_;
  game::GameSelection selection_;
  std::map<std::string, std::string> adAppIds_;
  engine::Group* root_ = nullptr;
};

}  // namespace zorbel::shell
