// The play screen reflecting its turn model: what each event of the turns does to the widgets and the board.
#include "engine/text/text.hpp"
#include "engine/gui/gui.hpp"
#include "engine/number_text.hpp"
#include "game/game_context.hpp"
#include "play/level_scene.hpp"

namespace zorbel::play {

using namespace zorbel::engine;

void level::scoreShown(std::int64_t score) {
  ctx_.gui.setCaption(names::kScore, "IQ = " + std::to_string(score));
  ctx_.gui.setCaption(names::kCurrentScore, engine::fmt("Current IQ = {1}", {std::to_string(score)}));
}

void level::gameBegins() {
  Scene& s = builtScene();
  ctx_.gui.show(names::kBar);
  ctx_.gui.hide(names::kNewGame, true);
  for (int i = 1; i <= 6; ++i) {
    Group*& cube = s.cubes[static_cast<std::size_t>(i - 1)];
    // The hidden cubes of the last game give way to new ones on top.
    if (cube != nullptr) s.group->remove(*cube);
    auto node = std::make_unique<Group>();
    node->setName("cube" + std::to_string(i));
    node->setPosition(Board::centreX(i), Board::centreY(1));
    if (auto look = effects_.makeCubeLook()) node->insert(std::move(look));
    cube = &s.group->insert(std::move(node));
  }
}

void level::questionRaised() { ctx_.gui.setPlace(names::kQuestion, questionPlace(10)); }

void level::questionShown(const std::string& text) {
  ctx_.gui.setCaption(names::kQuestionLabel, text);
  ctx_.gui.show(names::kQuestion, true);
}

void level::questionHidden() { hideWindowFaded(names::kQuestion); }

void level::cubeMoves(int k, double y, std::function<void()> landed) {
  Scene& s = builtScene();
  s.cellTween1 = ctx_.engine.transitions.to(*s.cubes[static_cast<std::size_t>(k - 1)], Tween{.y = y},
                                            TurnModel::kMoveMs, std::move(landed), s.scope);
}

void level::spaceCleared(int id) {
  if (SpaceNodes* sp = nodes(id); sp != nullptr && sp->square != nullptr)
    sp->square->setGradient(kNormalFillTop, kNormalFillBottom);
}

void level::markShown(int id) {
  Scene& s = builtScene();
  SpaceNodes* sp = nodes(id);
  if (sp == nullptr || sp->square == nullptr) return;
  const double x = sp->square->x();
  const double y = sp->square->y();
  effects_.showFire(x, y);
  s.marker->setPosition(x, y);
  s.marker->setVisible(true);
  sp->square->setGradient(kMarkedFillTop, kMarkedFillBottom);
  s.group->toFront(*s.marker);
}

void level::markHidden() {
  effects_.hideFire();
  builtScene().marker->setVisible(false);
}

void level::scoreFlies(int id) {
  Scene& s = builtScene();
  if (SpaceNodes* sp = nodes(id); sp != nullptr && sp->label != nullptr) effects_.flyScore(*s.group, *sp->label, *s.scope);
}

void level::cubeRemoved(int k) {
  Scene& s = builtScene();
  Group& cube = *s.cubes[static_cast<std::size_t>(k - 1)];
  cube.setVisible(false);
  s.marker->setVisible(false);
  effects_.hideFire();
  effects_.explodeAni(*s.group, cube.x(), cube.y());
}

void level::bonusShown(const std::string& text, const std::array<std::int64_t, 4>& captions, int correct) {
  for (int i = 1; i <= 4; ++i) {
    const std::string name = names::bonusButton(i);
    ctx_.gui.setCaption(name, std::to_string(captions[static_cast<std::size_t>(i - 1)]));
    // The automation reads which one is right from the buttons, as before the model knew it.
    ctx_.gui.setProperty(name, "correct", i == correct);
  }
  ctx_.gui.setCaption(names::kBonusQuestion, text);
  ctx_.gui.show(names::kBonus);
  // In front of the bar, so that the keys stay among the answers.
  ctx_.gui.toFront(names::kBonus);
}

void level::cubesHidden() {
  for (Group* cube : builtScene().cubes)
    if (cube != nullptr) cube->setVisible(false);
}

void level::gameFinished(double best) {
  ctx_.gui.setCaption(names::kHighScore, engine::fmt("Best IQ = {1}", {engine::numberText(best)}));
  if (builtScene().model->L() < ctx_.globals.levelCount) {
    loadNextButton();
    ctx_.gui.layout(names::kBar);
    loadNextButton1();
    placeNewGameRows();
    ctx_.gui.layout(names::kNewGame);
  }
  ctx_.gui.hide(names::kBonus, true);
  ctx_.gui.show(names::kNewGame, true);
  // "Begin" raised WIN2 when it was touched; the bottom bar stays in sight over it.
  ctx_.gui.toFront(names::kBar);
}

void level::gameFailed() {
  ctx_.gui.hide(names::kQuestion);
  ctx_.gui.hide(names::kBar);
  ctx_.gui.show(names::kNewGame, true);
  // TRANSLATORS: shown in place of the score when the game is lost.
  ctx_.gui.setCaption(names::kCurrentScore, engine::trc("game lost", "Fail"));
  cubesHidden();
  for (SpaceNodes& sp : builtScene().spaces)
    if (sp.square != nullptr) sp.square->setGradient(kNormalFillTop, kNormalFillBottom);
}

}  // namespace zorbel::play
