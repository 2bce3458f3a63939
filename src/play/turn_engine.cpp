// The turn engine of the play screen: from "Begin" to the bonus question or "Fail".
#include <charconv>

#include "data/boxes.hpp"
#include "engine/gui/gui.hpp"
#include "engine/number_text.hpp"
#include "play/level_scene.hpp"
#include "game/game_context.hpp"

namespace zorbel::play {

using namespace zorbel::engine;

namespace {

// Also taken off the delay before the move, so that question and move together fill one turn: with
// T at 3000 the cube sets off after 2500 ms and lands at about 3000. T has to exceed this value to
// leave time for marking.
constexpr double kMoveMs = 500;

// The solved form for the log: 3, "+", 4 and 7 give "3 + 4 = 7", where questionText puts "?".
std::string questionLine(std::int64_t a, const std::string& sign, std::int64_t b, std::int64_t answer) {
  return std::to_string(a) + " " + sign + " " + std::to_string(b) + " = " + std::to_string(answer);
}

}  // namespace

// Repaints both captions from n and leaves s.score alone, so callers change the score first and
// then pass it in.
void level::scorePoints(std::int64_t n) {
  ctx_.gui.setCaption("Score", "IQ = " + std::to_string(n));
  ctx_.gui.setCaption("Current_score", "Current IQ = " + std::to_string(n));
}

void level::onBegin() {
  // Only between games: a second release while WIN2 fades out must not start another.
  if (!scene_ || scene_->phase != Phase::Waiting) return;
  Scene& s = *scene_;
  // Callbacks carry the count they were made under, so raising it turns those of earlier games
  // stale.
  ++s.game;
  s.score = 0;
  recorder_.beginGame(operationName(s.operation), s.L);
  scorePoints(0);
  ctx_.gui.show("WIN3");
  ctx_.gui.hide("WIN2", true);
  // Has to come before initCalc, which asks nothing when no cube is visible.
  createCubes();
  ctx_.engine.timers.cancel(s.theTimer);
  ctx_.engine.timers.cancel(s.move_Cube_Timer);
  initCalc();
  s.theTimer = ctx_.engine.timers.every(s.T, [this] { initCalc(); }, 0, s.scope);
  debugLine(" after initCalc called");
}

// Cube i starts on row 1 of column i and stays in that column, which lets initCalc use a cube's
// number as its column. The group owns the nodes; a Cube holds only a plain pointer, replaced here
// as the old node goes.
void level::createCubes() {
  Scene& s = builtScene();
  for (int i = 1; i <= 6; ++i) {
    Cube& c = s.cubes[static_cast<std::size_t>(i - 1)];
    // The hidden cubes of the last game give way to new ones on top.
    if (c.node != nullptr) s.group->remove(*c.node);
    auto node = std::make_unique<Group>();
    node->setName("cube" + std::to_string(i));
    node->setPosition(Board::centreX(i), Board::centreY(1));
    if (auto look = effects_.makeCubeLook()) node->insert(std::move(look));
    c.id = i;
    c.myCube_Row_Number = 1;
    c.node = &s.group->insert(std::move(node));
  }
  s.cubesMade = true;
  s.cubesLeft = 6;
}

// Runs one turn's opening: picks a visible cube, takes the value of the space below it as the
// answer, shows a question for it and schedules the move. Called by onBegin for the first question
// and by theTimer for later ones.
void level::initCalc() {
  if (!scene_) return;
  Scene& s = *scene_;
  debugLine("calling initCalc");
  bool anyVisible = false;
  for (const Cube& c : s.cubes) anyVisible = anyVisible || c.visible();
  // Every path that hides the last cube cancels the turns first; never spin on none.
  if (!anyVisible) return;
  int k = 0;
  // Draws again until the number belongs to a visible cube: with only cubes 2 and 5 left, a draw
  // of 1, 3, 4 or 6 is thrown away. The check above guarantees that the loop can end.
  do {
    k = static_cast<int>(ctx_.engine.random.uniform(1, 6));
    if (ctx_.globals.debug) {
      say(" in the while loop in the calc function ");
      for (int i = 1; i <= 6; ++i) say("looking for the cube " + std::to_string(i));
    }
  } while (!s.cubes[static_cast<std::size_t>(k - 1)].visible());

  const int r = s.cubes[static_cast<std::size_t>(k - 1)].myCube_Row_Number;
  const int target = Board::targetId(s.levelStepper, r, k);
  s.answer = valueOf(target);
  if (r > 5) ctx_.gui.setPlace("WIN", questionPlace(10));
  s.nextDist = Board::nextDist(r);
  // A cube on row 8 has no row below it, so drawing it ends the game. A cube can thus make seven
  // moves, and being picked once more fails the game.
  if (r == 8) {
    failGame();
    return;
  }
  const auto [a, b] = s.gen->mathEqGen(s.answer);
  debugLine(questionLine(a, s.gen->sign(), b, s.answer));
  recorder_.questionShown(a, s.gen->sign(), b, s.answer);
  s.canMark = true;
  ctx_.gui.setCaption("LBL", questionText(a, s.gen->sign(), b));
  ctx_.gui.show("WIN", true);
  ctx_.engine.timers.cancel(s.move_Cube_Timer);
  // Held until the landing is judged, so that no second question arrives while this one is open.
  ctx_.engine.timers.pause(s.theTimer);
  // Copied into the callback because s.answer is overwritten by later questions and by the bonus;
  // the landing must judge the question it belongs to.
  const std::int64_t answer = s.answer;
  const int game = s.game;
  s.move_Cube_Timer = ctx_.engine.timers.after(
      s.T - kMoveMs, [this, k, r, answer, game] { passToMoveCell(k, r, answer, game); }, s.scope);
  s.phase = Phase::Question;
}

// Ends the time for answering: hides the question and starts the cube towards s.nextDist, set by
// initCalc for this same cube. The row r serves only the log line.
void level::passToMoveCell(int k, int r, std::int64_t answer, int game) {
  if (!scene_ || scene_->game != game) return;
  Scene& s = *scene_;
  hideWindowFaded("WIN");
  debugLine("from passToMoveCell Function = cell " + std::to_string(k) + " row " + std::to_string(r) + " newSapce " +
            std::to_string(answer) + " nextDist " + engine::numberText(s.nextDist));
  moveCube(k, answer, s.nextDist, game);
}

void level::moveCube(int k, std::int64_t answer, double destination, int game) {
  Scene& s = builtScene();
  s.canMark = false;
  Cube& c = s.cubes[static_cast<std::size_t>(k - 1)];
  // Raised as the move starts, not when it ends, so the row names where the cube is heading: a
  // cube leaving row 2 already counts as on row 3.
  ++c.myCube_Row_Number;
  s.cellTween1 = ctx_.engine.transitions.to(
      *c.node, Tween{.y = destination}, kMoveMs, [this, k, answer, game] { onCubeLanded(k, answer, game); },
      s.scope);
  debugLine("lastSpaceSelected is " + std::to_string(s.lastSpaceSelected));
  s.phase = Phase::Moving;
}

// Judges the question once its cube has arrived, then lets theTimer run on. The phase is set to
// Resting before the judgement because a hit may open the bonus in removeCell, whose Bonus phase
// must stand.
void level::onCubeLanded(int k, std::int64_t answer, int game) {
  // A move of a game that has ended, or of a cube gone since, is never judged.
  if (!scene_ || scene_->game != game) return;
  Scene& s = *scene_;
  if (!s.cubes[static_cast<std::size_t>(k - 1)].visible()) return;
  s.phase = Phase::Resting;
  // The space's id, not its value: under Multiply/Division the value 9 is the fourth composite (4,
  // 6, 8, 9), so t is 4 on level 1.
  const int t = Board::idOfValue(answer, s.operation, s.composites);
  debugLine(std::to_string(t));
  Space* last = space(s.lastSpaceSelected);
  // Clears only the paint; isSelected has to survive until hit and miss are worked out below.
  if (last != nullptr) normalFill(*last);
  effects_.hideFire();
  s.marker->setVisible(false);

  Space* target = space(t);
  const bool hit = target != nullptr && target->isSelected;
  // A mark on some other space. With no mark for this question both flags are false and the score
  // stays as it is.
  const bool miss = !hit && last != nullptr && last->isSelected;
  recorder_.judged(hit ? progress::Result::Hit : miss ? progress::Result::Miss : progress::Result::None);
  if (hit) {
    if (target->label != nullptr) effects_.flyScore(*s.group, *target->label, *s.scope);
    s.score += t;
    scorePoints(s.score);
    removeCell(k);
    debugLine(" xy = " + std::to_string(t));
  } else if (miss) {
    // A miss costs the id of the space that was asked for, not of the one marked, and stops at
    // zero: a score of 3 with t at 9 becomes 0.
    s.score -= t;
    if (s.score < 0) s.score = 0;
    scorePoints(s.score);
  }
  ctx_.engine.timers.resume(s.theTimer);
  debugLine("timer resume");
  if (last != nullptr) last->isSelected = false;
}

// Accepts one mark per question: the first lifted finger closes canMark, and initCalc opens it
// again with the next question.
void level::markTarget(Space& sp, const TouchEvent& event) {
  if (!scene_) return;
  Scene& s = *scene_;
  if (event.phase != TouchPhase::Ended || !s.canMark) return;
  debugLine(" self id =  " + std::to_string(sp.id));
  s.canMark = false;
  // The old mark goes before the new one is set; in the other order, marking the same space as
  // last time would erase the new mark.
  if (Space* last = space(s.lastSpaceSelected)) {
    normalFill(*last);
    last->isSelected = false;
  }
  const double x = sp.square->x();
  const double y = sp.square->y();
  effects_.showFire(x, y);
  s.marker->setPosition(x, y);
  s.marker->setVisible(true);
  sp.isSelected = true;
  markedFill(sp);
  s.lastSpaceSelected = sp.id;
  s.group->toFront(*s.marker);
  recorder_.marked(sp.value);
}

// Takes a hit cube off the board. The fifth hit leaves one cube, and that opens the bonus question
// instead of another turn.
void level::removeCell(int k) {
  Scene& s = builtScene();
  --s.cubesLeft;
  Cube& c = s.cubes[static_cast<std::size_t>(k - 1)];
  c.node->setVisible(false);
  s.marker->setVisible(false);
  effects_.hideFire();
  effects_.explodeAni(*s.group, c.node->x(), c.node->y());
  if (s.cubesLeft >= 2) return;

  // The bonus question, from the nine highest ids of the level.
  const IdRange range = Board::bonusIdRange(s.L);
  // On level 1 this draws from ids 40 to 48.
  const int id = static_cast<int>(ctx_.engine.random.uniform(range.first, range.last));
  s.answer = valueOf(id);
  const auto [a, b] = s.gen->mathEqGen(s.answer);
  debugLine(questionLine(a, s.gen->sign(), b, s.answer));
  const int p = static_cast<int>(ctx_.engine.random.uniform(1, 4));
  // With the answer 45 and p at 2, the buttons read 47, 45, 51 and 53.
  const BonusChoice choice = bonusCaptions(s.answer, p);
  s.bonusCaptions = choice.captions;
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "bonus_Button" + std::to_string(i);
    ctx_.gui.setCaption(name, std::to_string(choice.captions[static_cast<std::size_t>(i - 1)]));
    // onBonus reads this property back to decide whether the button touched was right.
    ctx_.gui.setProperty(name, "correct", i == choice.correctButton);
  }
  ctx_.gui.setCaption("Bonus_Q", questionText(a, s.gen->sign(), b));
  recorder_.bonusShown(a, s.gen->sign(), b, s.answer, choice.captions);
  ctx_.gui.show("Bonus");
  // In front of the bar, so that the keys stay among the answers.
  ctx_.gui.toFront("Bonus");
  // Otherwise theTimer could ask an ordinary question while the bonus is open.
  cancelSaid(s.theTimer, "timer.cancel (theTimer)", true);
  cancelSaid(s.move_Cube_Timer, "timer.cancel (move_Cube_Timer)", true);
  s.phase = Phase::Bonus;
}

