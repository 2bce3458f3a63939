// Tests of the saved-data boxes: seeding, level key names and the best-score rule.
#include "data/boxes.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <set>

namespace zorbel::data {
namespace {

namespace fs = std::filesystem;
using engine::Box;
using engine::Log;
using engine::Store;
using engine::toJson;

// Checks the seeding of the settings and scores boxes, their key names and the best-score rule
// against real SQLite files. Each fixture test gets its own temporary folder and a silenced log;
// restart() opens the store there and, called again, stands for a new run on the same file. The
// tests seed, change and save boxes, then compare single values or a whole box as JSON. A store
// reference dies with the next restart(), so boxes are opened again after it. The last two tests
// put two stores, then two processes, on one file.
class BoxesTest : public ::testing::Test {
 protected:
  BoxesTest() {
    // Shared by all fixtures of this process; together with the process id and a random number it
    // keeps folders apart when test programs run side by side.
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() / ("zorbel-boxes-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // Without a sink the log still keeps its history, which several tests count.
    log.setSink(nullptr);
  }
  ~BoxesTest() override {
    // The store goes before its file is deleted. Removal takes an error code, so a failure cannot
    // throw out of the destructor.
    store.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A new run: a fresh store object on the same file.
  Store& restart() {
    // The old store is destroyed before the new one opens; otherwise both would be on the file for
    // a moment, and this would not be a clean new run.
    store.reset();
    store = Store::open(dir / "saved.db", log);
    return *store;
  }
  // Gives a box as the current store's snapshot holds it. A box that does not exist gives "<no
  // box>", which differs from the "{}" of an empty one. The expected strings list the keys in byte
  // order, so "OnOff" comes before "largeText".
  std::string onDisk(std::string_view box) {
    const auto all = store->snapshot();
    const auto it = all.find(std::string(box));
    return it == all.end() ? "<no box>" : toJson(it->second).dump();
  }

  fs::path dir;
  Log log;
  // Declared after the log it was opened with, so it is also destroyed before it.
  std::unique_ptr<Store> store;
};

// A level prefix does not follow from the total's name: Subtract has "subLevel" but "minus_Best".
// The index counts from 1, so the entry at position 1 has index 2.
TEST(LevelKeys, PrefixThenLevelInDecimal) {
  EXPECT_EQ(levelKey(game::operationInfo(game::Operation::Add).levelPrefix, 1), "addLevel1");
  EXPECT_EQ(levelKey(game::operationInfo(game::Operation::Subtract).levelPrefix, 10), "subLevel10");
  EXPECT_EQ(levelKey(game::operationInfo(game::Operation::Multiply).levelPrefix, 7), "multLevel7");
  EXPECT_EQ(levelKey(game::operationInfo(game::Operation::Division).levelPrefix, 15), "divLevel15");
  EXPECT_EQ(game::kOperations[3].totalKey, "dvision_Best");
  EXPECT_EQ(game::kOperations[1].index, 2);
  EXPECT_EQ(game::kOperations[1].levelPrefix, "subLevel");
}

TEST_F(BoxesTest, FirstRunSeedsEverySettingAndSixtyFourZeroScores) {
  Store& s = restart();
  EXPECT_TRUE(seedSettings(s));
  EXPECT_TRUE(seedScores(s, 15));
  EXPECT_EQ(onDisk(settingsBox),
            R"({"OnOff":true,"largeText":false,"motion":true,"timer":5000,"untimed":false,"volume":1})");

  const Box scores = s.openBox(scoresBox);
  // Four totals plus 15 levels for each of four operations: 4 + 60 = 64.
  EXPECT_EQ(scores.values().size(), 64u);
  std::set<std::string> expected{"addition_Best", "minus_Best", "multiply_Best", "dvision_Best"};
  for (int level = 1; level <= 15; ++level) {
    for (const char* prefix : {"addLevel", "subLevel", "multLevel", "divLevel"}) {
      expected.insert(prefix + std::to_string(level));
    }
  }
  for (const auto& [key, value] : scores.values()) {
    EXPECT_TRUE(expected.contains(key)) << key;
    // The comparison is with an optional holding 0, so a missing key would fail here instead of
    // passing as zero.
    EXPECT_EQ(scores.readNumber(key), std::optional<double>(0)) << key;
  }
  EXPECT_FALSE(s.snapshot().contains(std::string(myRateBox))) << "myRate is not seeded";
  EXPECT_TRUE(log.history().empty());
}

// Saved files hold these names, the misspelt total of Division included: any change loses a player's scores.
TEST_F(BoxesTest, EverySavedKeyNameStaysWhatStoredFilesHold) {
  EXPECT_EQ(settingsBox, "settings");
  EXPECT_EQ(scoresBox, "scores");
  EXPECT_EQ(myRateBox, "myRate");
  EXPECT_EQ(onOffKey, "OnOff");
  EXPECT_EQ(volumeKey, "volume");
  EXPECT_EQ(timerKey, "timer");
  EXPECT_EQ(untimedKey, "untimed");
  EXPECT_EQ(motionKey, "motion");
  EXPECT_EQ(largeTextKey, "largeText");
  EXPECT_EQ(rateTimeKey, "time");

  Store& s = restart();
  ASSERT_TRUE(seedScores(s, 15));
  const Box scores = s.openBox(scoresBox);
  std::set<std::string> seeded;
  for (const auto& [key, value] : scores.values()) seeded.insert(key);
  // Written out in full, not built with levelKey(), so that a changed prefix or number format
  // cannot change both sides of the comparison.
  const std::set<std::string> want = {
      "addition_Best", "minus_Best", "multiply_Best", "dvision_Best",
      "addLevel1", "subLevel1", "multLevel1", "divLevel1",
      "addLevel2", "subLevel2", "multLevel2", "divLevel2",
      "addLevel3", "subLevel3", "multLevel3", "divLevel3",
      "addLevel4", "subLevel4", "multLevel4", "divLevel4",
      "addLevel5", "subLevel5", "multLevel5", "divLevel5",
      "addLevel6", "subLevel6", "multLevel6", "divLevel6",
      "addLevel7", "subLevel7", "multLevel7", "divLevel7",
      "addLevel8", "subLevel8", "multLevel8", "divLevel8",
      "addLevel9", "subLevel9", "multLevel9", "divLevel9",
      "addLevel10", "subLevel10", "multLevel10", "divLevel10",
      "addLevel11", "subLevel11", "multLevel11", "divLevel11",
      "addLevel12", "subLevel12", "multLevel12", "divLevel12",
      "addLevel13", "subLevel13", "multLevel13", "divLevel13",
      "addLevel14", "subLevel14", "multLevel14", "divLevel14",
      "addLevel15", "subLevel15", "multLevel15", "divLevel15",
  };
  EXPECT_EQ(seeded, want);
  // Each operation's keys, in the order of its index.
  const char* const totals[] = {"addition_Best", "minus_Best", "multiply_Best", "dvision_Best"};
  const char* const prefixes[] = {"addLevel", "subLevel", "multLevel", "divLevel"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game::kOperations[i].index, i + 1);
    EXPECT_EQ(game::kOperations[i].totalKey, totals[i]);
    // Level 12 checks that a number of two digits is appended whole.
    EXPECT_EQ(levelKey(game::kOperations[i].levelPrefix, 12), std::string(prefixes[i]) + "12");
  }
}

TEST_F(BoxesTest, LaterRunsKeepValuesAndGainOnlyMissingKeys) {
  {
    // The block ends the use of this store and its boxes before restart() below destroys the
    // store.
    Store& s = restart();
    seedSettings(s);
    seedScores(s, 10);  // a run that knew fewer levels
    Box settings = s.openBox(settingsBox);
    settings.store(onOffKey, false);
    settings.store(volumeKey, 0.37);
    settings.store(timerKey, 12000);
    ASSERT_TRUE(settings.save());
    Box scores = s.openBox(scoresBox);
    scores.store("addLevel3", 42);
    scores.store("dvision_Best", 7);
    ASSERT_TRUE(scores.save());
  }
  Store& s = restart();
  EXPECT_TRUE(seedSettings(s));
  EXPECT_TRUE(seedScores(s, 15));
  EXPECT_EQ(onDisk(settingsBox),
            R"({"OnOff":false,"largeText":false,"motion":true,"timer":12000,"untimed":false,"volume":0.37})");
  const Box scores = s.openBox(scoresBox);
  // The first run seeded 4 + 4 * 10 = 44 keys; the second adds the 20 of levels 11 to 15, which
  // makes 64.
  EXPECT_EQ(scores.values().size(), 64u);
  EXPECT_EQ(scores.readNumber("addLevel3"), std::optional<double>(42));
  EXPECT_EQ(scores.readNumber("dvision_Best"), std::optional<double>(7));
  EXPECT_EQ(scores.readNumber("divLevel15"), std::optional<double>(0));
  EXPECT_EQ(scores.readNumber("addLevel11"), std::optional<double>(0));
}

// The presence of OnOff, not its value, marks a box as already started. Without it every missing
// setting is seeded; with it only untimed, motion and largeText are, so the first case ends with
// neither timer nor volume. Values already there are kept either way.
TEST_F(BoxesTest, SettingsSeedingDependsOnOnOffAlone) {
  const struct {
    const char* name;
    std::map<std::string, engine::Value> before;
    const char* after;
  } cases[] = {
      // The switches added later reach every player; the first start's keys only a first start.
      {"OnOff present, others missing: only the later keys seeded",
       {{"OnOff", false}},
       R"({"OnOff":false,"largeText":false,"motion":true,"untimed":false})"},
      {"OnOff true present",
       {{"OnOff", true}, {"timer", 9000.0}, {"motion", false}},
       R"({"OnOff":true,"largeText":false,"motion":false,"timer":9000,"untimed":false})"},
      {"OnOff missing, volume kept",
       {{"volume", 0.5}},
       R"({"OnOff":true,"largeText":false,"motion":true,"timer":5000,"untimed":false,"volume":0.5})"},
      {"OnOff missing, timer kept",
       {{"timer", 15000.0}, {"untimed", true}},
       R"({"OnOff":true,"largeText":false,"motion":true,"timer":15000,"untimed":true,"volume":1})"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // The store is closed before its folder is emptied, so each case starts on a new file.
    store.reset();
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    Store& s = restart();
    Box settings = s.openBox(settingsBox);
    for (const auto& [key, value] : c.before) settings.store(key, value);
    ASSERT_TRUE(settings.save());
    // Seeding runs in a new run, as at a real start. This restart() destroys the store behind s,
    // so neither s nor its box is used afterwards.
    EXPECT_TRUE(seedSettings(restart())) << c.name;
    EXPECT_EQ(onDisk(settingsBox), c.after) << c.name;
  }
}

TEST_F(BoxesTest, SettingsAreSavedEvenWhenNothingIsSeeded) {
  Store& s = restart();
  Box settings = s.openBox(settingsBox);
  settings.store(onOffKey, true);
  // With OnOff and these three present there is nothing left to seed; timer and volume stay
  // missing because OnOff is there.
  for (std::string_view key : {untimedKey, motionKey, largeTextKey}) settings.store(key, true);
  ASSERT_TRUE(settings.save());
  // Another writer holds the file: only an attempted save can fail.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "saved.db").c_str(), &raw), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything, so the store's
  // own save is refused until the rollback.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(seedSettings(s));
  // The failed save leaves exactly one entry in the log, besides the false result.
  EXPECT_EQ(log.history().size(), 1u);
  sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_TRUE(seedSettings(s));
  EXPECT_EQ(onDisk(settingsBox), R"({"OnOff":true,"largeText":true,"motion":true,"untimed":true})");
}

TEST_F(BoxesTest, BestScoreOnlyRises) {
  Store& s = restart();
  seedScores(s, 15);
  Box scores = s.openBox(scoresBox);
  const std::string key = levelKey(game::operationInfo(game::Operation::Multiply).levelPrefix, 4);

  // The result of updateBest() tests as true only when a new best was stored. Zero does not beat
  // the seeded zero, because the comparison is strict.
  EXPECT_FALSE(updateBest(scores, key, 0)) << "equal to the seeded 0";
  EXPECT_TRUE(updateBest(scores, key, 12));
  EXPECT_EQ(scores.readNumber(key), std::optional<double>(12));
  EXPECT_FALSE(updateBest(scores, key, 12)) << "equal stores nothing";
  EXPECT_FALSE(updateBest(scores, key, 5)) << "lower stores nothing";
  EXPECT_EQ(scores.readNumber(key), std::optional<double>(12));

  // Saved at once: a new run sees it, and seeding keeps it.
  Store& next = restart();
  // Seeding again must not put the saved 12 back to 0.
  seedScores(next, 15);
  Box again = next.openBox(scoresBox);
  EXPECT_EQ(again.readNumber(key), std::optional<double>(12));
  EXPECT_TRUE(updateBest(again, key, 13));
  EXPECT_EQ(restart().openBox(scoresBox).readNumber(key), std::optional<double>(13));
  EXPECT_TRUE(log.history().empty());
}

TEST_F(BoxesTest, BestScoreOverAMissingKeyCountsFromZero) {
  Store& s = restart();
  Box scores = s.openBox(scoresBox);
  // A missing best counts as 0, so a score of 0 is no improvement and does not even create the
  // key; 3 is and does.
  EXPECT_FALSE(updateBest(scores, "addLevel2", 0));
  EXPECT_FALSE(scores.read("addLevel2").has_value());
  EXPECT_TRUE(updateBest(scores, "addLevel2", 3));
  EXPECT_EQ(onDisk(scoresBox), R"({"addLevel2":3})");
}

// A best outside its range reads as missing: it neither shows nor blocks a new best.
TEST_F(BoxesTest, BestScoreOverAnUnusableBestIsStored) {
  const struct {
    const char* name;
    engine::Value saved;
  } cases[] = {{"too large", 2e9}, {"negative", -5.0}, {"a boolean", true}};
  for (const auto& c : cases) {
    // The cases share one file: each overwrites the 93 that the case before it left.
    Store& s = restart();
    {
      Box scores = s.openBox(scoresBox);
      scores.store("addLevel1", c.saved);
      ASSERT_TRUE(scores.save());
    }
    Box scores = s.openBox(scoresBox);
    // The unusable value reads as no best at all, so the fallback 0 is what a screen would get.
    EXPECT_EQ(readBest(scores, "addLevel1").value_or(0), 0) << c.name;
    const BestUpdate update = updateBest(scores, "addLevel1", 93);
    EXPECT_TRUE(update.stored) << c.name;
    EXPECT_EQ(update.best, 93) << c.name;
    EXPECT_EQ(onDisk(scoresBox), R"({"addLevel1":93})") << c.name;
  }
}

// Two runs on one data folder: the higher best stays, whichever saves last.
TEST_F(BoxesTest, BestScoreRuleHoldsAcrossTwoStoresOnOneFile) {
  seedScores(restart(), 15);
  // A second store on the same file, with its own view of it, stands for the other run.
  auto other = Store::open(dir / "saved.db", log);
  Box mine = store->openBox(scoresBox);  // opened before the other run's game ended
  Box theirs = other->openBox(scoresBox);
  EXPECT_TRUE(updateBest(theirs, "subLevel1", 94));
  // The answer follows what this box saw when it was opened: 50 beats its 0, although the file
  // already holds 94. The save must still leave the higher 94 in the file, as the next check
  // shows.
  EXPECT_TRUE(updateBest(mine, "subLevel1", 50)) << "this run saw 0";
  EXPECT_EQ(restart().openBox(scoresBox).readNumber("subLevel1"), std::optional<double>(94));
  EXPECT_TRUE(log.history().empty());
}

TEST_F(BoxesTest, BestScoreRuleHoldsAcrossTwoProcesses) {
  seedScores(restart(), 15);
  Box mine = store->openBox(scoresBox);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child opens a store of its own, since an SQLite connection must not be carried across a
  // fork. It leaves through _exit(), so the fixture's destructor does not run there and delete the
  // folder the parent still uses.
  if (pid == 0) {
    Log childLog;
    childLog.setSink(nullptr);
    auto child = Store::open(dir / "saved.db", childLog);
    Box theirs = child->openBox(scoresBox);
    ::_exit(updateBest(theirs, "subLevel1", 94) ? 0 : 1);
  }
  int status = 0;
  // Waiting here makes the order certain: the child's 94 is saved before the parent tries its 50.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(updateBest(mine, "subLevel1", 50));
  mine.store("addLevel1", 3);  // and a later save of the same box
  // Saving the box for another key must not bring the 94 down either, while the new addLevel1 has
  // to reach the file.
  ASSERT_TRUE(mine.save());
  const Box after = restart().openBox(scoresBox);
  EXPECT_EQ(after.readNumber("subLevel1"), std::optional<double>(94));
  EXPECT_EQ(after.readNumber("addLevel1"), std::optional<double>(3));
}

}  // namespace
}  // namespace zorbel::data
