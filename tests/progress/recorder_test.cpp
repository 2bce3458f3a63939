// The rows the recorder writes for what the turn engine reports, read back as the file holds them.
#include <gtest/gtest.h>

#include "engine/clock.hpp"
#include "engine/store/store_reader.hpp"
#include "progress/recorder.hpp"
#include "temp_dir.hpp"

namespace zorbel::progress {
namespace {

namespace fs = std::filesystem;
using engine::StoreReader;

// Every row of a query as text, cells joined by "|", null as "-".
std::vector<std::string> rows(const fs::path& file, const std::string& sql, int columns) {
  std::string why;
  auto reader = StoreReader::open(file, why);
  if (!reader) return {"unreadable: " + why};
  std::vector<std::string> out;
  reader->query(sql, {}, [&](const StoreReader::Row& r) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      if (c > 0) line += "|";
      if (r.isNull(c)) line += "-";
      else if (auto n = r.integer(c)) line += std::to_string(*n);
      else line += std::string(r.text(c).value_or("?"));
    }
    out.push_back(line);
  });
  return out;
}

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : dir("recorder"), clock(1'700'000'000) { log.setSink({}); }
  fs::path file() const { return dir.path() / "zorbel.db"; }
  void after(engine::TimeUs us) { clock.advanceTo(clock.now() + us); }

  zorbel::testing::TempDir dir;
  engine::Log log;
  engine::Clock clock;
};

TEST_F(RecorderTest, EachQuestionBonusAndGameIsARowAsJudged) {
  auto store = engine::Store::open(file(), log);
  Recorder rec(*store, clock);
  after(2'000'000);
  rec.beginGame("Multiply", 2);
  // Marked after 1.25 s: a hit.
  rec.questionShown(6, "x", 9, 54);
  after(1'250'000);
  rec.marked(54);
  after(3'250'000);
  rec.judged(Result::Hit);
  // A mark after the move started counts for nothing; the question is left alone.
  after(500'000);
  rec.questionShown(4, "x", 12, 48);
  after(4'500'000);
  rec.judged(Result::None);
  rec.marked(48);
  // A wrong mark, straight away.
  rec.questionShown(5, "x", 7, 35);
  rec.marked(36);
  after(5'000'000);
  rec.judged(Result::Miss);
  const auto turns = rec.turnsJson();
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0]["answerMs"], 1250);
  EXPECT_TRUE(turns[1]["marked"].is_null());
  EXPECT_EQ(turns[2]["result"], "miss");
  // Each landing is on disk at once.
  EXPECT_EQ(rows(file(), "SELECT count(*) FROM answers", 1), std::vector<std::string>{"3"});

  rec.bonusShown(7, "x", 9, 63, {63, 67, 69, 71});
  after(2'000'000);
  rec.bonusAnswered(1, true);
  rec.bonusAnswered(2, false);  // one answer per bonus question
  rec.endGame(Outcome::Finished, 117);
  rec.flush();
  EXPECT_FALSE(rec.playing());
  // After the game nothing more is recorded for it.
  rec.questionShown(1, "x", 4, 4);
  rec.judged(Result::Hit);

  const std::int64_t t0 = 1'700'000'000'000;
  EXPECT_EQ(rows(file(),
                 "SELECT turn, asked_ms - " + std::to_string(t0) +
                     ", operation, level, a, sign, b, answer, marked, result, answer_ms, game = (SELECT id FROM games)"
                     " FROM answers ORDER BY turn",
                 12),
            (std::vector<std::string>{"1|2000|Multiply|2|6|x|9|54|54|hit|1250|1",
                                      "2|7000|Multiply|2|4|x|12|48|-|none|-|1",
                                      "3|11500|Multiply|2|5|x|7|35|36|miss|0|1"}));
  EXPECT_EQ(rows(file(),
                 "SELECT asked_ms - " + std::to_string(t0) +
                     ", a, sign, b, answer, offered1, offered2, offered3, offered4, chosen, correct FROM bonus_answers",
                 11),
            std::vector<std::string>{"16500|7|x|9|63|63|67|69|71|63|1"});
  EXPECT_EQ(rows(file(),
                 "SELECT operation, level, started_ms - " + std::to_string(t0) + ", ended_ms - " + std::to_string(t0) +
                     ", outcome, score FROM games",
                 6),
            std::vector<std::string>{"Multiply|2|2000|18500|finished|117"});
}

TEST_F(RecorderTest, GameStillOpenWhenTheProgramEndsKeepsItsRowsWithNoOutcome) {
  {
    auto store = engine::Store::open(file(), log);
    Recorder rec(*store, clock);
    rec.beginGame("Add", 1);
    rec.questionShown(3, "+", 4, 7);
    rec.marked(7);
    rec.judged(Result::Hit);
  }
  EXPECT_EQ(rows(file(), "SELECT outcome, ended_ms, score FROM games", 3), std::vector<std::string>{"-|-|-"});
  EXPECT_EQ(rows(file(), "SELECT result FROM answers", 1), std::vector<std::string>{"hit"});
  // Two games never share an id, also across runs on one folder with the same clock.
  auto store = engine::Store::open(file(), log);
  Recorder rec(*store, clock);
  rec.beginGame("Add", 1);
  rec.endGame(Outcome::Left, 0);
  rec.flush();
  EXPECT_EQ(rows(file(), "SELECT count(DISTINCT id) FROM games", 1), std::vector<std::string>{"2"});
}

}  // namespace
}  // namespace zorbel::progress
