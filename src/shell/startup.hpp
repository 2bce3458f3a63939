#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/http/http_client.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "services/tracking.hpp"
#include "shell/globals.hpp"

namespace zorbel::shell {

struct StartupOptions {
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> configFile;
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
  std::map<std::string, std::string> adAppIds_;
  engine::Group* root_ = nullptr;
};

}  // namespace zorbel::shell