void level::onBonus(int i) {
  // One answer per bonus question: a second release while Bonus fades out counts nothing.
  if (!scene_ || scene_->phase != Phase::Bonus) return;
  Scene& s = *scene_;
  const std::string name = "bonus_Button" + std::to_string(i);
  const bool correct = ctx_.gui.property(name, "correct").value_or(false);
  debugLine("Button #" + std::to_string(i) + "\t" + (correct ? "true" : "false"));
  if (correct) {
    // The stored caption is the fallback; the number on the button counts only if the whole
    // caption parses as an integer.
    std::int64_t shown = s.bonusCaptions[static_cast<std::size_t>(i - 1)];
    if (const gui::Widget* w = ctx_.gui.find(name)) {
      const std::string& caption = w->caption();
      std::int64_t parsed = 0;
      auto res = std::from_chars(caption.data(), caption.data() + caption.size(), parsed);
      if (res.ec == std::errc() && res.ptr == caption.data() + caption.size()) shown = parsed;
    }
    // Adds the answer itself, whereas a hit in a turn adds the space's id. A wrong button leaves
    // the score unchanged.
    s.score += shown;
  }
  recorder_.bonusAnswered(i, correct);
  for (Cube& c : s.cubes)
    if (c.node != nullptr) c.node->setVisible(false);
  scorePoints(s.score);
  s.phase = Phase::Waiting;
  ++s.game;
  // Queued first, so that a new best's save writes the game's end in the same transaction.
  recorder_.endGame(progress::Outcome::Finished, s.score);
  finishGame();
  recorder_.flush();
  s.cubesLeft = 6;
  ctx_.gui.hide("Bonus", true);
  ctx_.gui.show("WIN2", true);
  // "Begin" raised WIN2 when it was touched; the bottom bar stays in sight over it.
  ctx_.gui.toFront("WIN3");
}

