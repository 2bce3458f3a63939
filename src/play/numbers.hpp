// The arithmetic of the game: operations, question generator, bonus choices, board values.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "game/game_selection.hpp"
#include "game/operations.hpp"

namespace zorbel::play {

using game::levelKey;
using game::Operation;

// 1 Add, 2 Subtract, 3 Multiply, 4 Division: the number the game network is given.
inline int operationIndex(Operation op) { return game::operationInfo(op).index; }

// The chosen operation; Division when none is chosen (the menu always chooses one).
inline Operation operationOf(const game::GameSelection& selection) {
  return selection.operation.value_or(Operation::Division);
}

// "addLevel", "subLevel", "multLevel" or "divLevel".
inline std::string_view levelKeyPrefix(Operation op) { return game::operationInfo(op).levelPrefix; }

// "+", "-", "x" or the division sign as UTF-8.
inline std::string_view operationSign(Operation op) { return game::operationInfo(op).sign; }

// "Add", "Subtract", "Multiply" or "Division", for diagnostics and the automation.
inline std::string_view operationName(Operation op) { return game::operationInfo(op).name; }

// Whether spaces stand for composite numbers rather than their ids.
inline bool usesComposites(Operation op) { return game::operationInfo(op).usesComposites; }

// True when no d from 2 while d * d <= n divides n; so 2 and 3 (and anything
// below 4, which tests no d at all) count as prime. Callers start from 2.
bool isPrime(std::int64_t n);

// Every d with 2 <= d <= n - 1 dividing n, ascending; empty for primes and n < 4.
std::vector<std::int64_t> divisorsOf(std::int64_t n);

// The first 48 * level composite numbers, ascending from 4; empty for level < 1.
std::vector<std::int64_t> buildCompositeList(int level);

// "a sign b = ?", e.g. "3 + 4 = ?".
std::string questionText(std::int64_t a, std::string_view sign, std::int64_t b);

// Makes questions backwards from their answer, for one operation.
class QuestionGenerator {
 public:
  // Random and log are borrowed and must outlive the generator.
  QuestionGenerator(Operation op, engine::Random& random, engine::Log& log, bool debug);

  // Two operands giving n under the operation, and sets sign(). An n with no
  // such operands (below 2 for Add/Subtract, prime or below 4 for
  // Multiply/Division, or too large to write the question) gives (n, 0) under
  // Add/Subtract and (n, 1) under Multiply/Division, with one diagnostic line.
  std::pair<std::int64_t, std::int64_t> mathEqGen(std::int64_t n);

  // The sign of the last mathEqGen call; empty before the first.
  const std::string& sign() const { return sign_; }

  // The operation it was made for.
  Operation operation() const { return op_; }

 private:
  std::pair<std::int64_t, std::int64_t> fallback(std::int64_t n);

  Operation op_;
  engine::Random& random_;
  engine::Log& log_;
  bool debug_;
  std::string sign_;
};

// The four bonus answers: button correctButton (1..4) shows the answer.
struct BonusChoice {
  std::int64_t answer;
  int correctButton;
  std::array<std::int64_t, 4> captions;
};

// Ids first..last, both included.
struct IdRange {
  int first;
  int last;
};

// Where spaces lie and what they stand for; rows and columns count from 1.
struct Board {
  static constexpr int kRows = 8;
  static constexpr int kColumns = 6;
  static constexpr int kSpaces = kRows * kColumns;

  // The first id of a level: 48 * (level - 1) + 1.
  static int levelStepper(int level);

  // The last id of a level: 48 * level.
  static int lastId(int level);

  // Row of a space of the level whose first id is stepper.
  static int rowOf(int id, int stepper);

  // Column of a space of the level whose first id is stepper.
  static int columnOf(int id, int stepper);

  // Labels sit on every row but the top one, where the cubes start.
  static bool hasLabel(int row);

  // Centre x of a column.
  static double centreX(int column);

  // Centre y of a row.
  static double centreY(int row);

  // Opacity of a row's squares; rows outside 1..8 take the nearest row's.
  static double rowOpacity(int row);

  // The number a space stands for: its id, or the id-th composite (1-based)
  // under Multiply/Division; -1 when the list has no such entry.
  static std::int64_t spaceValue(int id, Operation op, const std::vector<std::int64_t>& composites);

  // The space below a cube standing on cubeRow in cubeColumn.
  static int targetId(int stepper, int cubeRow, int cubeColumn);

  // The id of the space that shows value: the value itself, or its 1-based
  // place in the composite list; -1 when no space can show it.
  static int idOfValue(std::int64_t value, Operation op, const std::vector<std::int64_t>& composites);

  // The y a cube on row r moves to: the centre of row r + 1.
  static double nextDist(int r);

  // The nine highest ids of a level, from which the bonus answer is drawn.
  static IdRange bonusIdRange(int level);
};

// Captions for the bonus buttons: button p shows the answer, every other
// button i shows answer + 2 * i. A p outside 1..4 is clamped so that exactly
// one button is always correct.
BonusChoice bonusCaptions(std::int64_t answer, int p);

}  // namespace zorbel::play
