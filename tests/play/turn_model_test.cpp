// The turn model without a screen: a game from Begin to the bonus, a failed one, a wrong mark, leaving.
#include "play/turn_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data/boxes.hpp"
#include "engine/clock.hpp"
#include "engine/display/group.hpp"
#include "engine/store/store.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"
#include "game/leaderboard.hpp"
#include "recorded_posts.hpp"
#include "play/game_end.hpp"
#include "temp_dir.hpp"

namespace zorbel::play {
namespace {

// Writes down what the model tells it; cubes move as real transitions of plain nodes.
struct Screen : TurnView {
  explicit Screen(engine::Transitions& t) : transitions(t) {}
  engine::Transitions& transitions;
  std::array<engine::Group, 6> cubes;
  std::vector<std::string> events;
  std::int64_t shownScore = -1;
  int correct = 0;
  double best = -1;
  int hidden = 0;
  int moves = 0;

  void scoreShown(std::int64_t s) override { shownScore = s; }
  void gameBegins() override { events.push_back("begins"); }
  void questionRaised() override {}
  void questionShown(const std::string& text) override { events.push_back("question " + text); }
  void questionHidden() override { ++hidden; }
  void cubeMoves(int k, double y, std::function<void()> landed) override {
    ++moves;
    transitions.to(cubes[static_cast<std::size_t>(k - 1)], engine::Tween{.y = y}, TurnModel::kMoveMs,
                   std::move(landed));
  }
  void spaceCleared(int) override {}
  void markShown(int id) override { events.push_back("mark " + std::to_string(id)); }
  void markHidden() override {}
  void scoreFlies(int) override { events.push_back("flies"); }
  void cubeRemoved(int k) override { events.push_back("removed " + std::to_string(k)); }
  void bonusShown(const std::string&, const std::array<std::int64_t, 4>&, int right) override {
    events.push_back("bonus");
    correct = right;
  }
  void cubesHidden() override {}
  void gameFinished(double b) override {
    events.push_back("finished");
    best = b;
  }
  void gameFailed() override { events.push_back("failed"); }

  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

class TurnModelTest : public ::testing::Test {
 protected:
  TurnModelTest() {
    log.setSink({});
    random.seed(1700000000);
  }

  TurnModel& make(Operation op = Operation::Add, int level = 1, TurnModel::Pace pace = TurnModel::Pace::Timed,
                  double best = 0) {
    model.emplace(TurnModel::Facilities{timers, random, log, false, &scope, end, screen}, op, level,
                  5000, best, pace);
    return *model;
  }
  void wait(double ms) { clock.advanceTo(clock.now() + engine::msToUs(ms)); }
  // The space that shows the answer of the question on screen.
  int answerSpace() const {
    for (const auto& sp : model->spaces())
      if (sp.value == model->answer()) return sp.id;
    return -1;
  }

