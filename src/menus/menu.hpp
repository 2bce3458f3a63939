// The menu scene module and the game selection it writes.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/scenes.hpp"
#include "engine/store/store.hpp"
#include "data/player_settings.hpp"
#include "menus/rate_this_app.hpp"
#include "game/game_context.hpp"
#include "game/game_selection.hpp"
#include "game/operations.hpp"

namespace zorbel::menus {

// The menu scene: "Play", the "Game Menu" window, the Levels and Settings windows.
// Loaded on the first entry and kept for the run; the game selection it writes is
// read by the play scene.
class menu : public engine::SceneModule {
 public:
  // The first-load work: particle tear-down, the rating prompt, the rate link by platform.
  menu(game::GameContext& ctx, game::GameSelection& selection);
  ~menu() override;
  menu(const menu&) = delete;
  menu& operator=(const menu&) = delete;

  // Builds the scene: the background, a banner request and the four top-level widgets.
  std::unique_ptr<engine::Group> newScene(engine::Scope& scope) override;

  // The game selection as the automation shows it: each operation's selection key, levelRange.
  nlohmann::json stateJson() const override;

  // Turns the sound on or off as the Settings switch does, from any screen (a key's shortcut).
  bool toggleSound() override;

  // The store link form "Rate it" opens, chosen by platform at first load.
  StoreLink rateLink() const { return rateLink_; }

 private:
  // What one build of the scene read from saved data beside the settings; replaced by the next build.
  struct Visit {
    engine::Box scores;
  };

  // This build's saved values; asserts a build has read them.
  Visit& visit();
  void cleanUp(engine::Group& group);
  void destroyMenuWindows();

  void readSettings();
  void buildSettingsWindow();
  void buildMoreSettingsWindow();
  void buildGameMenu();
  void buildLevelsWindow(bool fadeOut = true);
  void buildPlayButton();

  void clearOperation();
  void chooseOperation(const game::OperationInfo& op);
  void refreshLevelButtons(std::string_view prefix);
  void applyDebugUnlocks();
  void startLevel(int level);
  void onSwitch(bool on);
  // What each switch of More settings does when moved; for now each only saves its value.
  void onUntimedChanged(bool on);
  void onMotionChanged(bool on);
  void onLargeTextChanged(bool on);

  game::GameContext& ctx_;
  game::GameSelection& selection_;
  const Platform platform_;
  StoreLinks links_;
  rateThisApp rate_;
  std::string packageId_;
  std::string storeId_;
  StoreLink rateLink_ = StoreLink::WebReview;
  data::PlayerSettings settings_;
  std::unique_ptr<Visit> visit_;
};

}  // namespace zorbel::menus
