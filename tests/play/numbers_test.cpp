// Tests of the game's arithmetic: operations, primes, divisors, composites, boards, bonus captions.
#include "play/numbers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zorbel::play {
namespace {

using Int = std::int64_t;
using IntList = std::vector<Int>;

// The division sign in UTF-8, written as bytes so that the text does not depend on the encoding of
// the source.
const std::string kDivide = "\xC3\xB7";

// For tests that must hold whatever the operation.
constexpr Operation kAllOperations[] = {Operation::Add, Operation::Subtract, Operation::Multiply,
                                        Operation::Division};

// ---- operations ----

TEST(OperationTest, IndexKeyAndSignPerOperation) {
  struct Case {
    Operation op;
    int index;
    const char* prefix;
    std::string sign;
  };
  const Case cases[] = {
      {Operation::Add, 1, "addLevel", "+"},
      {Operation::Subtract, 2, "subLevel", "-"},
      {Operation::Multiply, 3, "multLevel", "x"},
      {Operation::Division, 4, "divLevel", kDivide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(operationIndex(c.op), c.index);
    EXPECT_EQ(levelKeyPrefix(c.op), c.prefix);
    // The level is added as plain digits without padding, so 3 gives addLevel3 and 15 gives
    // addLevel15.
    EXPECT_EQ(levelKey(c.op, 15), std::string(c.prefix) + "15");
    EXPECT_EQ(operationSign(c.op), c.sign);
  }
  EXPECT_EQ(levelKey(Operation::Add, 3), "addLevel3");
  // Two bytes for one visible character: code that takes the sign for a single char would cut it
  // in half.
  EXPECT_EQ(operationSign(Operation::Division).size(), 2u);
}

TEST(OperationTest, TheChosenOneDecidesAndNoneMeansDivision) {
  struct Case {
    std::optional<Operation> chosen;
    Operation expected;
  };
  const Case cases[] = {
      {Operation::Add, Operation::Add},
      {Operation::Subtract, Operation::Subtract},
      {Operation::Multiply, Operation::Multiply},
      {Operation::Division, Operation::Division},
      {std::nullopt, Operation::Division},
  };
  for (const Case& c : cases) {
    // -1 marks the row without a choice in the trace, since there is no operation to print.
    SCOPED_TRACE(c.chosen ? static_cast<int>(*c.chosen) : -1);
    EXPECT_EQ(operationOf(game::GameSelection{.operation = c.chosen}), c.expected);
  }
}

// ---- number routines ----

TEST(IsPrimeTest, Examples) {
  struct Case {
    Int n;
    bool prime;
  };
  // The squares 4, 9, 25, 49, 121 and 841 (29 x 29) catch a search that stops just short of the
  // root. 871 is 13 x 67 and 1000001 is 101 x 9901. The largest 64-bit value is not prime, as 7
  // divides it.
  const Case cases[] = {
      {2, true},   {3, true},    {4, false},   {5, true},    {9, false},          {25, false},
      {49, false}, {97, true},   {121, false}, {841, false}, {871, false},        {863, true},
      {1000003, true}, {1000001, false}, {2147483647, true}, {std::numeric_limits<Int>::max(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(isPrime(c.n), c.prime);
  }
}

// Compares isPrime with a second, independent method, a sieve of Eratosthenes, so that an error in
// one does not hide in the other.
TEST(IsPrimeTest, AgreesWithASieveUpTo20000) {
  constexpr int kLimit = 20000;
  std::vector<bool> composite(kLimit + 1, false);
  // Going up to the root is enough: a composite up to 20000 has a factor of at most 141, as 141 x
  // 141 is 19881.
  for (int i = 2; i * i <= kLimit; ++i) {
    if (composite[static_cast<std::size_t>(i)]) continue;
    // Smaller multiples of i have a smaller prime factor and were marked in an earlier round.
    for (int j = i * i; j <= kLimit; j += i) composite[static_cast<std::size_t>(j)] = true;
  }
  for (int n = 2; n <= kLimit; ++n) {
    ASSERT_EQ(isPrime(n), !composite[static_cast<std::size_t>(n)]) << n;
  }
}

TEST(DivisorsOfTest, Examples) {
  struct Case {
    Int n;
    IntList divisors;
  };
  // Neither 1 nor the number itself is listed, and the root of a square comes once: 25 gives only
  // 5, and 36 has a single 6. Primes, 1, 0 and negative numbers give an empty list.
  const Case cases[] = {
      {14, {2, 7}},
      {25, {5}},
      {20, {2, 4, 5, 10}},
      {4, {2}},
      {36, {2, 3, 4, 6, 9, 12, 18}},
      {871, {13, 67}},
      {64, {2, 4, 8, 16, 32}},
      {7, {}},
      {3, {}},
      {2, {}},
      {1, {}},
      {0, {}},
      {-12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(divisorsOf(c.n), c.divisors);
  }
}

// Finds the divisors by trying each candidate, which also fixes their ascending order, since the
// lists are compared element by element.
TEST(DivisorsOfTest, MatchesEveryDividingNumberBetween2AndNMinus1) {
  for (Int n = 1; n <= 2000; ++n) {
    IntList expected;
    for (Int d = 2; d <= n - 1; ++d) {
      if (n % d == 0) expected.push_back(d);
    }
    ASSERT_EQ(divisorsOf(n), expected) << n;
    // No divisors means prime, except for 1, which has none and is not prime. Testing n < 4 first
    // covers it and keeps isPrime from being asked about it.
    ASSERT_EQ(expected.empty(), n < 4 || isPrime(n)) << n;
  }
}

// Each level adds 48 composites, one for each space of a board, so level 2 has 96 and level 15 has
// 720.
TEST(CompositeListTest, SizeAndEntriesPerLevel) {
  const IntList level1 = buildCompositeList(1);
  ASSERT_EQ(level1.size(), 48u);
  const IntList firstTwelve{4, 6, 8, 9, 10, 12, 14, 15, 16, 18, 20, 21};
  EXPECT_TRUE(std::equal(firstTwelve.begin(), firstTwelve.end(), level1.begin()));
  EXPECT_EQ(level1.back(), 68);

  const IntList level2 = buildCompositeList(2);
  ASSERT_EQ(level2.size(), 96u);
  // Index 48 is the first entry that level 2 adds, and it follows directly on 68, the last of
  // level 1.
  EXPECT_EQ(level2[48], 69);
  EXPECT_EQ(level2.back(), 128);

  const IntList level15 = buildCompositeList(15);
  ASSERT_EQ(level15.size(), 720u);
  // Index 672 is 14 x 48, where level 15's own part begins.
  EXPECT_EQ(level15[672], 815);
  EXPECT_EQ(level15.back(), 871);

  // A level of zero or less gives an empty list and no error.
  EXPECT_TRUE(buildCompositeList(0).empty());
  EXPECT_TRUE(buildCompositeList(-3).empty());
}

// Walks through the numbers and the list side by side. The list position moves on only when the
// current number matches, so a gap, a repeat or a wrong order leaves it short of the end.
TEST(CompositeListTest, HoldsExactlyTheCompositesInAscendingOrder) {
  const IntList full = buildCompositeList(15);
  EXPECT_EQ(full.front(), 4);
  for (Int tiny : {0, 1, 2, 3}) {
    EXPECT_EQ(std::find(full.begin(), full.end(), tiny), full.end()) << tiny;
  }
  // Every number from 2 to the last entry is either listed or prime.
  std::size_t next = 0;
  for (Int n = 2; n <= full.back(); ++n) {
    if (next < full.size() && full[next] == n) {
      EXPECT_FALSE(isPrime(n)) << n;
      ++next;
    } else {
      // A number that is not next in the list must be prime; a composite that was left out is
      // caught here.
      EXPECT_TRUE(isPrime(n)) << n;
    }
  }
  EXPECT_EQ(next, full.size());
  // Each level's list is the start of the next one's.
  for (int level = 1; level <= 15; ++level) {
    const IntList list = buildCompositeList(level);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(48 * level));
    // Compares as many entries as the shorter list has, which proves it to be the beginning of the
    // level 15 list.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), full.begin())) << level;
  }
}

// ---- board ----

TEST(BoardTest, ColumnAndRowCentresAndOpacity) {
  // Columns are 53 apart, starting at 28: column 6 is at 28 + 5 x 53 = 293.
  const double xs[] = {28, 81, 134, 187, 240, 293};
  for (int c = 1; c <= 6; ++c) EXPECT_DOUBLE_EQ(Board::centreX(c), xs[c - 1]) << c;
  // Rows are 52.5 apart, starting at 30: row 8 is at 30 + 7 x 52.5 = 397.5.
  const double ys[] = {30, 82.5, 135, 187.5, 240, 292.5, 345, 397.5};
  const double opacity[] = {1, 1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  for (int r = 1; r <= 8; ++r) {
    EXPECT_DOUBLE_EQ(Board::centreY(r), ys[r - 1]) << r;
    EXPECT_DOUBLE_EQ(Board::rowOpacity(r), opacity[r - 1]) << r;
    // The first row carries no labels; the tests below rely on this to tell the two kinds of space
    // apart.
    EXPECT_EQ(Board::hasLabel(r), r >= 2) << r;
  }
  // The distance for a row is the centre of the row below it, so row 8, with none below, is not
  // asked for.
  for (int r = 1; r <= 7; ++r) EXPECT_DOUBLE_EQ(Board::nextDist(r), Board::centreY(r + 1)) << r;
  // Rows outside the board take the opacity of the nearest end.
  EXPECT_DOUBLE_EQ(Board::rowOpacity(0), 1.0);
  EXPECT_DOUBLE_EQ(Board::rowOpacity(9), 0.4);
}

// On level 1 ids run from 1 to 48 row by row, six to a row. With Add the value of a space is its
// id, and the empty composite list is never consulted.
TEST(BoardTest, LevelOneAddIdsLabelsAndCentres) {
  const int stepper = Board::levelStepper(1);
  EXPECT_EQ(stepper, 1);
  EXPECT_EQ(Board::lastId(1), 48);
  std::vector<int> labelled;
  for (int id = stepper; id <= Board::lastId(1); ++id) {
    if (Board::hasLabel(Board::rowOf(id, stepper))) labelled.push_back(id);
    EXPECT_EQ(Board::spaceValue(id, Operation::Add, {}), id);
  }
  // Seven rows of six, since the first row has no labels; the first labelled id is therefore 7.
  ASSERT_EQ(labelled.size(), 42u);
  EXPECT_EQ(labelled.front(), 7);
  EXPECT_EQ(labelled.back(), 48);

  EXPECT_EQ(Board::rowOf(1, stepper), 1);
  EXPECT_EQ(Board::columnOf(1, stepper), 1);
  EXPECT_DOUBLE_EQ(Board::centreX(Board::columnOf(1, stepper)), 28);
  EXPECT_DOUBLE_EQ(Board::centreY(Board::rowOf(1, stepper)), 30);
  EXPECT_EQ(Board::rowOf(48, stepper), 8);
  EXPECT_EQ(Board::columnOf(48, stepper), 6);
  EXPECT_DOUBLE_EQ(Board::centreX(Board::columnOf(48, stepper)), 293);
  EXPECT_DOUBLE_EQ(Board::centreY(Board::rowOf(48, stepper)), 397.5);
}

TEST(BoardTest, LevelFifteenSubtractLabelsReadTheirIds) {
  const int stepper = Board::levelStepper(15);
  // Fourteen levels of 48 spaces come before, so the first id is 14 x 48 + 1 = 673.
  EXPECT_EQ(stepper, 673);
  EXPECT_EQ(Board::lastId(15), 720);
  std::vector<Int> labels;
  for (int id = stepper; id <= Board::lastId(15); ++id) {
    if (Board::hasLabel(Board::rowOf(id, stepper))) labels.push_back(Board::spaceValue(id, Operation::Subtract, {}));
  }
  IntList expected;
  // Begins six after the first id, past the unlabelled row.
  for (Int v = 679; v <= 720; ++v) expected.push_back(v);
  EXPECT_EQ(labels, expected);
}

// Checks id, place and value against each other. Id 20 on level 1 has 19 spaces before it, three
// full rows and one more, so it lies in row 4, column 2, and shows the 20th composite, 32.
TEST(BoardTest, CompositeSpaceValues) {
  struct Case {
    Operation op;
    int level;
    int id;
    int row;
    int column;
    Int value;
  };
  const Case cases[] = {
      {Operation::Multiply, 1, 1, 1, 1, 4},       {Operation::Multiply, 1, 7, 2, 1, 14},
      {Operation::Multiply, 1, 20, 4, 2, 32},     {Operation::Multiply, 1, 48, 8, 6, 68},
      {Operation::Multiply, 2, 49, 1, 1, 69},     {Operation::Multiply, 2, 55, 2, 1, 77},
      {Operation::Multiply, 2, 96, 8, 6, 128},    {Operation::Division, 15, 673, 1, 1, 815},
      {Operation::Division, 15, 678, 1, 6, 820},  {Operation::Division, 15, 679, 2, 1, 822},
      {Operation::Division, 15, 720, 8, 6, 871},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " id " << c.id);
    const IntList composites = buildCompositeList(c.level);
    // Rows and columns count from the level's first id, while the list is indexed from the start
    // of level 1. Id 49 is thus row 1, column 1 of level 2, yet reads the 49th composite.
    const int stepper = Board::levelStepper(c.level);
    EXPECT_EQ(Board::rowOf(c.id, stepper), c.row);
    EXPECT_EQ(Board::columnOf(c.id, stepper), c.column);
    EXPECT_EQ(Board::spaceValue(c.id, c.op, composites), c.value);
    // The way back from value to id must end on the space it started from.
    EXPECT_EQ(Board::idOfValue(c.value, c.op, composites), c.id);
  }
}

TEST(BoardTest, LevelFifteenDivisionRowsReadTheirComposites) {
  const IntList composites = buildCompositeList(15);
  ASSERT_EQ(composites.size(), 720u);
  const int stepper = Board::levelStepper(15);
  IntList topRow;
  IntList labels;
  for (int id = stepper; id <= Board::lastId(15); ++id) {
    const Int value = Board::spaceValue(id, Operation::Division, composites);
    (Board::hasLabel(Board::rowOf(id, stepper)) ? labels : topRow).push_back(value);
  }
  // These six happen to be consecutive composites. 821 is prime, so the labels below begin at 822.
  EXPECT_EQ(topRow, (IntList{815, 816, 817, 818, 819, 820}));
  ASSERT_EQ(labels.size(), 42u);
  EXPECT_EQ(labels.front(), 822);
  EXPECT_EQ(labels.back(), 871);
}

TEST(BoardTest, ValuesMissingFromTheListHaveNoSpace) {
  const IntList composites = buildCompositeList(1);
  for (Operation op : {Operation::Multiply, Operation::Division}) {
    // 1, 2, 3, 7 and 67 are not composite; 69 and 1000 are, but lie past 68, the end of the level
    // 1 list.
    for (Int value : {Int{1}, Int{2}, Int{3}, Int{7}, Int{67}, Int{69}, Int{1000}, Int{-4}}) {
      EXPECT_EQ(Board::idOfValue(value, op, composites), -1) << value;
    }
    // Ids count from 1, so 0 and 49 lie just outside the 48 entries on either side. Both give -1
    // instead of reading past the list.
    EXPECT_EQ(Board::spaceValue(0, op, composites), -1);
    EXPECT_EQ(Board::spaceValue(49, op, composites), -1);
    EXPECT_EQ(Board::spaceValue(1, op, {}), -1);
  }
  // With Add and Subtract the value is the id itself, and no check against a level's range is
  // made: 100 comes back though level 1 ends at 48.
  EXPECT_EQ(Board::idOfValue(100, Operation::Add, {}), 100);
  // 2 to the 40th is too large for a 32-bit id and must give -1 rather than a cut-off number.
  EXPECT_EQ(Board::idOfValue(Int{1} << 40, Operation::Subtract, {}), -1);
}

// The target below every cube position maps to a space of the level and back.
TEST(BoardTest, TargetIdAndValueRoundTripOnEverySpace) {
  for (int level : {1, 2, 15}) {
    const IntList composites = buildCompositeList(level);
    const int stepper = Board::levelStepper(level);
    for (Operation op : kAllOperations) {
      SCOPED_TRACE(testing::Message() << "level " << level << " op " << operationIndex(op));
      // Row 8 is left out because there is no row below it to hold a target.
      for (int r = 1; r <= 7; ++r) {
        for (int k = 1; k <= 6; ++k) {
          const int t = Board::targetId(stepper, r, k);
          // The lowest target is the first space of row 2. On level 1, row 1 and column 1 give id
          // 7, and row 7 and column 6 give 48.
          ASSERT_GE(t, stepper + 6);
          ASSERT_LE(t, Board::lastId(level));
          EXPECT_EQ(Board::rowOf(t, stepper), r + 1);
          EXPECT_EQ(Board::columnOf(t, stepper), k);
          EXPECT_EQ(Board::idOfValue(Board::spaceValue(t, op, composites), op, composites), t);
        }
      }
      std::set<Int> values;
      for (int id = stepper; id <= Board::lastId(level); ++id) {
        const Int value = Board::spaceValue(id, op, composites);
        values.insert(value);
        EXPECT_EQ(Board::idOfValue(value, op, composites), id);
      }
      // Forty-eight different values for 48 spaces, so an answer points to a single space of the
      // level.
      EXPECT_EQ(values.size(), 48u);
    }
  }
}

TEST(BoardTest, BonusIdsAreTheNineHighest) {
  // Nine ids ending with the level's last: 48 - 8 = 40 on level 1 and 720 - 8 = 712 on level 15.
  EXPECT_EQ(Board::bonusIdRange(1).first, 40);
  EXPECT_EQ(Board::bonusIdRange(1).last, 48);
  EXPECT_EQ(Board::bonusIdRange(15).first, 712);
  EXPECT_EQ(Board::bonusIdRange(15).last, 720);

  const IntList composites = buildCompositeList(1);
  IntList answers;
  const IdRange range = Board::bonusIdRange(1);
  for (int id = range.first; id <= range.last; ++id) {
    answers.push_back(Board::spaceValue(id, Operation::Multiply, composites));
  }
  // The 40th to 48th composites; 59 and 61 are missing because they are prime.
  EXPECT_EQ(answers, (IntList{57, 58, 60, 62, 63, 64, 65, 66, 68}));
  // Last three of row 7 and all of row 8.
  EXPECT_EQ(Board::rowOf(range.first, 1), 7);
  EXPECT_EQ(Board::columnOf(range.first, 1), 4);
}

TEST(BonusCaptionsTest, OnlyButtonPShowsTheAnswer) {
  struct Case {
    int p;
    std::array<Int, 4> captions;
  };
  // Without the answer the buttons would read answer + 2, + 4, + 6 and + 8. Button p has its own
  // number replaced, so for 45 and p = 2 the 49 gives way to 45 and the rest stay.
  const Case cases[] = {
      {1, {45, 49, 51, 53}},
      {2, {47, 45, 51, 53}},
      {3, {47, 49, 45, 53}},
      {4, {47, 49, 51, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const BonusChoice choice = bonusCaptions(45, c.p);
    EXPECT_EQ(choice.answer, 45);
    EXPECT_EQ(choice.correctButton, c.p);
    EXPECT_EQ(choice.captions, c.captions);
    // Exactly one caption may be the answer. The wrong ones are larger, so the next check finds it
    // as the smallest.
    EXPECT_EQ(std::count(choice.captions.begin(), choice.captions.end(), 45), 1);
    EXPECT_EQ(*std::min_element(choice.captions.begin(), choice.captions.end()), 45);
  }
}

// A button number below 1 counts as 1 and one above 4 counts as 4, so a bonus question cannot end
// up without a right button.
TEST(BonusCaptionsTest, OutOfRangeButtonStillLeavesOneCorrect) {
  const BonusChoice low = bonusCaptions(10, 0);
  EXPECT_EQ(low.correctButton, 1);
  EXPECT_EQ(low.captions, (std::array<Int, 4>{10, 14, 16, 18}));
  const BonusChoice high = bonusCaptions(10, 7);
  EXPECT_EQ(high.correctButton, 4);
  EXPECT_EQ(high.captions, (std::array<Int, 4>{12, 14, 16, 10}));
}

// ---- questions ----

TEST(QuestionTextTest, Forms) {
  EXPECT_EQ(questionText(3, "+", 4), "3 + 4 = ?");
  EXPECT_EQ(questionText(12, "-", 5), "12 - 5 = ?");
  EXPECT_EQ(questionText(13, "x", 67), "13 x 67 = ?");
  const std::string divide = questionText(40, operationSign(Operation::Division), 2);
  EXPECT_EQ(divide, "40 \xC3\xB7 2 = ?");
  // The casts are needed: where char is signed, 0xC3 and 0xB7 do not fit, and a braced list
  // refuses such a narrowing.
  const std::string bytes{'4', '0', ' ', static_cast<char>(0xC3), static_cast<char>(0xB7), ' ', '2', ' ', '=', ' ', '?'};
  EXPECT_EQ(divide, bytes);
}

// Holds one source of random numbers and one log for the generators of a test. The log's history
// therefore grows over several generators, and tests count from where it stood.
class QuestionGeneratorTest : public testing::Test {
 protected:
  QuestionGeneratorTest() { log.setSink({}); }

  // Every text that many seeded draws of mathEqGen(n) give.
  std::set<std::string> textsOf(Operation op, Int n, int draws = 400) {
    std::set<std::string> texts;
    QuestionGenerator gen(op, random, log, false);
    for (int i = 0; i < draws; ++i) {
      // The call has to come before sign is read on the next line, because the sign stays empty
      // until the first question.
      const auto [a, b] = gen.mathEqGen(n);
      texts.insert(questionText(a, gen.sign(), b));
    }
    return texts;
  }

  engine::Random random;
  engine::Log log;
};

// The sign is set by making a question and not by building the generator, so a caller must not
// read it earlier.
TEST_F(QuestionGeneratorTest, SignIsEmptyUntilTheFirstCall) {
  for (Operation op : kAllOperations) {
    QuestionGenerator gen(op, random, log, false);
    EXPECT_TRUE(gen.sign().empty());
    gen.mathEqGen(20);
    EXPECT_EQ(gen.sign(), operationSign(op));
  }
}

// The last constructor argument turns the line on. Without it an ordinary question leaves the log
// empty, which the tests below use to show that no fallback happened.
TEST_F(QuestionGeneratorTest, DebugPrintsTheAnswerFirst) {
  QuestionGenerator quiet(Operation::Add, random, log, false);
  quiet.mathEqGen(7);
  EXPECT_TRUE(log.history().empty());

  QuestionGenerator loud(Operation::Add, random, log, true);
  loud.mathEqGen(7);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_EQ(log.history()[0], "math gen called the var is 7");
}

// Compares whole sets, so a question that never comes fails as well as one that should not. Were
// six questions equally likely, the chance of missing a given one in 400 draws would be (5/6) to
// the 400th power, practically zero.
TEST_F(QuestionGeneratorTest, EveryPossibleQuestionOccurs) {
  struct Case {
    Operation op;
    Int n;
    std::set<std::string> texts;
  };
  const std::string d = " " + kDivide + " ";
  // Add splits the answer, 7 into 1 + 6 up to 6 + 1. Subtract puts it on top, 7 + 6 = 13 for 13 -
  // 6. Multiply takes a divisor and its partner, so 4 and 9 have one question each. Division
  // multiplies the answer by one of its own divisors: 20 x 5 = 100, hence 100 divided by 5.
  const Case cases[] = {
      {Operation::Add, 7, {"1 + 6 = ?", "2 + 5 = ?", "3 + 4 = ?", "4 + 3 = ?", "5 + 2 = ?", "6 + 1 = ?"}},
      {Operation::Add, 2, {"1 + 1 = ?"}},
      {Operation::Subtract, 7, {"8 - 1 = ?", "9 - 2 = ?", "10 - 3 = ?", "11 - 4 = ?", "12 - 5 = ?", "13 - 6 = ?"}},
      {Operation::Subtract, 2, {"3 - 1 = ?"}},
      {Operation::Multiply, 4, {"2 x 2 = ?"}},
      {Operation::Multiply, 9, {"3 x 3 = ?"}},
      {Operation::Multiply, 871, {"13 x 67 = ?", "67 x 13 = ?"}},
      {Operation::Multiply, 20, {"2 x 10 = ?", "4 x 5 = ?", "5 x 4 = ?", "10 x 2 = ?"}},
      {Operation::Division, 20, {"40" + d + "2 = ?", "80" + d + "4 = ?", "100" + d + "5 = ?", "200" + d + "10 = ?"}},
      {Operation::Division, 4, {"8" + d + "2 = ?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << operationIndex(c.op) << " n " << c.n);
    EXPECT_EQ(textsOf(c.op, c.n), c.texts);
  }
  EXPECT_TRUE(log.history().empty());
}

TEST_F(QuestionGeneratorTest, MirrorPairsAreAboutEquallyLikely) {
  QuestionGenerator gen(Operation::Multiply, random, log, false);
  // A fixed seed makes the count the same on each run, so the test cannot fail by chance now and
  // then.
  random.seed(12345);
  int small = 0;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    if (gen.mathEqGen(871).first == 13) ++small;
  }
  // 871 has only the divisors 13 and 67, so about 2000 of the 4000 draws should begin with 13. The
  // limits of 1600 and 2400 leave wide room for chance but catch a clear preference.
  EXPECT_GT(small, kDraws * 2 / 5);
  EXPECT_LT(small, kDraws * 3 / 5);
}

// Over every answer a board of levels 1, 2 and 15 can ask (rows 2 to 8), with many seeds.
TEST_F(QuestionGeneratorTest, OperandsStayInRangeForEveryBoardValue) {
  for (Operation op : kAllOperations) {
    SCOPED_TRACE(operationIndex(op));
    QuestionGenerator gen(op, random, log, false);
    for (int level : {1, 2, 15}) {
      const IntList composites = buildCompositeList(level);
      // Skips the first row: a target always lies at least one row down, so its values are not
      // asked for.
      for (int id = Board::levelStepper(level) + Board::kColumns; id <= Board::lastId(level); ++id) {
        const Int n = Board::spaceValue(id, op, composites);
        // A seed of its own for each id varies the draws and still lets a failure be repeated.
        random.seed(static_cast<std::uint64_t>(id) * 7919u);
        for (int draw = 0; draw < 20; ++draw) {
          const auto [a, b] = gen.mathEqGen(n);
          SCOPED_TRACE(questionText(a, gen.sign(), b));
          switch (op) {
            case Operation::Add:
              ASSERT_EQ(a + b, n);
              ASSERT_GE(a, 1);
              ASSERT_LE(a, n - 1);
              ASSERT_GE(b, 1);
              ASSERT_LE(b, n - 1);
              break;
            case Operation::Subtract:
              ASSERT_EQ(a - b, n);
              ASSERT_GE(a, n + 1);
              // The largest first number comes from taking away the most, n - 1: n + (n - 1) = 2n
              // - 1.
              ASSERT_LE(a, 2 * n - 1);
              ASSERT_GE(b, 1);
              ASSERT_LE(b, n - 1);
              break;
            case Operation::Multiply:
              ASSERT_EQ(a * b, n);
              ASSERT_GE(a, 2);
              ASSERT_LE(a, n - 1);
              ASSERT_GE(b, 2);
              ASSERT_LE(b, n - 1);
              break;
            case Operation::Division:
              // The dividend is built from the answer, so the division leaves no remainder and
              // gives back n.
              ASSERT_EQ(a, n * b);
              ASSERT_EQ(a % b, 0);
              ASSERT_EQ(a / b, n);
              ASSERT_GE(b, 2);
              ASSERT_LE(b, n - 1);
              // The divisor must also divide the answer itself, not just the dividend. For 20 this
              // allows 2, 4, 5 and 10 but not 3, though 60 divided by 3 is 20 as well.
              ASSERT_EQ(n % b, 0);
              break;
          }
        }
      }
    }
  }
  EXPECT_TRUE(log.history().empty());
}

// When no ordinary question exists the generator still gives a true one, with 0 as second number
// for Add and Subtract and 1 for Multiply and Division, and logs a line that names the answer.
TEST_F(QuestionGeneratorTest, AnswersWithoutOperandsGiveATrueQuestionAndOneLine) {
  constexpr Int kMax = std::numeric_limits<Int>::max();
  struct Case {
    Operation op;
    Int n;
    Int a;
    Int b;
  };
  // Three reasons lead here: the answer is too small to split, it has no divisors, or the first
  // number would not fit in 64 bits. Subtract needs 2n - 1 to fit, which fails from 2 to the 62nd
  // plus 1 on. For Division, 2 to the 40th times its largest divisor would be 2 to the 79th.
  const Case cases[] = {
      {Operation::Add, 1, 1, 0},
      {Operation::Add, 0, 0, 0},
      {Operation::Add, -5, -5, 0},
      {Operation::Subtract, 1, 1, 0},
      {Operation::Subtract, -2, -2, 0},
      {Operation::Subtract, (Int{1} << 62) + 1, (Int{1} << 62) + 1, 0},
      {Operation::Subtract, kMax, kMax, 0},
      {Operation::Multiply, 7, 7, 1},
      {Operation::Multiply, 3, 3, 1},
      {Operation::Multiply, 2, 2, 1},
      {Operation::Multiply, 1, 1, 1},
      {Operation::Multiply, 0, 0, 1},
      {Operation::Division, 13, 13, 1},
      {Operation::Division, 2, 2, 1},
      {Operation::Division, -20, -20, 1},
      {Operation::Division, Int{1} << 40, Int{1} << 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << operationIndex(c.op) << " n " << c.n);
    QuestionGenerator gen(c.op, random, log, false);
    // The log is shared by all rows, so each one is judged by what it adds.
    const std::size_t before = log.history().size();
    const auto [a, b] = gen.mathEqGen(c.n);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(gen.sign(), operationSign(c.op));
    ASSERT_EQ(log.history().size(), before + 1);
    EXPECT_NE(log.history().back().find(std::to_string(c.n)), std::string::npos) << log.history().back();
  }
  // Each row added one line, so index 7 is the eighth row, Multiply with 7. Adding or moving rows
  // above it shifts this index.
  EXPECT_EQ(log.history()[7], "mathEqGen: no Multiply question has the answer 7; asking 7 x 1 = ?");
}

TEST_F(QuestionGeneratorTest, LargestAnswersThatStillFit) {
  QuestionGenerator subtract(Operation::Subtract, random, log, false);
  // The largest answer Subtract can still ask for in the normal way: 2n - 1 is then 2 to the 63rd
  // minus 1, the largest 64-bit value. One more and the fallback of the test above applies.
  const Int n = Int{1} << 62;
  for (int i = 0; i < 50; ++i) {
    const auto [a, b] = subtract.mathEqGen(n);
    ASSERT_EQ(a - b, n);
    ASSERT_GE(b, 1);
  }
  QuestionGenerator divide(Operation::Division, random, log, false);
  const Int m = Int{1} << 20;  // largest divisor 2^19, largest dividend 2^39
  for (int i = 0; i < 50; ++i) {
    const auto [a, b] = divide.mathEqGen(m);
    ASSERT_EQ(a / b, m);
    ASSERT_EQ(a % b, 0);
  }
  // An empty log shows that neither answer fell back to 0 or 1 as second number.
  EXPECT_TRUE(log.history().empty());
}

}  // namespace
}  // namespace zorbel::play