  zorbel::testing::TempDir dir{"turn-model"};
  engine::Log log;
  engine::Clock clock{1700000000};
  engine::Timers timers{clock};
  engine::Transitions transitions{clock};
  engine::Random random;
  std::unique_ptr<engine::Store> store = engine::Store::open(dir.path() / "saved.db", log);
  Posts posts;
  GameEnd end{*store, clock, posts, log};
  engine::Scope scope;
  Screen screen{transitions};
  std::optional<TurnModel> model;
};

TEST_F(TurnModelTest, RightAnswersReachTheBonusWhoseAnswerEndsTheGamePostedAndKept) {
  TurnModel& m = make();
  m.onBegin();
  EXPECT_EQ(screen.events.front(), "begins");
  for (int step = 0; step < 2000 && m.phase() != TurnModel::Phase::Bonus; ++step) {
    if (m.canMark()) m.markTarget(answerSpace());
    wait(100);
  }
  ASSERT_EQ(m.phase(), TurnModel::Phase::Bonus);
  EXPECT_EQ(m.cubesLeft(), 1);
  EXPECT_EQ(screen.count("removed"), 5u);
  EXPECT_EQ(screen.count("flies"), 5u);
  const std::int64_t before = m.score();
  EXPECT_GT(before, 0);
  EXPECT_EQ(screen.shownScore, before);

  // The right button; a second press while the bonus fades counts nothing.
  m.onBonus(screen.correct);
  m.onBonus(screen.correct);
  EXPECT_EQ(m.score(), before + m.answer());
  EXPECT_EQ(m.phase(), TurnModel::Phase::Waiting);
  EXPECT_EQ(screen.count("finished"), 1u);
  EXPECT_EQ(posts.posted, (std::vector<std::pair<double, int>>{{static_cast<double>(m.score()), 1}}));
  EXPECT_EQ(screen.best, static_cast<double>(m.score()));
  EXPECT_EQ(m.SavedScore(), static_cast<double>(m.score()));
  EXPECT_EQ(store->openBox(data::scoresBox).readNumber("addLevel1"), std::optional<double>(m.score()));
  // No turn is owed to the finished game.
  const auto events = screen.events.size();
  wait(20000);
  EXPECT_EQ(screen.events.size(), events);
}

TEST_F(TurnModelTest, NobodyAnsweringFailsOnceTheNextCubeLiesOnTheBottomRow) {
  TurnModel& m = make(Operation::Division, 2);
  m.onBegin();
  for (int turn = 0; turn < 60 && screen.count("failed") == 0; ++turn) wait(5000);
  ASSERT_EQ(screen.count("failed"), 1u);
  // Six cubes of seven moves each at the most, and at least one cube's seven.
  const std::size_t questions = screen.count("question");
  EXPECT_GE(questions, 7u);
  EXPECT_LE(questions, 42u);
  EXPECT_EQ(m.phase(), TurnModel::Phase::Waiting);
  EXPECT_FALSE(m.canMark());
  EXPECT_TRUE(posts.posted.empty());
  EXPECT_EQ(m.SavedScore(), 0);
  // The next Begin starts a fresh game.
  m.onBegin();
  EXPECT_EQ(screen.count("begins"), 2u);
  EXPECT_EQ(m.cubesLeft(), 6);
}

TEST_F(TurnModelTest, AWrongMarkTakesItsValueOffButNeverBelowZero) {
  TurnModel& m = make();
  m.onBegin();
  ASSERT_TRUE(m.canMark());
  const int wrong = answerSpace() == m.levelStepper() + 47 ? answerSpace() - 1 : answerSpace() + 1;
  m.markTarget(wrong);
  m.markTarget(answerSpace());  // one mark per question
  EXPECT_EQ(screen.count("mark"), 1u);
  wait(5000);
  EXPECT_EQ(m.score(), 0);
  EXPECT_EQ(screen.shownScore, 0);
  EXPECT_EQ(m.cubesLeft(), 6);
}

TEST_F(TurnModelTest, LeavingMidGameEndsItAndNothingOwedToItComes) {
  TurnModel& m = make();
  m.onBegin();
  wait(4600);  // the cube is moving
  ASSERT_EQ(m.phase(), TurnModel::Phase::Moving);
  m.leave();
  const auto events = screen.events.size();
  wait(30000);
  EXPECT_EQ(screen.events.size(), events);
  EXPECT_TRUE(m.left());
  m.onBegin();
  EXPECT_EQ(screen.count("begins"), 1u);
  EXPECT_TRUE(posts.posted.empty());
}

TEST_F(TurnModelTest, UntimedAQuestionWaitsForItsMarkAndTheFinishedGameIsKeptNotPosted) {
  TurnModel& m = make(Operation::Add, 1, TurnModel::Pace::Untimed, 3);
  EXPECT_TRUE(m.untimed());
  m.onBegin();
  ASSERT_EQ(screen.count("question"), 1u);
  // A slow reader: the question, its cube and the marking stay as they are.
  wait(40000);
  EXPECT_EQ(m.phase(), TurnModel::Phase::Question);
  EXPECT_TRUE(m.canMark());
  EXPECT_EQ(screen.count("question"), 1u);
  EXPECT_EQ(screen.hidden, 0);
  EXPECT_EQ(screen.moves, 0);
  for (const auto& c : m.cubes()) EXPECT_EQ(c.myCube_Row_Number, 1) << c.id;

  // The cube moves as soon as the space is marked, and the next question comes once it has landed.
  m.markTarget(answerSpace());
  EXPECT_EQ(m.phase(), TurnModel::Phase::Moving);
  EXPECT_EQ(screen.hidden, 1);
  EXPECT_EQ(screen.moves, 1);
  wait(TurnModel::kMoveMs - 1);
  EXPECT_EQ(screen.count("question"), 1u);
  wait(1);
  EXPECT_GT(m.score(), 0);
  EXPECT_EQ(screen.count("flies"), 1u);
  EXPECT_EQ(screen.count("question"), 2u);
  EXPECT_EQ(m.phase(), TurnModel::Phase::Question);

  // A wrong mark counts as it does with a timer; slowness never does.
  const std::int64_t scored = m.score();
  wait(12000);
  const int wrong = answerSpace() == m.levelStepper() ? answerSpace() + 1 : answerSpace() - 1;
  m.markTarget(wrong);
  wait(TurnModel::kMoveMs);
  EXPECT_LT(m.score(), scored);
  EXPECT_EQ(screen.count("question"), 3u);

  for (int step = 0; step < 2000 && m.phase() != TurnModel::Phase::Bonus; ++step) {
    wait(7000);
    if (m.canMark()) m.markTarget(answerSpace());
    wait(TurnModel::kMoveMs);
  }
  ASSERT_EQ(m.phase(), TurnModel::Phase::Bonus);
  for (const auto& turn : end.recorder().turnsJson()) EXPECT_NE(turn["result"], "none") << turn.dump();
  // Nothing is owed to the bonus but its answer.
  const auto events = screen.events.size();
  wait(60000);
  EXPECT_EQ(screen.events.size(), events);

  m.onBonus(screen.correct);
  EXPECT_EQ(screen.count("finished"), 1u);
  EXPECT_TRUE(posts.posted.empty()) << "an untimed game is not posted";
  EXPECT_EQ(screen.best, static_cast<double>(m.score()));
  EXPECT_EQ(store->openBox(data::scoresBox).readNumber("addLevel1"), std::optional<double>(m.score()));
  EXPECT_TRUE(std::find(log.history().begin(), log.history().end(),
                        "a game without a timer: " + std::to_string(m.score()) + " is not posted") != log.history().end());
}

// The same board with a timer: unmarked, the question goes and its cube moves at T - 500 ms.
TEST_F(TurnModelTest, TimedAnUnmarkedQuestionGoesWithItsCubeAtTheTimersEnd) {
  TurnModel& m = make();
  EXPECT_FALSE(m.untimed());
  m.onBegin();
  wait(5000 - TurnModel::kMoveMs - 1);
  EXPECT_EQ(screen.moves, 0);
  wait(1);
  EXPECT_EQ(screen.hidden, 1);
  EXPECT_EQ(screen.moves, 1);
  wait(40000);
  EXPECT_GE(screen.count("question"), 5u);
  for (const auto& turn : end.recorder().turnsJson()) EXPECT_EQ(turn["result"], "none") << turn.dump();
}

}  // namespace
}  // namespace zorbel::play
