#include "shell/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>


namespace zorbel::shell {

using namespace zorbel::engine;

namespace {

std::filesystem::path assetRoot() {
  if (const char* env = std::getenv("ZORBEL_ASSET_DIR"); env != nullptr && env[0] != '\0') return env;
  return ZORBEL_ASSET_DIR;
}

}  // namespace

App::App(const CliOptions& options) : options_(options) {
  const DeviceProfile profile = *findProfile(options_.device);
  device_.platformName = options_.platform.value_or(profile.platform.empty() ? hostPlatformName() : profile.platform);
  device_.simulator = options_.simulator.value_or(profile.simulator);
  device_.screenWidth = options_.screen ? options_.screen->first : profile.width;
  device_.screenHeight = options_.screen ? options_.screen->second : profile.height;

  EngineOptions eo;
  eo.headless = options_.headless;
  eo.epochSeconds = options_.epoch.value_or(0);
  eo.assetRoot = assetRoot();
  eo.backend.headless = options_.headless;
  eo.backend.screenWidth = device_.screenWidth;
  eo.backend.screenHeight = device_.screenHeight;
  if (options_.window) {
    eo.backend.windowWidth = options_.window->first;
    eo.backend.windowHeight = options_.window->second;
  }
  eo.backend.softwareRenderer = options_.softwareRenderer;
  engine_ = std::make_unique<Engine>(eo);
  automation_ = std::make_unique<Automation>(*engine_);
  for (const auto& scheme : options_.urlFail) engine_->urls.failScheme(scheme);
  // Headless, standard output carries only the automation's answers.
  if (options_.headless) {
    engine_->log.setSink([](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fputc('\n', stderr);
    });
  }
}

App::~App() = default;

void App::addStateParts() {
  using nlohmann::json;
  automation_->addState("globals", [this] {
    const Globals& g = main_->globals();
    return json{{"isTablet", g.isTablet},   {"GUIScale", g.GUIScale},         {"gc_or_else", g.gc_or_else},
                {"debug", g.debug},         {"levelCount", g.levelCount},     {"backgroundImage", g.backgroundImage}};
  });
  automation_->addState("device", [this] {
    return json{{"platformName", device_.platformName}, {"simulator", device_.simulator},
                {"screenWidth", device_.screenWidth},   {"screenHeight", device_.screenHeight}};
  });
  automation_->addState("boxes", [this] {
    json boxes = json::object();
    auto snap = main_->store().snapshot();
    for (const char* name : {"settings", "scores", "myRate"}) {
      auto it = snap.find(name);
      boxes[name] = it == snap.end() ? json::object() : engine::toJson(it->second);
    }
    return boxes;
  });
  automation_->addState("http", [this] {
    json list = json::array();
    for (auto& r : main_->http().drainRecords()) list.push_back({{"method", r.method}, {"url", r.url}});
    return list;
  });
}

int App::boot() {
  Engine& e = *engine_;
  std::string error;
  if (!e.startBackend(error)) {
    std::fprintf(stderr, "zorbel: %s\n", error.c_str());
    return 1;
  }
  StartupOptions so;
  so.dataDir = options_.data ? *options_.data : defaultDataDir("Tarnwick", "Zorbel");
  so.configFile = options_.config;
  std::error_code ec;
  std::filesystem::create_directories(so.dataDir, ec);
  device_.deviceId = loadOrCreateDeviceId(so.dataDir, e.log);
  main_ = std::make_unique<Main>(e, device_, so);
  addStateParts();
  main_->start();
  return 0;
}

int App::run() {
  if (int status = boot(); status != 0) return status;

  if (!options_.headless) return engine_->runWindow();
  if (!options_.script || *options_.script == "-") return automation_->run(std::cin, std::cout);
  std::ifstream in(*options_.script);
  if (!in) {
    std::fprintf(stderr, "zorbel: cannot read the script %s\n", options_.script->c_str());
    return 2;
  }
  return automation_->run(in, std::cout);
}

}  // namespace zorbel::shell
