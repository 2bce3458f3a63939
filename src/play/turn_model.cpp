// The turns of one game: from "Begin" to the bonus question or "Fail", told to the view as they happen.
#include "play/turn_model.hpp"

#include "engine/number_text.hpp"

namespace zorbel::play {

namespace {

// Log form with the answer filled in, such as "12 - 5 = 7"; the player is shown questionText
// instead.
std::string questionLine(std::int64_t a, const std::string& sign, std::int64_t b, std::int64_t answer) {
  return std::to_string(a) + " " + sign + " " + std::to_string(b) + " = " + std::to_string(answer);
}

}  // namespace

// Builds the whole board up front. The composite list has to be filled before the loop, since
// valueOf reads it for each space. The facilities are held by reference, so they must outlive the
// model.
TurnModel::TurnModel(Facilities f, Operation operation, int L, double T, double SavedScore, Pace pace)
    : f_(f),
      operation_(operation),
      L_(L),
      T_(T),
      pace_(pace),
      levelKey_(game::levelKey(operation, L)),
      SavedScore_(SavedScore),
      gen_(operation, f.random, f.log, f.debug) {
  // Where spaces stand for composite numbers, the level's run of them numbers the board.
  if (usesComposites(operation_)) composites_ = buildCompositeList(L_);
  const int first = Board::levelStepper(L_);
  const int last = Board::lastId(L_);
  levelStepper_ = first;
  // Indexed by id minus the first id: level 2 runs from 49 to 96, so id 60 sits at offset 11.
  spaces_.assign(static_cast<std::size_t>(last - first + 1), Space{});
  for (int id = first; id <= last; ++id) {
    Space& sp = spaces_[static_cast<std::size_t>(id - first)];
    sp.id = id;
    sp.value = valueOf(id);
  }
  // Gives the lookup a real space before the first mark; that space is unselected, so it cannot
  // count as a miss.
  lastSpaceSelected_ = first;
  debugLine(" levelStepper " + std::to_string(first) + " lastSpaceSelected" + std::to_string(first));
}

const char* TurnModel::phaseName(Phase p) {
  // Must keep the order of the Phase enum, whose value is the index.
  static constexpr const char* kPhases[] = {"Waiting", "Question", "Moving", "Resting", "Bonus", "Left"};
  return kPhases[static_cast<int>(p)];
}

void TurnModel::say(const std::string& line) const { f_.log.line(line); }

void TurnModel::debugLine(const std::string& line) const {
  if (f_.debug) f_.log.line(line);
}

// Null for an id outside this level, including the -1 that idOfValue gives for a value no space
// shows; callers test for it.
TurnModel::Space* TurnModel::space(int id) {
  const int offset = id - levelStepper_;
  if (offset < 0 || offset >= static_cast<int>(spaces_.size())) return nullptr;
  return &spaces_[static_cast<std::size_t>(offset)];
}

// Shares the lookup above, which changes nothing, and hands the result back as const.
const TurnModel::Space* TurnModel::space(int id) const { return const_cast<TurnModel*>(this)->space(id); }

std::int64_t TurnModel::valueOf(int id) const { return Board::spaceValue(id, operation_, composites_); }

// An unset handle is skipped without a line, so the log names only timers that had been started.
// With always false, the line appears only in debug mode.
void TurnModel::cancelSaid(engine::TimerHandle timer, const std::string& line, bool always) {
  if (!timer) return;
  f_.timers.cancel(timer);
  if (always) say(line);
  else debugLine(line);
}

void TurnModel::scorePoints(std::int64_t n) { f_.view.scoreShown(n); }

// ---- a game ----

void TurnModel::onBegin() {
  // Only between games: a second release while WIN2 fades out must not start another.
  if (phase_ != Phase::Waiting) return;
  // Makes callbacks still held for the previous game fail their count check.
  ++game_;
  score_ = 0;
  f_.end.recorder().beginGame(game::operationInfo(operation_).name, L_);
  scorePoints(0);
  f_.view.gameBegins();
  // Replaces each cube whole, which puts it back on row 1 and in sight; initCalc below needs at
  // least one visible.
  for (int i = 1; i <= 6; ++i) cubes_[static_cast<std::size_t>(i - 1)] = Cube{i, 1, true};
  cubesMade_ = true;
  cubesLeft_ = 6;
  f_.timers.cancel(theTimer);
  f_.timers.cancel(move_Cube_Timer);
  initCalc();
  // Untimed, each landing asks the next question instead of a timer.
  if (!untimed()) theTimer = f_.timers.every(T_, [this] { initCalc(); }, 0, f_.scope);
  debugLine(" after initCalc called");
}

// Opens a turn: picks a visible cube, derives the answer from the space below it and tells the
// view. Timed, theTimer brings each later call; untimed, onCubeLanded does.
void TurnModel::initCalc() {
  debugLine("calling initCalc");
  bool anyVisible = false;
  for (const Cube& c : cubes_) anyVisible = anyVisible || c.visible;
  // Every path that hides the last cube cancels the turns first; never spin on none.
  if (!anyVisible) return;
  int k = 0;
  do {
    k = static_cast<int>(f_.random.uniform(1, 6));
    if (f_.debug) {
      say(" in the while loop in the calc function ");
      for (int i = 1; i <= 6; ++i) say("looking for the cube " + std::to_string(i));
    }
  } while (!cubes_[static_cast<std::size_t>(k - 1)].visible);

  const int r = cubes_[static_cast<std::size_t>(k - 1)].myCube_Row_Number;
  const int target = Board::targetId(levelStepper_, r, k);
  answer_ = valueOf(target);
  if (r > 5) f_.view.questionRaised();
  nextDist_ = Board::nextDist(r);
  // Row 8 is the bottom, so there is nothing below to ask about and the game fails before any
  // question is made.
  if (r == 8) {
    failGame();
    return;
  }
  const auto [a, b] = gen_.mathEqGen(answer_);
  debugLine(questionLine(a, gen_.sign(), b, answer_));
  f_.end.recorder().questionShown(a, gen_.sign(), b, answer_);
  canMark_ = true;
  f_.view.questionShown(questionText(a, gen_.sign(), b));
  // Kept because markTarget knows only the space touched, yet must move the cube this question
  // belongs to.
  questionCube_ = k;
  questionRow_ = r;
  // No timer is armed here: the question stays open until markTarget moves the cube.
  if (untimed()) {
    phase_ = Phase::Question;
    return;
  }
  // One turn lasts T: at 4000 the question stands for 3500 ms and the move takes the last 500.
  // theTimer is held meanwhile, until the landing resumes it.
  f_.timers.cancel(move_Cube_Timer);
  f_.timers.pause(theTimer);
  const std::int64_t answer = answer_;
  const int game = game_;
  move_Cube_Timer =
      f_.timers.after(T_ - kMoveMs, [this, k, r, answer, game] { passToMoveCell(k, r, answer, game); }, f_.scope);
  phase_ = Phase::Question;
}

// Reached from the timer when timed and straight from markTarget when untimed. The count check
// drops a call made for a game that has since ended.
void TurnModel::passToMoveCell(int k, int r, std::int64_t answer, int game) {
  if (game_ != game) return;
  f_.view.questionHidden();
  debugLine("from passToMoveCell Function = cell " + std::to_string(k) + " row " + std::to_string(r) + " newSapce " +
            std::to_string(answer) + " nextDist " + engine::numberText(nextDist_));
  moveCube(k, answer, nextDist_, game);
}

// Closes marking before the cube sets off, so a late touch cannot change what the landing judges.
// The row goes up at once, while the view reports the arrival through the callback.
void TurnModel::moveCube(int k, std::int64_t answer, double destination, int game) {
  canMark_ = false;
  ++cubes_[static_cast<std::size_t>(k - 1)].myCube_Row_Number;
  f_.view.cubeMoves(k, destination, [this, k, answer, game] { onCubeLanded(k, answer, game); });
  debugLine("lastSpaceSelected is " + std::to_string(lastSpaceSelected_));
  phase_ = Phase::Moving;
}

void TurnModel::onCubeLanded(int k, std::int64_t answer, int game) {
  // A move of a game that has ended, or of a cube gone since, is never judged.
  if (game_ != game || !cubes_[static_cast<std::size_t>(k - 1)].visible) return;
  // Set before judging, so that the Bonus phase from removeCell is not overwritten and can be told
  // apart below.
  phase_ = Phase::Resting;
  const int t = Board::idOfValue(answer, operation_, composites_);
  debugLine(std::to_string(t));
  Space* last = space(lastSpaceSelected_);
  if (last != nullptr) f_.view.spaceCleared(last->id);
  f_.view.markHidden();

  Space* target = space(t);
  // Reads the selection flags, which spaceCleared leaves alone since it only informs the view.
  const bool hit = target != nullptr && target->isSelected;
  const bool miss = !hit && last != nullptr && last->isSelected;
  f_.end.recorder().judged(hit ? progress::Result::Hit : miss ? progress::Result::Miss : progress::Result::None);
  if (hit) {
    f_.view.scoreFlies(t);
    // Scores the id: under Division on level 1 the answer 10 is the fifth composite and earns 5.
    score_ += t;
    scorePoints(score_);
    removeCell(k);
    debugLine(" xy = " + std::to_string(t));
  } else if (miss) {
    // Takes off the id of the space asked for and never goes below zero: 20 less 12 leaves 8,
    // while 5 less 12 gives 0.
    score_ -= t;
    if (score_ < 0) score_ = 0;
    scorePoints(score_);
  }
  if (untimed()) {
    // The mark is dropped before the next question opens, so each landing judges only its own.
    if (last != nullptr) last->isSelected = false;
    // Unless a hit opened the bonus, the next question comes now that the cube has landed.
    if (phase_ == Phase::Resting) initCalc();
    return;
  }
  f_.timers.resume(theTimer);
  debugLine("timer resume");
  if (last != nullptr) last->isSelected = false;
}

// Ignores ids outside the level and touches while marking is closed, so a question takes one mark.
void TurnModel::markTarget(int id) {
  Space* sp = space(id);
  if (sp == nullptr || !canMark_) return;
  debugLine(" self id =  " + std::to_string(id));
  canMark_ = false;
  // Clearing comes first because the last space may be the one marked now.
  if (Space* last = space(lastSpaceSelected_)) {
    f_.view.spaceCleared(last->id);
    last->isSelected = false;
  }
  sp->isSelected = true;
  f_.view.markShown(id);
  lastSpaceSelected_ = id;
  f_.end.recorder().marked(sp->value);
  // Comes last, when the selection is complete. Since an untimed cube moves only from here, its
  // landing finds a mark to judge.
  if (untimed() && phase_ == Phase::Question) passToMoveCell(questionCube_, questionRow_, answer_, game_);
}

void TurnModel::removeCell(int k) {
  --cubesLeft_;
  cubes_[static_cast<std::size_t>(k - 1)].visible = false;
  f_.view.cubeRemoved(k);
  // Four hits leave two cubes and play goes on; the fifth leaves one and brings the bonus.
  if (cubesLeft_ >= 2) return;

  // The bonus question, from the nine highest ids of the level.
  const IdRange range = Board::bonusIdRange(L_);
  const int id = static_cast<int>(f_.random.uniform(range.first, range.last));
  answer_ = valueOf(id);
  const auto [a, b] = gen_.mathEqGen(answer_);
  debugLine(questionLine(a, gen_.sign(), b, answer_));
  const int p = static_cast<int>(f_.random.uniform(1, 4));
  // For the answer 90 and p at 4, the captions are 92, 94, 96 and 90.
  const BonusChoice choice = bonusCaptions(answer_, p);
  bonusCaptions_ = choice.captions;
  // Remembered here so that onBonus can judge by button number without asking the view.
  correctButton_ = choice.correctButton;
  const std::string text = questionText(a, gen_.sign(), b);
  f_.end.recorder().bonusShown(a, gen_.sign(), b, answer_, choice.captions);
  f_.view.bonusShown(text, choice.captions, choice.correctButton);
  // Stops the turns; an ordinary question must not arrive over the bonus.
  cancelSaid(theTimer, "timer.cancel (theTimer)", true);
  cancelSaid(move_Cube_Timer, "timer.cancel (move_Cube_Timer)", true);
  phase_ = Phase::Bonus;
}

// Settles the bonus and ends the game. The range check on i also guards the caption index below; a
// wrong button adds nothing, but the game still counts as finished.
void TurnModel::onBonus(int i) {
  // One answer per bonus question: a second release while Bonus fades out counts nothing.
  if (phase_ != Phase::Bonus || i < 1 || i > 4) return;
  const bool correct = i == correctButton_;
  debugLine("Button #" + std::to_string(i) + "\t" + (correct ? "true" : "false"));
  if (correct) score_ += bonusCaptions_[static_cast<std::size_t>(i - 1)];
  f_.end.recorder().bonusAnswered(i, correct);
  for (Cube& c : cubes_) c.visible = false;
  f_.view.cubesHidden();
  scorePoints(score_);
  phase_ = Phase::Waiting;
  ++game_;
  // The best handed back is stored before the view hears of it, so gameFinished shows the current
  // one and the next game compares against it.
  SavedScore_ = f_.end.finish(progress::Outcome::Finished, score_, {operationIndex(), levelKey_, SavedScore_, untimed()});
  f_.view.gameFinished(SavedScore_);
  cubesLeft_ = 6;
}

// Timers stop first, then cubes and marks are cleared. Waiting lets onBegin start again, and
// score_ keeps its value until then.
void TurnModel::failGame() {
  f_.timers.cancel(move_Cube_Timer);
  f_.timers.cancel(theTimer);
  debugLine("END OF ROUND OR KILL CUBE");
  for (Cube& c : cubes_) c.visible = false;
  f_.view.gameFailed();
  for (Space& sp : spaces_) {
    sp.isSelected = false;
    debugLine("loop for calc and clean # = " + std::to_string(sp.id));
  }
  canMark_ = false;
  phase_ = Phase::Waiting;
  ++game_;
  f_.end.finish(progress::Outcome::Failed, score_, {operationIndex(), levelKey_, SavedScore_, untimed()});
}

// A second call does nothing. Left is final: onBegin, markTarget and onBonus are all refused after
// it.
void TurnModel::leave() {
  if (phase_ == Phase::Left) return;
  // A game under way when the player leaves is recorded as left, with its score so far.
  f_.end.finish(progress::Outcome::Left, score_, {operationIndex(), levelKey_, SavedScore_, untimed()});
  // The scope would end them too, but these are said.
  cancelSaid(theTimer, "theTimer cancled", false);
  cancelSaid(move_Cube_Timer, "move_Cube_Timer cancled", false);
  canMark_ = false;
  phase_ = Phase::Left;
  ++game_;  // anything still owed to this game is dropped
}

}  // namespace zorbel::play
