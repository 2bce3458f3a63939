// The play scene module: the view of the board and its four windows, over the turn model, and the ways out.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/affine.hpp"
#include "engine/display/group.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/text.hpp"
#include "engine/focus_ring.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"
#include "play/effects.hpp"
#include "play/game_end.hpp"
#include "play/numbers.hpp"
#include "play/turn_model.hpp"

namespace zorbel::engine::gui {
struct Place;
}

namespace zorbel::game {
struct GameContext;
struct GameSelection;
}  // namespace zorbel::game

namespace zorbel::play {

// The play scene: builds the board and its four windows and reflects what the turn model tells it;
// the turns themselves are the model's, the game's end is GameEnd's. One module for the run; every
// newScene() builds a fresh screen with a fresh model.
class level : public engine::SceneModule, private TurnView {
 public:
  // Both are borrowed for the run; the selection is read at every build and stepped
  // by the Next and Previous controls.
  level(game::GameContext& ctx, game::GameSelection& selection);
  ~level() override;
  level(const level&) = delete;
  level& operator=(const level&) = delete;

  // Builds the play screen for the selection's operation and level.
  std::unique_ptr<engine::Group> newScene(engine::Scope& scope) override;

  // The game for the automation (operation, level, score, SavedScore, T, cubesLeft,
  // canMark, lastSpaceSelected, levelStepper, cubes, spaces, marker, emitter and a
  // few more), or null while the play screen is not the scene showing.
  nlohmann::json stateJson() const override;

  // The content-coordinate centre of board space `id`, while the screen shows it.
  std::optional<engine::Point> spaceCentre(int id) const;
  std::optional<engine::Point> placeCentre(int id) const override { return spaceCentre(id); }
  // The board spaces as the keyboard moves over them ("space:N"), while the screen shows them.
  void focusTargets(std::vector<engine::FocusTarget>& out) const override;

  // Whether a play screen built by this module is the scene showing.
  bool showing() const;

 private:
  // What one board space shows; the model holds what it is.
  struct SpaceNodes {
    engine::Rect* square = nullptr;
    engine::Text* label = nullptr;
    engine::DisplayObject* shimmer = nullptr;
  };

  // Everything one build of the screen owns; replaced by the next build.
  struct Scene;

  // Building.
  void buildBoard();
  void buildWindows();
  void buildBonusWindow();
  void buildNewGameWindow();
  void buildQuestionWindow();
  void buildBottomBar();
  void loadNextButton();
  void loadNextButton1();
  void placeNewGameRows();
  void cleanLevel();
  void leave(int levelStep, const std::string& scene, engine::SceneEffect effect);

  // What the turns tell the screen.
  void scoreShown(std::int64_t score) override;
  void gameBegins() override;
  void questionRaised() override;
  void questionShown(const std::string& text) override;
  void questionHidden() override;
  void cubeMoves(int k, double y, std::function<void()> landed) override;
  void spaceCleared(int id) override;
  void markShown(int id) override;
  void markHidden() override;
  void scoreFlies(int id) override;
  void cubeRemoved(int k) override;
  void bonusShown(const std::string& text, const std::array<std::int64_t, 4>& captions, int correct) override;
  void cubesHidden() override;
  void gameFinished(double best) override;
  void gameFailed() override;

  // Helpers.
  // The state of the build on screen; asserts there is one.
  Scene& builtScene() const;
  // The nodes of space id of the build on screen, or nullptr.
  SpaceNodes* nodes(int id) const;
  void hideWindowFaded(const std::string& name);
  void say(const std::string& line) const;
  void debugLine(const std::string& line) const;
  engine::gui::Place questionPlace(double percentFromTop) const;

  game::GameContext& ctx_;
  game::GameSelection& selection_;
  PlayEffects effects_;
  GameEnd end_;
  std::uint64_t builds_ = 0;
  std::unique_ptr<Scene> scene_;
};

}  // namespace zorbel::play
