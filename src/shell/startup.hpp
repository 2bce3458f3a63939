// The start-up module and its options.
#pragma once
#include <filesystem>
#include <optional>

#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/gamenet/game_network.hpp"
#include "shell/wiring.hpp"

namespace zorbel::shell {

struct StartupOptions {
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> configFile;
  bool adverts = false;                                             // --ads on|off
  engine::GameNetwork::Mode gamenet = engine::GameNetwork::Mode::Ok;  // --gamenet
  bool gallery = false;  // --gallery: the review screen instead of the loading screen
  bool debug = false;    // --debug on|off
  bool reducedMotion = false;  // --reduced-motion on|off
};

// The start-up module: runs once per launch, assembles the game's wiring (which sets the global
// values, seeds the saved data and starts the services) and asks for the first scene.
class Main : public Wiring {
 public:
  Main(engine::Engine& engine, engine::Device& device, StartupOptions options);

  // The wiring, then the request for the loading screen (or the gallery) and the application start.
  void start();

 private:
  bool gallery_;
};

}  // namespace zorbel::shell
