// The turns of one game, without a widget: phases, cubes, marks, score and when each step comes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/scope.hpp"
#include "engine/timers.hpp"
#include "play/game_end.hpp"
#include "play/numbers.hpp"

namespace zorbel::play {

// What the turns tell the screen, in the order they happen; the screen only reflects them.
class TurnView {
 public:
  virtual ~TurnView() = default;
  // The live score changed (also 0 at Begin).
  virtual void scoreShown(std::int64_t score) = 0;
  // A game starts: six fresh cubes on the top row.
  virtual void gameBegins() = 0;
  // The question window moves up, out of the way of a cube low on the board.
  virtual void questionRaised() = 0;
  // The question `text` shows; marking is open.
  virtual void questionShown(const std::string& text) = 0;
  // The question goes as its cube starts to move.
  virtual void questionHidden() = 0;
  // Cube k moves down to y; `landed` is to run when it is there.
  virtual void cubeMoves(int k, double y, std::function<void()> landed) = 0;
  // Space id shows unmarked again.
  virtual void spaceCleared(int id) = 0;
  // Space id is marked.
  virtual void markShown(int id) = 0;
  // The mark's marker and fire go, as a question is judged.
  virtual void markHidden() = 0;
  // A right answer on space id: its number flies to the score.
  virtual void scoreFlies(int id) = 0;
  // Cube k is taken off the board.
  virtual void cubeRemoved(int k) = 0;
  // The bonus question `text` shows with its four answers, of which button `correct` (1 to 4) is right.
  virtual void bonusShown(const std::string& text, const std::array<std::int64_t, 4>& captions, int correct) = 0;
  // Every cube goes, as a game ends.
  virtual void cubesHidden() = 0;
  // The bonus was answered and the game's end recorded; `best` is the level's best now.
  virtual void gameFinished(double best) = 0;
  // The next cube already lay on the bottom row: the game failed.
  virtual void gameFailed() = 0;
};

// One play screen's games: from Begin to the bonus question or "Fail", and on to the next game.
// No widget or display object in it; the view hears everything through TurnView.
class TurnModel {
 public:
  enum class Phase { Waiting, Question, Moving, Resting, Bonus, Left };

  struct Space {
    int id = 0;
    std::int64_t value = 0;
    bool isSelected = false;
  };

  struct Cube {
    int id = 0;
    int myCube_Row_Number = 1;
    bool visible = false;
  };

  struct Facilities {
    engine::Timers& timers;
    engine::Random& random;
    engine::Log& log;
    bool debug;
    engine::Scope* scope;  // owns every timer of the screen
    GameEnd& end;          // and its recorder, told every question and judgement
    TurnView& view;
  };

  // Timed: a question has T ms before its cube moves. Untimed: it waits for its mark, the cube moves
  // when it is marked, and the next question comes when the cube has landed.
  enum class Pace { Timed, Untimed };

  // A level's board: the operation, level L and turn delay T (ms).
  TurnModel(Facilities f, Operation operation, int L, double T, double SavedScore, Pace pace = Pace::Timed);

  // ---- what the player does ----
  // "Begin": only between games.
  void onBegin();
  // A finger lifted on space id: marks it while marking is open.
  void markTarget(int id);
  // Bonus button i (1 to 4) was chosen: once per bonus question.
  void onBonus(int i);
  // The player leaves the screen: the game under way ends as left and nothing owed to it comes.
  void leave();

  // ---- what the screen reads ----
  Operation operation() const { return operation_; }
  int operationIndex() const { return game::operationInfo(operation_).index; }
  int L() const { return L_; }
  double T() const { return T_; }
  bool untimed() const { return pace_ == Pace::Untimed; }
  const std::string& levelKey() const { return levelKey_; }
  double SavedScore() const { return SavedScore_; }
  int levelStepper() const { return levelStepper_; }
  const std::vector<Space>& spaces() const { return spaces_; }
  const Space* space(int id) const;
  const std::array<Cube, 6>& cubes() const { return cubes_; }
  bool cubesMade() const { return cubesMade_; }
  std::int64_t score() const { return score_; }
  int cubesLeft() const { return cubesLeft_; }
  bool canMark() const { return canMark_; }
  int lastSpaceSelected() const { return lastSpaceSelected_; }
  std::int64_t answer() const { return answer_; }
  double nextDist() const { return nextDist_; }
  Phase phase() const { return phase_; }
  bool left() const { return phase_ == Phase::Left; }
  // "Waiting", "Question", ...
  static const char* phaseName(Phase p);

  // How long a cube takes to move down one row, ms.
  static constexpr double kMoveMs = 500;

 private:
  void initCalc();
  void passToMoveCell(int k, int r, std::int64_t answer, int game);
  void moveCube(int k, std::int64_t answer, double destination, int game);
  void onCubeLanded(int k, std::int64_t answer, int game);
  void removeCell(int k);
  void failGame();
  void scorePoints(std::int64_t n);
  Space* space(int id);
  std::int64_t valueOf(int id) const;
  void cancelSaid(engine::TimerHandle timer, const std::string& line, bool always);
  void say(const std::string& line) const;
  void debugLine(const std::string& line) const;

  Facilities f_;
  Operation operation_;
  int L_;
  double T_;
  Pace pace_;
  std::string levelKey_;
  double SavedScore_;
  std::vector<std::int64_t> composites_;
  QuestionGenerator gen_;

  int levelStepper_ = 1;
  std::vector<Space> spaces_;
  std::array<Cube, 6> cubes_{};
  bool cubesMade_ = false;
  std::int64_t score_ = 0;
  int cubesLeft_ = 0;
  bool canMark_ = false;
  int lastSpaceSelected_ = 1;
  double nextDist_ = 0;
  std::int64_t answer_ = 0;
  engine::TimerHandle theTimer;
  engine::TimerHandle move_Cube_Timer;
  std::array<std::int64_t, 4> bonusCaptions_{};
  int correctButton_ = 0;
  // The cube and row of the question on screen, for an untimed mark to move.
  int questionCube_ = 0;
  int questionRow_ = 0;
  Phase phase_ = Phase::Waiting;
  // Counts games and departures; a callback made for an older count does nothing.
  int game_ = 0;
};

}  // namespace zorbel::play