// Ends the game when initCalc draws a cube on the bottom row. "Fail" replaces the current score
// caption until the next onBegin writes 0; no best score is updated on this path.
void level::failGame() {
  Scene& s = builtScene();
  ctx_.engine.timers.cancel(s.move_Cube_Timer);
  ctx_.engine.timers.cancel(s.theTimer);
  debugLine("END OF ROUND OR KILL CUBE");
  ctx_.gui.hide("WIN");
  ctx_.gui.hide("WIN3");
  ctx_.gui.show("WIN2", true);
  ctx_.gui.setCaption("Current_score", "Fail");
  for (Cube& c : s.cubes)
    if (c.node != nullptr) c.node->setVisible(false);
  // Every space is reset so that no mark carries over into the next game.
  for (Space& sp : s.spaces) {
    normalFill(sp);
    sp.isSelected = false;
    debugLine("loop for calc and clean # = " + std::to_string(sp.id));
  }
  s.canMark = false;
  s.phase = Phase::Waiting;
  ++s.game;
  recorder_.endGame(progress::Outcome::Failed, s.score);
  recorder_.flush();
}

// Updates the bests after a bonus answer, right or wrong, and refreshes the menus for the next
// game.
void level::finishGame() {
  Scene& s = builtScene();
  ctx_.gc.updateHighScore(static_cast<double>(s.score), s.operationIndex);
  say(std::to_string(s.score) + "\t" + std::to_string(s.operationIndex));
  // Only a strictly higher score reaches the store; an equal one leaves the saved best as it is.
  if (static_cast<double>(s.score) > s.SavedScore) {
    Box scores = ctx_.store.openBox(data::scoresBox);
    s.SavedScore = data::updateBest(scores, s.levelKey, static_cast<double>(s.score)).best;
  }
  ctx_.gui.setCaption("High_score", "Best IQ = " + engine::numberText(s.SavedScore));
  // The last level has no next one to offer.
  if (s.L < ctx_.globals.levelCount) {
    loadNextButton();
    ctx_.gui.layout("WIN3");
    loadNextButton1();
    placeNewGameRows();
    ctx_.gui.layout("WIN2");
  }
}

}  // namespace zorbel::play
