// The one assembly of the game's object graph, in start-up's order.
#include "shell/wiring.hpp"

#include <iterator>
#include <system_error>
#include <vector>

#include "data/boxes.hpp"
#include "data/player_settings.hpp"
#include "engine/display/stage.hpp"
#include "engine/text/text.hpp"
#include "game/game_names.hpp"
#include "game/product_settings.hpp"
#include "menus/menu.hpp"
#include "play/level.hpp"
#include "progress/recorder.hpp"
#include "shell/loadmenu.hpp"
#include "shell/page.hpp"
#include "shell/platform_rules.hpp"
#include "themes/themes.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

Wiring::Wiring(Engine& engine, Device& device, WiringOptions options)
    : engine_(engine), device_(device), options_(std::move(options)) {
  settings_ = std::make_unique<Settings>(game::loadProductSettings(options_.configFile, engine_.log, options_.getenv));
  http_ = std::make_unique<HttpClient>(engine_.log);
  for (const auto& secret : settings_->secretValues()) http_->addSecret(secret);
  engine_.addPoller([this] {
    http_->poll();
    return http_->pending() > 0;
  });
}

Wiring::~Wiring() {
  // The game network module listens to what the wiring made: it goes first.
  gc_.reset();
}

void Wiring::registerScenes() {
  std::map<std::string, SceneManager::Factory> scenes{
      {"loadmenu", [this] { return std::make_unique<loadmenu>(engine_, globals_); }},
      {"menu", [this] { return std::make_unique<menus::menu>(*ctx_, selection_); }},
      {"level", [this] { return std::make_unique<play::level>(*ctx_, selection_); }},
  };
  for (auto& [name, factory] : options_.standIns) scenes[name] = factory;
  for (auto& [name, factory] : scenes) engine_.scenes.registerScene(name, std::move(factory));
}

void Wiring::sendTrackingRequests(const std::vector<services::Form>& forms) {
  services::TrackingSettings t;
  t.host = settings_->get("trackingHost").value_or("");
  t.deviceId = device_.deviceId;
  t.appIdAndroid = settings_->get("trackingAppIdAndroid").value_or("");
  t.keyAndroid = settings_->get("trackingKeyAndroid").value_or("");
  t.keyIos = settings_->get("trackingKeyIos").value_or("");
  t.storeId = settings_->get("storeId").value_or("");
  for (auto form : forms) services::sendTracking(*http_, engine_.log, form, t);
}

void Wiring::readLooks() {
  data::PlayerSettings settings(*store_, engine_.log);
  settings.read(data::PlayerSettings::Reader::Menu, {data::Setting::Motion, data::Setting::LargeText});
  looks_.motion = settings.motion();
  game::setLargeText(*ctx_, settings.largeText());
}

void Wiring::assemble() {
  // The scene manager and the advertising client.
  registerScenes();
  ads_ = std::make_unique<AdClient>(engine_, options_.adverts, HouseAdverts{game::kFont, game::kHouseAdvertLink});
  // The GUI toolkit serves every scene for the whole run, as do the effects facilities.
  gui_ = std::make_unique<gui::Gui>(engine_);
  alerts_ = std::make_unique<Alerts>(engine_, game::kFont);
  effectsRandom_.seed(static_cast<std::uint64_t>(engine_.clock.wallSeconds()));
  particles_ = std::make_unique<Particles>(engine_.clock, engine_.frames, effectsRandom_, engine_.assets, engine_.log);
  sprites_ = std::make_unique<SpriteAnimator>(engine_.frames, engine_.assets);
  themes::loadThemes(*gui_);
  // The tablet test comes before anything is drawn. The desktop has no status bar to hide.
  const TabletTest tablet = tabletTest(Stage::kContentWidth, Stage::kContentHeight, device_.screenOriginX,
                                       device_.screenOriginY, device_.contentScaleX(), device_.contentScaleY(),
                                       device_.pixelRatio);
  globals_.isTablet = tablet.isTablet;
  globals_.GUIScale = tablet.GUIScale;
  // The root group will hold the scene manager's view.
  auto root = std::make_unique<Group>();
  root->setName("root");
  root_ = &engine_.stage.sceneLayer().insert(std::move(root));
  adAppIds_ = {{"Android", settings_->get("adAppIdAndroid").value_or("")},
               {"iPhone OS", settings_->get("adAppIdIos").value_or("")}};
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  store_ = Store::open(options_.dataDir / "zorbel.db", engine_.log);
  // In a browser the folder is memory until copied out: from the first write on.
  page::keepStore(*store_, engine_.log);
  store_->retryOn(engine_.timers);
  // The advertising client starts with both ids and picks its platform's.
  ads_->start(adAppIds_, device_.platformName);
  // Developer mode and the game network provider, by platform, with the install-tracking requests.
  globals_.gc_or_else = true;
  globals_.debug = options_.debug;
  if (options_.platformRules) {
    const PlatformOutcome outcome = platformRules(device_.simulator, device_.platformName);
    globals_.gc_or_else = outcome.gc_or_else;
    globals_.debug = options_.debug && outcome.debug;
    sendTrackingRequests(outcome.requests);
  }
  globals_.levelCount = 15;
  globals_.backgroundImage = "background.png";
  // A first run finds its settings and every best at zero.
  if (options_.seed) {
    // A system that asks for less motion seeds it off; the player's own choice, once saved, stays.
    std::vector<data::PlayerSettingInfo> rows(std::begin(data::kPlayerSettings), std::end(data::kPlayerSettings));
    if (options_.reducedMotion) rows[static_cast<std::size_t>(data::Setting::Motion)].seed = false;
    data::seedSettings(*store_, rows);
    data::seedScores(*store_, globals_.levelCount);
  }
  // The tables of answers, on the first start of a version that keeps them.
  progress::Recorder::createTables(*store_);
  gamenet_ = std::make_unique<GameNetwork>(engine_, *store_, *gui_, options_.gamenet, game::kGameNetworkTheme);
  engine_.assets.setFallbackFont(game::kFont, game::kSecondFont);
  alerts_->setDefaultButton(tr("OK"));
  gamenet_->setTexts({tr("No scores yet"), tr("Close"),
                      // TRANSLATORS: the title of the game network's own dashboard window.
                      tr("Leaderboards")});
  gc_ = std::make_unique<services::gc>(engine_, *store_, *gamenet_, *alerts_, *settings_, globals_, systemEvents_);
  ctx_ = std::make_unique<game::GameContext>(game::GameContext{engine_, globals_, device_, *settings_, *store_, *gui_,
                                                               *alerts_, *ads_, *gc_, *particles_, *sprites_,
                                                               looks_});
  readLooks();
  root_->insert(engine_.scenes.takeView());
}

}  // namespace zorbel::shell
