#include "shell/startup.hpp"

#include "data/boxes.hpp"
#include "engine/display/stage.hpp"
#include "services/tracking.hpp"
#include "shell/gallery.hpp"
#include "shell/loadmenu.hpp"
#include "menus/menu.hpp"
#include "play/level.hpp"
#include "shell/platform_rules.hpp"
#include "themes/themes.hpp"

namespace zorbel::shell {

using namespace zorbel::engine;

namespace {

// The review screen of every kind of control, shown instead of the game.
class GalleryScene : public SceneModule {
 public:
  GalleryScene(Engine& engine, gui::Gui& gui, double scale) : engine_(engine), gui_(gui), scale_(scale) {}
  std::unique_ptr<Group> newScene(Scope&) override { return buildGallery(engine_, gui_, scale_); }
  void clean() override { destroyGallery(gui_); }

 private:
  Engine& engine_;
  gui::Gui& gui_;
  double scale_;
};

}  // namespace

Main::Main(Engine& engine, Device& device, StartupOptions options)
    : engine_(engine), device_(device), options_(std::move(options)) {
  settings_ = std::make_unique<Settings>(Settings::load(options_.configFile, engine_.log));
  http_ = std::make_unique<HttpClient>(engine_.log);
  for (const auto& secret : settings_->secretValues()) http_->addSecret(secret);
  engine_.addPoller([this] {
    http_->poll();
    return http_->pending() > 0;
  });
}

Main::~Main() {
  // The modules borrow what start-up made: the scenes' modules go before it.
  gc_.reset();
}

void Main::registerScenes() {
  engine_.scenes.registerScene("loadmenu", [this] { return std::make_unique<loadmenu>(engine_, globals_); });
  engine_.scenes.registerScene("menu", [this] { return std::make_unique<menus::menu>(*ctx_, selection_); });
  engine_.scenes.registerScene("level", [this] { return std::make_unique<play::level>(*ctx_, selection_); });
}

void Main::sendTrackingRequests(const std::vector<services::Form>& forms) {
  services::TrackingSettings t;
  t.host = settings_->get("trackingHost").value_or("");
  t.deviceId = device_.deviceId;
  t.appIdAndroid = settings_->get("trackingAppIdAndroid").value_or("");
  t.keyAndroid = settings_->get("trackingKeyAndroid").value_or("");
  t.keyIos = settings_->get("trackingKeyIos").value_or("");
  t.storeId = settings_->get("storeId").value_or("");
  for (auto form : forms) services::sendTracking(*http_, engine_.log, form, t);
}

void Main::start() {
  // 1. The scene manager and the advertising client.
  registerScenes();
  ads_ = std::make_unique<AdClient>(engine_, options_.adverts);
  // 2. The GUI toolkit serves every scene for the whole run, as do the effects facilities.
  gui_ = std::make_unique<gui::Gui>(engine_);
  alerts_ = std::make_unique<Alerts>(engine_);
  effectsRandom_.seed(static_cast<std::uint64_t>(engine_.clock.wallSeconds()));
  particles_ = std::make_unique<Particles>(engine_.clock, engine_.frames, effectsRandom_, engine_.assets, engine_.log);
  sprites_ = std::make_unique<SpriteAnimator>(engine_.frames, engine_.assets);
  // 3. The five themes.
  themes::loadThemes(*gui_);
  // 4. The tablet test, before anything is drawn.
  const TabletTest tablet = tabletTest(Stage::kContentWidth, Stage::kContentHeight, device_.screenOriginX,
                                       device_.screenOriginY, device_.contentScaleX(), device_.contentScaleY());
  globals_.isTablet = tablet.isTablet;
  globals_.GUIScale = tablet.GUIScale;
  // 5. The desktop has no status bar to hide.
  // 6. The root group, which will hold the scene manager's view.
  auto root = std::make_unique<Group>();
  root->setName("root");
  root_ = &engine_.stage.sceneLayer().insert(std::move(root));
  // 7. The advertising app ids by platform name.
  adAppIds_ = {{"Android", settings_->get("adAppIdAndroid").value_or("")},
               {"iPhone OS", settings_->get("adAppIdIos").value_or("")}};
  // 8. The saved-data store.
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  store_ = Store::open(options_.dataDir / "zorbel.db", engine_.log);
  store_->retryOn(engine_.timers);
  // 9. The advertising client starts with both ids.
  ads_->start(adAppIds_, device_.platformName);
  // 10-11. Developer mode and the provider by platform, with the install-tracking requests.
  globals_.gc_or_else = true;
  globals_.debug = true;
  const PlatformOutcome outcome = platformRules(device_.simulator, device_.platformName);
  globals_.gc_or_else = outcome.gc_or_else;
  globals_.debug = outcome.debug;
  sendTrackingRequests(outcome.requests);
  // 12.
  globals_.levelCount = 15;
  globals_.backgroundImage = "background.png";
  // 13-14. Seeding.
  data::seedSettings(*store_);
  data::seedScores(*store_, globals_.levelCount);
  // 15. The game network module.
  gamenet_ = std::make_unique<GameNetwork>(engine_, *store_, *gui_, options_.gamenet);
  gc_ = std::make_unique<services::gc>(engine_, *store_, *gamenet_, *alerts_, *settings_, globals_, systemEvents_);
  ctx_ = std::make_unique<GameContext>(GameContext{engine_, globals_, device_, *settings_, *store_, *gui_, *alerts_,
                                                   *ads_, *gc_, *particles_, *sprites_});
  // 16. The scene manager's view goes into the root group.
  root_->insert(engine_.scenes.takeView());
  // 17. The first scene, at once.
  if (options_.gallery) {
    engine_.scenes.registerScene("gallery",
                                 [this] { return std::make_unique<GalleryScene>(engine_, *gui_, globals_.GUIScale); });
    engine_.scenes.gotoScene("gallery", SceneEffect::None);
    engine_.scenes.processPending();
    return;
  }
  engine_.scenes.gotoScene("loadmenu", SceneEffect::None);
  engine_.scenes.processPending();
  // The platform tells the game it has started once start-up is done.
  systemEvents_.post(services::gc::kApplicationStart);
}

}  // namespace zorbel::shell
