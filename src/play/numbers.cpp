// The arithmetic of the game: operations, composites, divisors, questions, board values.
#include "play/numbers.hpp"

#include <algorithm>
#include <limits>

namespace zorbel::play {

namespace {

// Turns a level and an operation into board values, and a value back into a question it answers. A
// space is worth its own id or, where the operation uses composites, the entry of an ascending
// composite list at that id, so such an answer has a divisor to build its question from. The board
// functions keep no state: callers pass in the list and the level's first id. The generator holds
// the operation, sign and random source, and falls back to a trivial operand when no ordinary
// question fits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Values below 4 skip the loop and return true, 1 included, which is why the composite list starts
// counting at 2.
bool isPrime(std::int64_t n) {
  // d <= n / d is d * d <= n without the overflow near the top of the range.
  for (std::int64_t d = 2; d <= n / d; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// Leaves out 1 and n, so a prime gives an empty list. For 12, low is 2, 3 and high is 6, 4;
// appending high reversed keeps the result ascending: 2, 3, 4, 6.
std::vector<std::int64_t> divisorsOf(std::int64_t n) {
  // Divisors come in pairs around the square root; walking to it is enough.
  std::vector<std::int64_t> low;
  std::vector<std::int64_t> high;
  for (std::int64_t d = 2; d <= n / d; ++d) {
    if (n % d != 0) continue;
    low.push_back(d);
    // A square root is its own partner and goes in once: 36 lists a single 6.
    if (n / d != d) high.push_back(n / d);
  }
  low.insert(low.end(), high.rbegin(), high.rend());
  return low;
}

std::vector<std::int64_t> buildCompositeList(int level) {
  std::vector<std::int64_t> list;
  // Must precede the cast, which would turn a negative level into a huge count.
  if (level < 1) return list;
  const std::size_t wanted = static_cast<std::size_t>(Board::kSpaces) * static_cast<std::size_t>(level);
  list.reserve(wanted);
  for (std::int64_t n = 2; list.size() < wanted; ++n) {
    if (!isPrime(n)) list.push_back(n);
  }
  return list;
}

std::string questionText(std::int64_t a, std::string_view sign, std::int64_t b) {
  std::string text = std::to_string(a);
  text += ' ';
  text += sign;
  text += ' ';
  text += std::to_string(b);
  text += " = ?";
  return text;
}

QuestionGenerator::QuestionGenerator(Operation op, engine::Random& random, engine::Log& log, bool debug)
    : op_(op), random_(random), log_(log), debug_(debug) {}

std::pair<std::int64_t, std::int64_t> QuestionGenerator::mathEqGen(std::int64_t n) {
  if (debug_) log_.line("math gen called the var is " + std::to_string(n));
  // Set before any return, because fallback() puts the sign in its log line.
  sign_ = operationSign(op_);
  switch (op_) {
    case Operation::Add: {
      if (n < 2) return fallback(n);
      const std::int64_t a = random_.uniform(1, n - 1);
      return {a, n - a};
    }
    case Operation::Subtract: {
      // The largest first operand is 2n - 1; it has to fit.
      if (n < 2 || n - 1 > kMax - n) return fallback(n);
      const std::int64_t b = random_.uniform(1, n - 1);
      return {n + b, b};
    }
    case Operation::Multiply: {
      const std::vector<std::int64_t> divisors = divisorsOf(n);
      if (divisors.empty()) return fallback(n);
      const auto last = static_cast<std::int64_t>(divisors.size()) - 1;
      const std::int64_t d = divisors[static_cast<std::size_t>(random_.uniform(0, last))];
      return {d, n / d};
    }
    case Operation::Division: {
      const std::vector<std::int64_t> divisors = divisorsOf(n);
      // The last divisor is the largest, so if its product with n fits, every choice does. The
      // empty test comes first to keep back() valid.
      if (divisors.empty() || divisors.back() > kMax / n) return fallback(n);
      const auto last = static_cast<std::int64_t>(divisors.size()) - 1;
      const std::int64_t d = divisors[static_cast<std::size_t>(random_.uniform(0, last))];
      return {n * d, d};
    }
  }
  return fallback(n);
}

std::pair<std::int64_t, std::int64_t> QuestionGenerator::fallback(std::int64_t n) {
  // Still a true sum or product, so the question keeps its answer.
  const std::int64_t b = usesComposites(op_) ? 1 : 0;
  log_.line("mathEqGen: no " + std::string(operationName(op_)) + " question has the answer " + std::to_string(n) +
            "; asking " + questionText(n, sign_, b));
  return {n, b};
}

int Board::levelStepper(int level) { return kSpaces * (level - 1) + 1; }

int Board::lastId(int level) { return kSpaces * level; }

// Rows and columns count from 1; id must not be below stepper, the level's first id.
int Board::rowOf(int id, int stepper) { return (id - stepper) / kColumns + 1; }

int Board::columnOf(int id, int stepper) { return (id - stepper) % kColumns + 1; }

bool Board::hasLabel(int row) { return row >= 2; }

double Board::centreX(int column) { return 28.0 + 53.0 * (column - 1); }

double Board::centreY(int row) { return 30.0 + 52.5 * (row - 1); }

double Board::rowOpacity(int row) {
  static constexpr std::array<double, kRows> kOpacity{1.0, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  const int index = std::clamp(row, 1, kRows) - 1;
  return kOpacity[static_cast<std::size_t>(index)];
}

std::int64_t Board::spaceValue(int id, Operation op, const std::vector<std::int64_t>& composites) {
  if (!usesComposites(op)) return id;
  if (id < 1 || static_cast<std::size_t>(id) > composites.size()) return -1;
  return composites[static_cast<std::size_t>(id) - 1];
}

// The space in row cubeRow + 1, as rowOf() counts, at the cube's column.
int Board::targetId(int stepper, int cubeRow, int cubeColumn) {
  return stepper + kColumns * cubeRow + (cubeColumn - 1);
}

int Board::idOfValue(std::int64_t value, Operation op, const std::vector<std::int64_t>& composites) {
  if (!usesComposites(op)) {
    const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(value) : -1;
  }
  // Relies on the ascending order. In 4, 6, 8, 9 the value 8 gives id 3, while 7 lands on 8 and
  // gives -1.
  const auto it = std::lower_bound(composites.begin(), composites.end(), value);
  if (it == composites.end() || *it != value) return -1;
  return static_cast<int>(it - composites.begin()) + 1;
}

// Equals centreY(r + 1): r = 1 gives 82.5.
double Board::nextDist(int r) { return 52.5 * r + 30.0; }

IdRange Board::bonusIdRange(int level) { return {lastId(level) - 8, lastId(level)}; }

BonusChoice bonusCaptions(std::int64_t answer, int p) {
  BonusChoice choice{answer, std::clamp(p, 1, 4), {}};
  for (int i = 1; i <= 4; ++i) {
    // The offset is never 0 and differs per button, so only one caption is right: answer 20 on
    // button 2 gives 22, 20, 26, 28.
    choice.captions[static_cast<std::size_t>(i - 1)] = i == choice.correctButton ? answer : answer + 2 * i;
  }
  return choice;
}

}  // namespace zorbel::play
