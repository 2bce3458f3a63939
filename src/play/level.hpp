// The play scene module: the board, the four windows, the turns of a game and the ways out.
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
#include "play/numbers.hpp"
#include "progress/recorder.hpp"

namespace zorbel::engine::gui {
struct Place;
}

namespace zorbel::game {
struct GameContext;
struct GameSelection;
}  // namespace zorbel::game

namespace zorbel::play {

// The play scene: the board, the four windows, the turns of a game and the ways out.
// One module for the run; every newScene() builds a fresh screen with fresh state.
class level : public engine::SceneModule {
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
  enum class Phase { Waiting, Question, Moving, Resting, Bonus, Left };

  struct Space {
    int id = 0;
    std::int64_t value = 0;
    bool isSelected = false;
    engine::Rect* square = nullptr;
    engine::Text* label = nullptr;
    engine::DisplayObject* shimmer = nullptr;
  };

  struct Cube {
    int id = 0;
    int myCube_Row_Number = 1;
    engine::Group* node = nullptr;
    bool visible() const { return node != nullptr && node->visible(); }
  };

  // Everything one build of the screen owns; replaced by the next build.
  struct Scene;

  // Building.
  void readSettings(Scene& s);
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

  // Turns.
  void onBegin();
  void createCubes();
  void initCalc();
  void passToMoveCell(int k, int r, std::int64_t answer, int game);
  void moveCube(int k, std::int64_t answer, double destination, int game);
  void onCubeLanded(int k, std::int64_t answer, int game);
  void markTarget(Space& space, const engine::TouchEvent& event);
  void removeCell(int k);
  void onBonus(int i);
  void failGame();
  void finishGame();
  void scorePoints(std::int64_t n);

  // Helpers.
  // The state of the build on screen; asserts there is one.
  Scene& builtScene() const;
  // Cancels a turn timer that was started and says `line`: always, or in debug mode only.
  void cancelSaid(engine::TimerHandle timer, const std::string& line, bool always);
  Space* space(int id);
  const Space* space(int id) const;
  std::int64_t valueOf(int id) const;
  void normalFill(Space& sp);
  void markedFill(Space& sp);
  void hideWindowFaded(const std::string& name);
  void say(const std::string& line) const;
  void debugLine(const std::string& line) const;
  engine::gui::Place questionPlace(double percentFromTop) const;

  game::GameContext& ctx_;
  game::GameSelection& selection_;
  PlayEffects effects_;
  progress::Recorder recorder_;
  std::uint64_t builds_ = 0;
  std::unique_ptr<Scene> scene_;
};

}  // namespace zorbel::play
