// The game's end: what each outcome records, posts and keeps, read back from the file.
#include "play/game_end.hpp"

#include <gtest/gtest.h>

#include "data/boxes.hpp"
#include "engine/clock.hpp"
#include "engine/store/store_reader.hpp"
#include "game/leaderboard.hpp"
#include "recorded_posts.hpp"
#include "temp_dir.hpp"

namespace zorbel::play {
namespace {

// The games table as "outcome|score" rows, in the order played.
std::vector<std::string> games(const std::filesystem::path& file) {
  // On a failed open, `why` holds the reason.
  std::string why;
  auto reader = engine::StoreReader::open(file, why);
  // The failure comes back as the only row, so the caller's comparison prints the reason instead
  // of stopping at a null reader.
  if (!reader) return {"unreadable: " + why};
  std::vector<std::string> out;
  // `rowid` settles the order of games that share the same `started_ms`.
  reader->query("SELECT outcome, score FROM games ORDER BY started_ms, rowid", {}, [&](const engine::StoreReader::Row& r) {
    // A column without a value reads as "-" or "-1", so a half-written row shows up as a mismatch.
    out.push_back(std::string(r.text(0).value_or("-")) + "|" + std::to_string(r.integer(1).value_or(-1)));
  });
  return out;
}

TEST(GameEndTest, EachOutcomeRecordsPostsAndKeepsWhatItShould) {
  // Scores are set against a best of 12 so that outcome and score are told apart: a failed game
  // with 40 would beat the best, yet it must stay 12 and post nothing. The 3 in each expected post
  // is the first value handed to `finish`.
  const struct {
    const char* name;
    bool begun;
    progress::Outcome outcome;
    std::int64_t score;
    double savedBest;
    double bestAfter;
    std::vector<std::pair<double, int>> posts;
    std::vector<std::string> rows;
    // Defaults to false, so only the untimed rows spell it out.
    bool untimed = false;
  } cases[] = {
      {"finished above the best: posted and kept", true, progress::Outcome::Finished, 30, 12, 30, {{30, 3}},
       {"finished|30"}},
      {"finished below the best: posted, the best stays", true, progress::Outcome::Finished, 5, 12, 12, {{5, 3}},
       {"finished|5"}},
      {"failed: recorded only", true, progress::Outcome::Failed, 40, 12, 12, {}, {"failed|40"}},
      {"left mid-game: recorded only", true, progress::Outcome::Left, 7, 12, 12, {}, {"left|7"}},
      {"left with no game under way: nothing", false, progress::Outcome::Left, 0, 12, 12, {}, {}},
      {"untimed, finished above the best: kept, not posted", true, progress::Outcome::Finished, 30, 12, 30, {},
       {"finished|30"}, true},
      {"untimed, finished below the best: neither", true, progress::Outcome::Finished, 5, 12, 12, {}, {"finished|5"},
       true},
      {"untimed, failed: recorded only", true, progress::Outcome::Failed, 40, 12, 12, {}, {"failed|40"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::testing::TempDir dir("game-end");
    engine::Log log;
    log.setSink({});
    engine::Clock clock(1'700'000'000);
    auto store = engine::Store::open(dir.path() / "saved.db", log);
    {
      // The best goes through a box of its own, saved and closed before `GameEnd` starts on the
      // same store.
      engine::Box scores = store->openBox(data::scoresBox);
      scores.store("multLevel2", c.savedBest);
      ASSERT_TRUE(scores.save());
    }
    Posts posts;
    GameEnd end(*store, clock, posts, log);
    // Without this call the recorder has no game under way, and leaving must then add no row.
    if (c.begun) end.recorder().beginGame("Multiply", 2);
    const std::string key = "multLevel2";
    EXPECT_EQ(end.finish(c.outcome, c.score, {3, key, c.savedBest, c.untimed}), c.bestAfter);
    EXPECT_EQ(posts.posted, c.posts);
    // A newly opened box is read, not the value `finish` returned, so the kept best is checked
    // separately.
    EXPECT_EQ(store->openBox(data::scoresBox).readNumber(key), std::optional<double>(c.bestAfter));
    // Everything is on disk once the step is done: nothing waits for a later save.
    EXPECT_EQ(games(dir.path() / "saved.db"), c.rows);
  }
}

}  // namespace
}  // namespace zorbel::play
