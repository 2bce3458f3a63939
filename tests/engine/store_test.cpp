// Tests of the saved-data store: values, boxes, failed saves, broken and hand-edited files.
#include "child_process.hpp"
#include "temp_dir.hpp"
#include "engine/store/store.hpp"
#include "engine/timers.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace zorbel::engine {

// By its fields: printed as raw bytes, a text's unused room would read as unset memory under memcheck.
void PrintTo(const Store::PlayerBest& b, std::ostream* os) { *os << b.player << " " << b.score << " @" << b.posted; }

namespace {

namespace fs = std::filesystem;

// Checks the store of saved values against real SQLite files in a temporary folder. A test opens a
// Store, takes a Box from it, changes keys in memory and saves; it then looks through a new box,
// another store or a raw connection to tell what is in memory from what is on disk. Raw
// connections also hold write locks and plant rows that the store would not write. Where a process
// must be limited or killed, a forked child does the saving and the parent examines the file
// afterwards. Log lines are counted as well, because how often a problem is reported is part of
// the behaviour.
class TempDir : public zorbel::testing::TempDir {
 public:
  TempDir() : zorbel::testing::TempDir("store") {}
};

using zorbel::testing::inChild;

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() { log.setSink(nullptr); }
  // Each call gives a separate store on the same file, all writing to the same log, so a test can
  // have two at once or open a later one to see what reached the disk.
  std::unique_ptr<Store> openStore() { return Store::open(file(), log); }
  fs::path file() const { return dir.path() / "saved.db"; }
  std::size_t linesContaining(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : log.history()) n += l.find(text) != std::string::npos;
    return n;
  }

  // Runs `body` in a child that may read the data folder but not write it: see inReadOnlyFolder.
  std::string inReadOnlyFolder(const std::function<std::string(Log& childLog)>& body) {
    return zorbel::testing::inReadOnlyFolder(dir.path(), [&] {
      Log childLog;
      childLog.setSink(nullptr);
      return body(childLog);
    });
  }

  TempDir dir;
  Log log;
};

// A raw connection, as a person editing the file by hand would have.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "raw open failed";
  }
  ~RawDb() { sqlite3_close(db_); }
  // A copy would close the same connection twice.
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  std::string text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      const auto* p = sqlite3_column_text(s, 0);
      // Copied into out here, because the pointer is no longer valid once the statement is
      // finalized.
      out = p ? reinterpret_cast<const char*>(p) : "<null>";
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Compares the bits of the numbers, as == would call 0.0 and -0.0 equal. The types are compared
// first, so std::get below cannot throw.
bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const bool* x = std::get_if<bool>(&a)) return *x == std::get<bool>(b);
  return std::bit_cast<std::uint64_t>(std::get<double>(a)) == std::bit_cast<std::uint64_t>(std::get<double>(b));
}

std::string show(const Value& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  char buf[64];
  // Seventeen significant digits tell any two different doubles apart, so a failure message does
  // not show the same text for both.
  std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
  return buf;
}


// ---- values ----

TEST_F(StoreTest, ValuesReadBackExactlyAfterReopen) {
  // The numbers sit where a conversion could lose something: the sign of zero, 2 to the 53rd, an
  // odd whole number above 2 to the 52nd, values too large for a 64-bit integer, and both ends of
  // the range of a double.
  const std::pair<const char*, Value> cases[] = {
      {"true", true},
      {"false", false},
      {"zero", 0.0},
      {"one", 1.0},
      {"fraction", 0.37},
      {"timer", 5000.0},
      {"tiny", 1e-9},
      {"negative", -5.0},
      {"negativeFraction", -0.25},
      {"negativeZero", -0.0},
      {"twoTo53", 9007199254740992.0},
      {"oddAbove52", 4503599627370497.0},
      {"large", 1e18},
      {"beyondInteger", 1e300},
      {"largestDouble", std::numeric_limits<double>::max()},
      {"smallestDenormal", std::numeric_limits<double>::denorm_min()},
  };
  {
    auto store = openStore();
    Box box = store->openBox("values");
    for (const auto& [key, value] : cases) box.store(key, value);
    ASSERT_TRUE(box.save());
  }
  // A new store, so the values must come from the file and not from the memory of the one that
  // wrote them.
  auto store = openStore();
  const Box box = store->openBox("values");
  EXPECT_EQ(box.values().size(), std::size(cases));
  for (const auto& [key, value] : cases) {
    const auto got = box.read(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_TRUE(sameValue(*got, value)) << key << ": stored " << show(value) << ", read " << show(*got);
  }
  EXPECT_TRUE(log.history().empty());
}

TEST_F(StoreTest, StoredFalseAndZeroAreNotMissing) {
  auto store = openStore();
  {
    Box box = store->openBox("b");
    box.store("off", false);
    box.store("none", 0);
    ASSERT_TRUE(box.save());
  }
  Box box = store->openBox("b");
  EXPECT_EQ(box.readBool("off"), std::optional<bool>(false));
  EXPECT_EQ(box.readNumber("none"), std::optional<double>(0));
  EXPECT_FALSE(box.read("absent").has_value());
  EXPECT_FALSE(box.readNumber("absent").has_value());
  EXPECT_FALSE(box.readBool("absent").has_value());

  // What counts is whether the key has a value, not whether that value is true or non-zero: "off"
  // stays false and "none" stays 0, while "absent" becomes 3.
  box.storeIfNew("off", true);
  box.storeIfNew("none", 7);
  box.storeIfNew("absent", 3);
  EXPECT_EQ(box.readBool("off"), std::optional<bool>(false));
  EXPECT_EQ(box.readNumber("none"), std::optional<double>(0));
  EXPECT_EQ(box.readNumber("absent"), std::optional<double>(3));
  EXPECT_TRUE(log.history().empty()) << "a missing key is not worth a line";
}

TEST_F(StoreTest, StoreReplacesAndKeepsTypes) {
  auto store = openStore();
  Box box = store->openBox("b");
  box.store("k", 1);
  // The type goes with the value, so the number 1 is replaced by a boolean under the same key.
  box.store("k", true);
  EXPECT_EQ(box.readBool("k"), std::optional<bool>(true));
  // A boolean is not a number and a number is not a boolean, even 1 and true.
  EXPECT_FALSE(box.readNumber("k").has_value());
  box.store("n", 1);
  EXPECT_FALSE(box.readBool("n").has_value());
  // One line from each of the two reads that asked for the wrong type.
  EXPECT_EQ(log.history().size(), 2u);
}

TEST_F(StoreTest, NonFiniteNumbersAreRefusedAndTheOldValueStays) {
  auto store = openStore();
  Box box = store->openBox("b");
  box.store("v", 0.5);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    const std::size_t before = log.history().size();
    box.store("v", bad);
    box.storeIfNew("w", bad);
    EXPECT_EQ(box.readNumber("v"), std::optional<double>(0.5));
    EXPECT_FALSE(box.read("w").has_value());
    // Both calls are refused with a line each: the one for a key that has a value and the one for
    // a key that has none.
    EXPECT_EQ(log.history().size(), before + 2);
  }
}

TEST_F(StoreTest, ReadNumberInRefusesValuesOutsideTheRange) {
  auto store = openStore();
  Box box = store->openBox("settings");
  box.store("timer", 99999);
  box.store("volume", 0.37);
  box.store("flag", true);
  // 99999 lies above 15000. The value is refused and not pulled back to the nearest limit.
  EXPECT_FALSE(box.readNumberIn("timer", 5000, 15000).has_value());
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_NE(log.history()[0].find("timer"), std::string::npos);
  EXPECT_NE(log.history()[0].find("99999"), std::string::npos);
  EXPECT_EQ(box.readNumberIn("volume", 0, 1), std::optional<double>(0.37));
  // Both ends belong to the range, so a range of one single value still accepts that value.
  EXPECT_EQ(box.readNumberIn("volume", 0.37, 0.37), std::optional<double>(0.37));
  EXPECT_FALSE(box.readNumberIn("flag", 0, 1).has_value());
  EXPECT_FALSE(box.readNumberIn("absent", 0, 1).has_value());
  // The second line is for the boolean read as a number; the absent key adds none.
  EXPECT_EQ(log.history().size(), 2u);
}

// ---- boxes and opens ----

TEST_F(StoreTest, BoxNeverSavedOpensEmptyAndBoxesAreSeparate) {
  auto store = openStore();
  EXPECT_TRUE(store->openBox("never").values().empty());
  // Names are data: quotes and SQL in them change nothing but the name.
  const std::string odd = "a'); DELETE FROM box_values; --";
  Box a = store->openBox(odd);
  a.store("k'\"", 1);
  ASSERT_TRUE(a.save());
  Box b = store->openBox("b");
  b.store("k'\"", 2);
  ASSERT_TRUE(b.save());
  EXPECT_EQ(store->openBox(odd).readNumber("k'\""), std::optional<double>(1));
  EXPECT_EQ(store->openBox("b").readNumber("k'\""), std::optional<double>(2));
  EXPECT_TRUE(store->openBox("never").values().empty());
  EXPECT_EQ(store->openBox(odd).name(), odd);
}

TEST_F(StoreTest, ChangesAreInvisibleUntilSaved) {
  auto store = openStore();
  Box box = store->openBox("b");
  box.store("k", 1);
  // A box holds its own copy of the values, so another box of the same name does not see a change
  // before it is saved.
  EXPECT_TRUE(store->openBox("b").values().empty());
  ASSERT_TRUE(box.save());
  box.store("k", 2);
  // The box has moved on to 2 in memory, but an open gives the last saved value.
  EXPECT_EQ(store->openBox("b").readNumber("k"), std::optional<double>(1));
}

TEST_F(StoreTest, EveryOpenSeesEarlierSavesInThisAndLaterStores) {
  auto first = openStore();
  auto second = openStore();  // two live stores on one file
  Box box = first->openBox("settings");
  box.store("volume", 0.37);
  ASSERT_TRUE(box.save());
  // The second store was opened before this save, so it must look at the file again when it opens
  // a box.
  EXPECT_EQ(second->openBox("settings").readNumber("volume"), std::optional<double>(0.37));
  Box other = second->openBox("settings");
  other.store("timer", 6000);
  ASSERT_TRUE(other.save());
  EXPECT_EQ(first->openBox("settings").readNumber("timer"), std::optional<double>(6000));
  // With both stores closed, the check below rests on the file alone.
  first.reset();
  second.reset();
  auto later = openStore();
  const auto all = later->snapshot();
  ASSERT_EQ(all.count("settings"), 1u);
  // The JSON lists its keys in sorted order, although volume was stored before timer.
  EXPECT_EQ(toJson(all.at("settings")).dump(), R"({"timer":6000,"volume":0.37})");
}

TEST_F(StoreTest, SnapshotListsEverySavedBoxAndNotTheScores) {
  auto store = openStore();
  Box a = store->openBox("a");
  a.store("x", true);
  ASSERT_TRUE(a.save());
  Box b = store->openBox("b");
  ASSERT_TRUE(b.save());  // empty save: nothing to list
  store->appendScore("board", 10, 1);
  Box unsaved = store->openBox("c");
  unsaved.store("y", 1);
  const auto all = store->snapshot();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(toJson(all.at("a")).dump(), R"({"x":true})");
}

// ---- failed saves ----

TEST_F(StoreTest, SaveBlockedByAnotherWriterFailsKeepsDiskAndIsWrittenLater) {
  // The values 1 and 5000 are saved first, so that the failed save has something on disk it could
  // damage.
  auto store = openStore();
  Box box = store->openBox("settings");
  box.store("volume", 1);
  box.store("timer", 5000);
  ASSERT_TRUE(box.save());

  RawDb other(file());
  // Takes the write lock, so the store can still read the file but not write to it.
  ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
  box.store("volume", 0.37);
  box.store("OnOff", false);
  EXPECT_FALSE(box.save());
  EXPECT_EQ(log.history().size(), 1u);
  // The single line names the box whose values did not get to disk.
  EXPECT_EQ(linesContaining("settings"), 1u);
  // The disk holds the last written content, whole.
  EXPECT_EQ(toJson(store->snapshot().at("settings")).dump(), R"({"timer":5000,"volume":1})");
  // This run goes on with the new values.
  EXPECT_EQ(store->openBox("settings").readNumber("volume"), std::optional<double>(0.37));
  ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);

  // The next successful save, of any box, writes what was kept.
  Box scores = store->openBox("scores");
  scores.store("addLevel1", 3);
  // This save is of another box, but it takes along the settings kept from the failed one.
  EXPECT_TRUE(scores.save());
  // Another store, as the first would also give what it merely holds in memory.
  auto later = Store::open(file(), log);
  EXPECT_EQ(toJson(later->snapshot().at("settings")).dump(), R"({"OnOff":false,"timer":5000,"volume":0.37})");
  EXPECT_EQ(later->openBox("scores").readNumber("addLevel1"), std::optional<double>(3));
  EXPECT_EQ(log.history().size(), 1u);
}

TEST_F(StoreTest, SaveInReadOnlyFolderFailsKeepsDiskAndValuesInMemory) {
  {
    auto store = openStore();
    Box box = store->openBox("settings");
    box.store("volume", 1);
    ASSERT_TRUE(box.save());
  }
  const std::string result = inReadOnlyFolder([&](Log& childLog) -> std::string {
    auto store = Store::open(file(), childLog);
    Box box = store->openBox("settings");
    if (box.readNumber("volume") != std::optional<double>(1)) return "saved content not readable";
    box.store("volume", 0.37);
    if (box.save()) return "save reported success";
    if (store->openBox("settings").readNumber("volume") != std::optional<double>(0.37)) {
      return "values not kept in memory";
    }
    if (childLog.history().size() != 2) return "expected one line at open and one per failed save";
    return "";
  });
  if (result == "skip") GTEST_SKIP() << "the folder stays writable here";
  EXPECT_EQ(result, "");
  auto store = openStore();
  EXPECT_EQ(store->openBox("settings").readNumber("volume"), std::optional<double>(1));
}

TEST_F(StoreTest, SaveIntoFullDiskFailsAndLeavesTheOldContent) {
  {
    auto store = openStore();
    Box box = store->openBox("big");
    box.store("k", 1);
    ASSERT_TRUE(box.save());
  }
  const std::string result = inChild([&]() -> std::string {
    // Passing the limit raises this signal, which by default kills the process. When it is ignored
    // the write fails with an error instead, which is what the store has to cope with.
    std::signal(SIGXFSZ, SIG_IGN);
    // Files may not grow past 64 KiB: a large save cannot fit.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    Log childLog;
    childLog.setSink(nullptr);
    auto store = Store::open(file(), childLog);
    Box box = store->openBox("big");
    // The key names alone need 73890 bytes: 10 of 12 bytes, 90 of 13, 900 of 14 and 4000 of 15.
    // That is more than the 65536 bytes a file may have.
    for (int i = 0; i < 5000; ++i) box.store("key number " + std::to_string(i), i + 0.5);
    if (box.save()) return "save reported success";
    if (childLog.history().size() != 1) return "expected exactly one line";
    return "";
  });
  EXPECT_EQ(result, "");
  auto store = openStore();
  const Box box = store->openBox("big");
  // One key means that none of the 5000 got in: the failed save was undone as a whole.
  EXPECT_EQ(box.values().size(), 1u);
  EXPECT_EQ(box.readNumber("k"), std::optional<double>(1));
}

TEST_F(StoreTest, KillDuringSavesLeavesEachBoxBeforeOrAfterASave) {
  for (int round = 0; round < 4; ++round) {
    // The child sends one byte through this pipe after its first save. A kill before that could
    // find no saved box at all, and the count of 400 keys would fail for no good reason.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      Log childLog;
      childLog.setSink(nullptr);
      auto store = Store::open(file(), childLog);
      for (int i = 1; i < 1'000'000; ++i) {
        // The number stored is different for each save and round, such as 2000005 for save 5 of
        // round 2, so values from two saves cannot be confused.
        Box box = store->openBox("crash");
        // Every key of one save holds the same number: a mixed box is a torn save.
        for (int k = 0; k < 400; ++k) box.store("key" + std::to_string(k), round * 1'000'000 + i);
        // A failed save ends the child with a code, which the parent notices because the child was
        // then not ended by a signal.
        if (!box.save()) ::_exit(2);
        if (i == 1) {
          const ssize_t w = ::write(ready[1], "x", 1);
          (void)w;
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    // Waits for that byte. If the child dies first, read returns 0 and the test stops here.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Waits of 3, 10, 17 and 24 ms, so that the kill falls at different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

    // Closed again at the end of the round, so no connection is open when the next round forks.
    auto store = openStore();
    const Box box = store->openBox("crash");
    ASSERT_EQ(box.values().size(), 400u) << "round " << round;
    const Value first = box.values().begin()->second;
    const double saved = std::get<double>(first);
    // The first save of this round was reported as done before the kill, so it must be there: an
    // older number would mean that a finished save was lost.
    EXPECT_GE(saved, round * 1'000'000 + 1) << "round " << round;
    for (const auto& [key, value] : box.values()) {
      ASSERT_TRUE(sameValue(value, first)) << "round " << round << ": torn save at " << key;
    }
  }
  // Opening the file after a kill needs no repair that is worth a line.
  EXPECT_TRUE(log.history().empty());
}

// ---- reads that say why ----

TEST_F(StoreTest, ReadsSayWhyAValueIsMissing) {
  {
    auto store = openStore();
    Box box = store->openBox("b");
    box.store("flag", true);
    box.store("count", 7);
    ASSERT_TRUE(box.save());
  }
  // Put in by hand because the store has no way to write text under the kind "number". The columns
  // are box, key, kind and value.
  ASSERT_EQ(RawDb(file()).exec("INSERT INTO box_values VALUES ('b', 'text', 'number', 'twelve')"), SQLITE_OK);
  auto store = openStore();
  const Box box = store->openBox("b");
  // The reads happen while this table is built, so their lines are already in the log when the
  // loop starts. This is why the lines are added up and compared after it.
  const struct {
    const char* what;
    Read<double> read;
    std::optional<Missing> why;  // nothing: a value
    std::size_t lines;
  } cases[] = {
      {"a number", box.readNumber("count"), std::nullopt, 0},
      {"in range", box.readNumberIn("count", 0, 7), std::nullopt, 0},
      {"absent", box.readNumber("nothing"), Missing::absent, 0},
      {"a boolean for a number", box.readNumber("flag"), Missing::wrongType, 1},
      {"out of range", box.readNumberIn("count", 0, 6), Missing::outOfRange, 1},
      {"what the game never stores", box.readNumber("text"), Missing::wrongType, 1},
  };
  std::size_t lines = 0;
  for (const auto& c : cases) {
    // The sum comes to 3: the boolean, the number out of range and the text. The absent key is no
    // problem and adds nothing.
    lines += c.lines;
    EXPECT_EQ(c.read.has_value(), !c.why) << c.what;
    if (c.why) {
      EXPECT_EQ(c.read.why(), *c.why) << c.what;
      EXPECT_EQ(c.read.absent(), *c.why == Missing::absent) << c.what;
    }
  }
  EXPECT_EQ(log.history().size(), lines) << "only an unusable value is worth a line";
  // Read after the count above, as it adds a line of its own.
  EXPECT_EQ(box.readBool("count").why(), Missing::wrongType);
  EXPECT_EQ(box.readBool("flag"), std::optional<bool>(true));
}

TEST_F(StoreTest, StoreSaysWhetherItStored) {
  auto store = openStore();
  Box box = store->openBox("b");
  EXPECT_TRUE(box.store("k", 1));
  // A refused value leaves the old one in place, so k is still 1 at the end.
  EXPECT_FALSE(box.store("k", std::nan("")));
  // False also means that the key had a value already, not just that the new value was bad.
  EXPECT_FALSE(box.storeIfNew("k", 2));
  EXPECT_TRUE(box.storeIfNew("j", 2));
  EXPECT_FALSE(box.storeMax("m", std::numeric_limits<double>::infinity(), 0, 10));
  EXPECT_EQ(box.readNumber("k"), std::optional<double>(1));
  // The refused infinity leaves no trace, so the key counts as absent and not as unusable.
  EXPECT_TRUE(box.read("m").absent());
}

// ---- two stores on one file ----

// Two scores at 0 on disk, for the cases of two stores writing them.
void seedTwoScores(Store& store) {
  Box seed = store.openBox("scores");
  seed.store("subLevel1", 0);
  seed.store("addLevel1", 0);
  // An assertion in a helper leaves the helper alone, so the callers wrap the call to stop the
  // test as well.
  ASSERT_TRUE(seed.save());
}

// What one store of two on a file writes: only the keys it stored, never its stale copy of the others.
TEST_F(StoreTest, ASaveWritesOnlyTheKeysStoredSinceTheBoxWasOpened) {
  auto first = openStore();
  auto second = openStore();
  ASSERT_NO_FATAL_FAILURE(seedTwoScores(*first));
  // Both boxes now hold 0 for both keys, and this copy is not told of what the other one saves.
  Box stale = first->openBox("scores");
  Box other = second->openBox("scores");
  other.store("subLevel1", 94);
  ASSERT_TRUE(other.save());
  stale.store("addLevel1", 3);
  // Writing the whole box here would set subLevel1 back from 94 to the 0 it read earlier.
  ASSERT_TRUE(stale.save());
  EXPECT_EQ(toJson(openStore()->snapshot().at("scores")).dump(), R"({"addLevel1":3,"subLevel1":94})");
  // A second save of the same box writes nothing it wrote already.
  other.store("subLevel1", 95);
  ASSERT_TRUE(other.save());
  // Nothing was stored in this box since its last save, so nothing is written and the new 95
  // stays.
  ASSERT_TRUE(stale.save());
  EXPECT_EQ(toJson(openStore()->snapshot().at("scores")).dump(), R"({"addLevel1":3,"subLevel1":95})");
}

// The case seen with two processes: a save blocked by a lock, then another process's new best,
// then a save of another box. What was kept is this process's change alone.
TEST_F(StoreTest, ASaveThatCouldNotBeWrittenKeepsOnlyItsOwnChanges) {
  auto first = openStore();
  auto second = openStore();
  ASSERT_NO_FATAL_FAILURE(seedTwoScores(*first));
  // Opened before the other store's save, so its copy of subLevel1 stays at 0.
  Box scores = first->openBox("scores");
  {
    RawDb lock(file());
    ASSERT_EQ(lock.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    scores.store("addLevel1", 5);
    // The store keeps addLevel1 = 5 for a later write.
    EXPECT_FALSE(scores.save());
    ASSERT_EQ(lock.exec("COMMIT"), SQLITE_OK);
  }
  Box best = second->openBox("scores");
  best.store("subLevel1", 94);
  ASSERT_TRUE(best.save());
  Box settings = first->openBox("settings");
  settings.store("OnOff", false);
  // Writes the settings and, with them, the kept 5. Had the whole scores box been kept, its old 0
  // would now replace the 94.
  ASSERT_TRUE(settings.save());
  const auto disk = openStore()->snapshot();
  EXPECT_EQ(toJson(disk.at("scores")).dump(), R"({"addLevel1":5,"subLevel1":94})");
  EXPECT_EQ(toJson(disk.at("settings")).dump(), R"({"OnOff":false})");
}

// A key that never goes down keeps the larger of the file's value and the new one, decided in the
// write itself; a file value that is no number in range does not count.
TEST_F(StoreTest, StoreMaxWritesTheLargerOfTheFileAndTheNewValue) {
  // Each case stores 60 with a range of 0 to 1e9. The 2000000000 is larger than 60 but out of
  // range, so it loses; 94 and 60.5 are in range and win.
  const struct {
    const char* name;
    const char* file;  // kind, value as SQL; nullptr: no row
    const char* after;
  } cases[] = {
      {"no value on file", nullptr, "60"},
      {"lower on file", "'number', 50", "60"},
      {"equal on file", "'number', 60", "60"},
      {"higher on file", "'number', 94", "94"},
      {"higher fraction on file", "'number', 60.5", "60.5"},
      {"out of range on file", "'number', 2000000000", "60"},
      {"negative on file", "'number', -5", "60"},
      {"a boolean on file", "'boolean', 1", "60"},
      {"text on file", "'number', 'twelve'", "60"},
  };
  for (const auto& c : cases) {
    // The store of the round before is closed by now, so each case starts from a file without
    // rows.
    std::filesystem::remove(file());
    auto store = openStore();
    Box box = store->openBox("scores");  // opened before the other writer
    if (c.file != nullptr) {
      // Planted after the box was opened, so the box does not know of it, and the comparison has
      // to look at the file when it writes.
      ASSERT_EQ(RawDb(file()).exec(std::string("INSERT INTO box_values VALUES ('scores', 'subLevel1', ") + c.file +
                                   ")"),
                SQLITE_OK)
          << c.name;
    }
    ASSERT_TRUE(box.storeMax("subLevel1", 60, 0, 1e9)) << c.name;
    ASSERT_TRUE(box.save()) << c.name;
    // Read with a raw connection, so this is what the file holds and not what the store remembers.
    EXPECT_EQ(RawDb(file()).text("SELECT value FROM box_values WHERE key = 'subLevel1'"), c.after) << c.name;
    // Later opens in this run see the same.
    EXPECT_EQ(toJson(store->openBox("scores").values().at("subLevel1")).dump(), c.after) << c.name;
  }
}

// ---- kept writes: retries, exit, what the game holds ----

class StoreRetryTest : public StoreTest {
 protected:
  void SetUp() override {
    store = openStore();
    // The retries hang on the fixture's timers, so they run when a test moves the clock and no
    // real time passes.
    store->retryOn(timers);
    Box box = store->openBox("settings");
    box.store("volume", 1);
    ASSERT_TRUE(box.save());
  }
  // Saves a change while another writer holds the file.
  void saveBlocked(RawDb& lock) {
    // The lock is still held when this returns. The test decides when to end the transaction, and
    // until then each retry fails.
    ASSERT_EQ(lock.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    Box box = store->openBox("settings");
    box.store("volume", 0.37);
    box.store("OnOff", false);
    ASSERT_FALSE(box.save());
  }
  double msToNextTry() {
    // A negative due time means that no timer is waiting, which is passed on as -1.
    const TimeUs due = clock.nextDue();
    return due < 0 ? -1 : usToMs(due - clock.now());
  }
  // The snapshot reads the file, so values merely kept in memory do not show up here.
  std::string onDisk() { return toJson(store->snapshot().at("settings")).dump(); }

  Clock clock;
  Timers timers{clock};
  // Declared after the clock and the timers, so it is destroyed before them; the log is in the
  // base class and outlives all three. The store needs them while it makes its last try.
  std::unique_ptr<Store> store;
};

TEST_F(StoreRetryTest, KeptValuesAreRetriedWithBackOffUntilTheyAreWritten) {
  RawDb lock(file());
  saveBlocked(lock);
  // The wait doubles from one second to 32; the next would be 64 seconds but is held at 60, and
  // stays there.
  for (double wait : {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
    ASSERT_EQ(msToNextTry(), wait);
    // Moving the clock to the due time runs the retry, which fails while the lock is held and sets
    // the next one.
    clock.advanceTo(clock.nextDue());
    ASSERT_EQ(store->unwritten().size(), 1u) << "still held by the other writer";
  }
  EXPECT_EQ(log.history().size(), 1u) << "a retry that fails adds no line";
  ASSERT_EQ(lock.exec("COMMIT"), SQLITE_OK);
  // Freeing the lock does not start a write by itself; the kept values wait for the retry already
  // set.
  EXPECT_EQ(msToNextTry(), 60000);
  clock.advanceTo(clock.nextDue());
  EXPECT_TRUE(store->unwritten().empty());
  EXPECT_EQ(onDisk(), R"({"OnOff":false,"volume":0.37})");
  EXPECT_EQ(msToNextTry(), -1) << "nothing left to retry";
  // Eight failed retries lie between them, yet there are just two lines: the first failure and the
  // success.
  ASSERT_EQ(log.history().size(), 2u);
  EXPECT_EQ(log.history().back(), "saved data: the values kept in memory are written now");

  // The next failure starts again at one second.
  saveBlocked(lock);
  // The success has set the back-off to its start again, so the wait is not the 60 seconds reached
  // before.
  EXPECT_EQ(msToNextTry(), 1000);
  ASSERT_EQ(lock.exec("ROLLBACK"), SQLITE_OK);
  // A successful save of anything writes what was kept, and the timer has nothing to do.
  Box other = store->openBox("other");
  ASSERT_TRUE(other.save());
  EXPECT_TRUE(store->unwritten().empty());
  // The save of the other box has already done the work of the waiting retry, so that retry is
  // gone too.
  EXPECT_EQ(msToNextTry(), -1);
}

TEST_F(StoreRetryTest, QueuedRowsOfGameTablesAreRetriedToo) {
  ASSERT_TRUE(store->addTables("CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY)"));
  {
    RawDb lock(file());
    ASSERT_EQ(lock.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    store->queueWrite(SqlWrite{"INSERT INTO notes (id) VALUES (?1)", {std::int64_t{7}}});
    // No box has anything to write here, so the queued row alone must start the retries.
    ASSERT_FALSE(store->flushWrites());
    ASSERT_EQ(lock.exec("ROLLBACK"), SQLITE_OK);
  }
  ASSERT_EQ(msToNextTry(), 1000);
  clock.advanceTo(clock.nextDue());
  EXPECT_EQ(store->queuedWrites(), 0u);
  // Exactly one: the failed flush left no row behind and the retry did not write it twice.
  EXPECT_EQ(RawDb(file()).text("SELECT count(*) FROM notes WHERE id = 7"), "1");
}

TEST_F(StoreRetryTest, AtExitOneLineNamesTheKeysNotWritten) {
  {
    RawDb lock(file());
    saveBlocked(lock);
    const std::size_t before = log.history().size();
    // The lock is still held, so the last try made on closing must fail as well.
    store.reset();
    ASSERT_EQ(log.history().size(), before + 1);
    const std::string& line = log.history().back();
    // The keys are given as box and key, in sorted order, so OnOff comes first although volume was
    // stored first.
    EXPECT_NE(line.find("not saved: settings.OnOff, settings.volume"), std::string::npos) << line;
    EXPECT_NE(line.find("locked"), std::string::npos) << line;
  }
  // The lost changes leave the file with the value saved in SetUp.
  EXPECT_EQ(toJson(openStore()->snapshot().at("settings")).dump(), R"({"volume":1})");
}

TEST_F(StoreRetryTest, AtExitTheLastTryWritesWhatItCan) {
  RawDb lock(file());
  saveBlocked(lock);
  ASSERT_EQ(lock.exec("COMMIT"), SQLITE_OK);
  // Makes one last try, which succeeds because the lock is free, and stops the retries.
  store->finish();
  EXPECT_EQ(log.history().back(), "saved data: the values kept in memory are written now");
  EXPECT_EQ(msToNextTry(), -1) << "no retry after the end";
  store.reset();
  EXPECT_EQ(toJson(openStore()->snapshot().at("settings")).dump(), R"({"OnOff":false,"volume":0.37})");
}

TEST_F(StoreRetryTest, HeldShowsWhatTheRunHoldsAndUnwrittenTheKeysNotOnDisk) {
  RawDb lock(file());
  saveBlocked(lock);
  // Three views of the same moment: snapshot is what the file has, held is the file with the kept
  // changes on top, and unwritten lists the keys in which the two differ.
  EXPECT_EQ(toJson(store->snapshot().at("settings")).dump(), R"({"volume":1})");
  EXPECT_EQ(toJson(store->held().at("settings")).dump(), R"({"OnOff":false,"volume":0.37})");
  using Keys = std::map<std::string, std::vector<std::string>>;
  EXPECT_EQ(store->unwritten(), (Keys{{"settings", {"OnOff", "volume"}}}));
  ASSERT_EQ(lock.exec("COMMIT"), SQLITE_OK);
  // Writes what was kept without a new save of any box.
  ASSERT_TRUE(store->writeKept());
  EXPECT_EQ(store->held(), store->snapshot());
  EXPECT_TRUE(store->unwritten().empty());
}

// ---- copied out (a browser's storage) ----

// The copier of a folder that lives in memory: what it was asked to copy, answered by the test.
class StoreMirrorTest : public StoreTest {
 protected:
  StoreMirrorTest() {
    store = openStore();
    store->setMirror([this](std::uint64_t write) { asked.push_back(write); });
  }
  using Keys = std::map<std::string, std::vector<std::string>>;
  std::unique_ptr<Store> store;
  std::vector<std::uint64_t> asked;
};

// A save is on disk at once but counts as unwritten until its copy is out; a copy answered
// for an earlier write leaves the later one's keys unwritten.
TEST_F(StoreMirrorTest, KeysStayUnwrittenUntilTheCopyOfTheirWriteIsOut) {
  Box settings = store->openBox("settings");
  settings.store("OnOff", false);
  ASSERT_TRUE(settings.save());
  Box scores = store->openBox("scores");
  scores.store("Add1", 12.0);
  ASSERT_TRUE(scores.save());
  ASSERT_EQ(asked, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(store->unwritten(), (Keys{{"scores", {"Add1"}}, {"settings", {"OnOff"}}}));
  EXPECT_EQ(toJson(store->snapshot().at("scores")).dump(), R"({"Add1":12})");

  store->mirrored(1, true);
  EXPECT_EQ(store->unwritten(), (Keys{{"scores", {"Add1"}}}));
  store->mirrored(2, true);
  EXPECT_TRUE(store->unwritten().empty());
}

// A failed copy keeps the keys unwritten; a key saved again waits for its newest write.
TEST_F(StoreMirrorTest, AFailedCopyKeepsTheKeysAndALaterSaveCoversThem) {
  Box scores = store->openBox("scores");
  scores.store("Add1", 12.0);
  ASSERT_TRUE(scores.save());
  store->mirrored(1, false);
  EXPECT_EQ(store->unwritten(), (Keys{{"scores", {"Add1"}}}));
  scores.store("Add1", 20.0);
  scores.store("Add2", 3.0);
  ASSERT_TRUE(scores.save());
  store->mirrored(1, true);  // an older copy ending late: Add1 was written again since
  EXPECT_EQ(store->unwritten(), (Keys{{"scores", {"Add1", "Add2"}}}));
  store->mirrored(2, true);
  EXPECT_TRUE(store->unwritten().empty());
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{1, 2}));
}

// A save that cannot be written asks for no copy: its keys are the store's own to retry.
TEST_F(StoreMirrorTest, ASaveThatFailsAsksForNoCopy) {
  RawDb lock(file());
  ASSERT_EQ(lock.exec("BEGIN IMMEDIATE"), SQLITE_OK);
  Box settings = store->openBox("settings");
  settings.store("volume", 0.5);
  EXPECT_FALSE(settings.save());
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(store->unwritten(), (Keys{{"settings", {"volume"}}}));
  ASSERT_EQ(lock.exec("COMMIT"), SQLITE_OK);
  ASSERT_TRUE(store->writeKept());
  ASSERT_EQ(asked, (std::vector<std::uint64_t>{1}));
  store->mirrored(1, true);
  EXPECT_TRUE(store->unwritten().empty());
}

// ---- broken files ----

TEST_F(StoreTest, FileThatIsNotADatabaseIsMovedAsideAndAFreshStoreServes) {
  // Long enough to be more than a stub, and without SQLite's header, so it cannot be taken for a
  // database.
  const std::string garbage(5000, 'z');
  std::ofstream(file(), std::ios::binary) << garbage;
  auto store = openStore();
  ASSERT_TRUE(store->isOpen());
  ASSERT_EQ(log.history().size(), 1u);
  const std::string& line = log.history()[0];
  EXPECT_NE(line.find(file().string()), std::string::npos) << line;

  fs::path moved;
  // Looked for by its beginning, since the rest of the name depends on the time of the run.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("saved.db.corrupt-")) moved = entry.path();
  }
  ASSERT_FALSE(moved.empty());
  EXPECT_NE(line.find(moved.string()), std::string::npos) << line;
  // The suffix is a time stamp YYYYMMDD-HHMMSS.
  const std::string suffix = moved.filename().string().substr(std::string("saved.db.corrupt-").size());
  // Eight digits for the date, a hyphen at index 8 and six digits for the time make 15.
  EXPECT_EQ(suffix.size(), 15u);
  EXPECT_EQ(suffix[8], '-');
  std::ifstream in(moved, std::ios::binary);
  // The old content must come through byte for byte, so that a person can still try to get
  // something out of it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

  EXPECT_TRUE(store->openBox("settings").values().empty());
  Box box = store->openBox("settings");
  box.store("OnOff", true);
  EXPECT_TRUE(box.save());
  EXPECT_EQ(openStore()->openBox("settings").readBool("OnOff"), std::optional<bool>(true));
  // The fresh file opens without complaint, so the one line about the damage stays the only one.
  EXPECT_EQ(log.history().size(), 1u);
}

TEST_F(StoreTest, DatabaseWithDamagedPagesIsMovedAside) {
  {
    auto store = openStore();
    Box box = store->openBox("scores");
    // Enough keys to fill more than the first page, so that the scribble below hits pages in use.
    for (int i = 0; i < 300; ++i) box.store("level" + std::to_string(i), i);
    ASSERT_TRUE(box.save());
  }
  // Keep the header, scribble over the pages after the first.
  {
    // Opened for reading and writing, which keeps the content; output alone would cut the file to
    // nothing.
    std::fstream f(file(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    // Covers bytes 4096 to 12287. The header stays intact, so the file still looks like a database
    // and the damage has to be found by a check.
    const std::string scribble(8192, '\x5a');
    f.write(scribble.data(), static_cast<std::streamsize>(scribble.size()));
  }
  auto store = openStore();
  ASSERT_EQ(log.history().size(), 1u) << "damage not noticed";
  EXPECT_NE(log.history()[0].find(".corrupt-"), std::string::npos);
  EXPECT_TRUE(store->openBox("scores").values().empty());
  Box box = store->openBox("scores");
  box.store("addLevel1", 4);
  EXPECT_TRUE(box.save());
}

// Every page still reads, but a renamed key sorts after its neighbours: lookups by key go astray,
// so a save into such a file could be reported as written and then not read back.
TEST_F(StoreTest, DatabaseWithKeysOutOfOrderIsMovedAside) {
  {
    auto store = openStore();
    Box box = store->openBox("scores");
    box.store("orderMarkA", 1);
    box.store("orderMarkB", 2);
    box.store("orderMarkC", 3);
    ASSERT_TRUE(box.save());
  }
  {
    std::string bytes;
    {
      std::ifstream in(file(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = bytes.find("orderMarkA");
    ASSERT_NE(at, std::string::npos);
    // Exactly one copy must exist, so that the change of a single byte renames the key wherever it
    // is stored.
    ASSERT_EQ(bytes.find("orderMarkA", at + 1), std::string::npos);
    // The stem has nine letters, so this changes the tenth: orderMarkA becomes orderMarkZ but
    // stays in front of orderMarkB and orderMarkC.
    bytes[at + std::string("orderMark").size()] = 'Z';
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Shows that the test is about what it says: a check that stopped at quick_check would accept
  // this file.
  ASSERT_EQ(RawDb(file()).text("PRAGMA quick_check"), "ok") << "the damage should be one a quick check misses";

  auto store = openStore();
  ASSERT_EQ(log.history().size(), 1u) << "keys out of order not noticed";
  EXPECT_NE(log.history()[0].find(".corrupt-"), std::string::npos);
  EXPECT_TRUE(store->openBox("scores").values().empty());
  Box box = store->openBox("scores");
  box.store("orderMarkZ", 9);
  ASSERT_TRUE(box.save());
  // Read by another store, because the danger is a save that is reported as done and cannot be
  // found afterwards.
  const auto values = openStore()->openBox("scores").values();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(sameValue(values.at("orderMarkZ"), Value(9.0)));
}

// A link in place of the file or one of its journals would carry the game's writes to
// whatever it points at: the link is moved aside, the file it names is never touched.
TEST_F(StoreTest, ALinkInPlaceOfTheFileOrAJournalIsMovedAsideAndWhatItNamesIsNotTouched) {
  for (const std::string side : {"", "-wal", "-shm", "-journal"}) {
    SCOPED_TRACE("link at saved.db" + side);
    TempDir outside;
    const fs::path target = outside.path() / ("theirs.db" + side);
    if (side.empty()) {
      // A real store of someone else's, which SQLite would gladly write through the link.
      Log quiet;
      quiet.setSink(nullptr);
      auto theirs = Store::open(target, quiet);
      Box box = theirs->openBox("settings");
      box.store("timer", 9000);
      ASSERT_TRUE(box.save());
    } else {
      // Their own store, with a legitimate file of ours beside the planted journal.
      std::ofstream(target, std::ios::binary) << "someone else's bytes";
      auto ours = openStore();
      Box box = ours->openBox("settings");
      box.store("timer", 6000);
      ASSERT_TRUE(box.save());
    }
    for (const char* j : {"-wal", "-shm", "-journal"}) fs::remove(fs::path(file().string() + j));
    std::ifstream before(target, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(before), {});
    const fs::path link = file().string() + side;
    fs::create_symlink(target, link);
    log = Log();
    log.setSink(nullptr);
    {
      auto store = openStore();
      EXPECT_TRUE(store->isOpen());
      Box box = store->openBox("settings");
      box.store("timer", 7000);
      EXPECT_TRUE(box.save());
    }
    EXPECT_EQ(openStore()->openBox("settings").readNumber("timer"), std::optional<double>(7000));
    std::ifstream after(target, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == bytes) << "the file behind the link changed";
    EXPECT_EQ(linesContaining(link.string() + " is a symbolic link"), 1u);
    std::error_code ec;
    EXPECT_FALSE(fs::is_symlink(link, ec)) << "the link is still in the folder";
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      keptAside = keptAside || (fs::is_symlink(entry.symlink_status()) && fs::read_symlink(entry.path()) == target);
    EXPECT_TRUE(keptAside) << "the link was not kept beside the store";
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
  }
}

TEST_F(StoreTest, UnopenablePathKeepsTheRunGoingInMemory) {
  // SQLite cannot open a folder as a database, so the store has no file at all.
  fs::create_directories(file());  // a folder where the file should be
  auto store = openStore();
  EXPECT_FALSE(store->isOpen());
  EXPECT_EQ(log.history().size(), 1u);
  EXPECT_TRUE(fs::is_directory(file())) << "a folder is not a broken database to move aside";
  Box box = store->openBox("settings");
  box.store("timer", 7000);
  // The save reports failure, yet the value is kept, so the box opened below still gives 7000.
  EXPECT_FALSE(box.save());
  EXPECT_EQ(log.history().size(), 2u);
  EXPECT_EQ(store->openBox("settings").readNumber("timer"), std::optional<double>(7000));
  EXPECT_TRUE(store->snapshot().empty());
  // Posted scores are not kept in memory as the boxes are, so without a file they are refused.
  EXPECT_FALSE(store->appendScore("b", 1, 1));
  EXPECT_TRUE(store->topScores("b", 5).empty());
}

// ---- hand-edited values ----

class StoreWrongTypeTest : public StoreTest {
 protected:
  void SetUp() override {
    auto store = openStore();
    // Two sound values, so the tests can see that bad rows beside them do no harm.
    Box box = store->openBox("scores");
    box.store("addLevel1", 5);
    box.store("addLevel2", 6);
    ASSERT_TRUE(box.save());
  }
};

TEST_F(StoreWrongTypeTest, ReadersTreatUnreadableValuesAsMissingWithOneLine) {
  // The kind and the value must fit each other: a number must be finite, which 1e999 is not in
  // SQLite, and a boolean must be 0 or 1, so 7 and 'yes' are unusable.
  const struct {
    const char* key;
    const char* row;  // kind, value as SQL
  } cases[] = {
      {"asText", "'number', 'twelve'"},
      {"asBlob", "'number', x'00ff'"},
      {"asNull", "'number', NULL"},
      {"boolSeven", "'boolean', 7"},
      {"boolText", "'boolean', 'yes'"},
      {"unknownKind", "'colour', 3"},
      {"infinite", "'number', 1e999"},
  };
  {
    RawDb raw(file());
    for (const auto& c : cases) {
      ASSERT_EQ(raw.exec(std::string("INSERT INTO box_values VALUES ('scores', '") + c.key + "', " + c.row + ")"),
                SQLITE_OK)
          << c.key;
    }
  }
  auto store = openStore();
  const Box box = store->openBox("scores");
  for (const auto& c : cases) {
    // Each key goes through the three ways of reading, and each read adds its own line: 7 keys and
    // 3 readers make 21 lines.
    for (int reader = 0; reader < 3; ++reader) {
      const std::size_t before = log.history().size();
      const bool got = reader == 0   ? box.readNumber(c.key).has_value()
                       : reader == 1 ? box.readBool(c.key).has_value()
                                     : box.read(c.key).has_value();
      EXPECT_FALSE(got) << c.key;
      ASSERT_EQ(log.history().size(), before + 1) << c.key;
      EXPECT_NE(log.history().back().find(c.key), std::string::npos) << log.history().back();
    }
  }
  EXPECT_EQ(box.readNumber("addLevel1"), std::optional<double>(5));
  // The bad rows are left out of the list and are not shown with some made-up value.
  EXPECT_EQ(box.values().size(), 2u);
  // Not listed as saved content either.
  EXPECT_EQ(store->snapshot().at("scores").size(), 2u);
}

TEST_F(StoreWrongTypeTest, NothingIsRewrittenUntilTheGameStoresTheKey) {
  {
    RawDb raw(file());
    ASSERT_EQ(raw.exec("INSERT INTO box_values VALUES ('scores', 'addLevel3', 'number', 'twelve')"), SQLITE_OK);
    // addLevel2 held a sound 6 and now holds a blob, so the test covers a row changed by hand as
    // well as one added by hand.
    ASSERT_EQ(raw.exec("UPDATE box_values SET value = X'0102' WHERE key = 'addLevel2'"), SQLITE_OK);
  }
  auto store = openStore();
  Box box = store->openBox("scores");
  EXPECT_FALSE(box.readNumber("addLevel3").has_value());
  box.store("addLevel1", 9);
  // Just addLevel1 was stored, so the save must leave the two unreadable rows as the person wrote
  // them.
  ASSERT_TRUE(box.save());
  {
    RawDb raw(file());
    EXPECT_EQ(raw.text("SELECT value FROM box_values WHERE key = 'addLevel3'"), "twelve");
    EXPECT_EQ(raw.text("SELECT typeof(value) FROM box_values WHERE key = 'addLevel2'"), "blob");
  }
  // Storing the key, also if new, replaces what could not be read.
  box.storeIfNew("addLevel3", 0);
  // An unreadable value counts as missing for storeIfNew too, so addLevel3 has become 0 in the
  // line above; a plain store replaces it in any case.
  box.store("addLevel2", 4);
  ASSERT_TRUE(box.save());
  const Box again = openStore()->openBox("scores");
  EXPECT_EQ(toJson(again.values()).dump(), R"({"addLevel1":9,"addLevel2":4,"addLevel3":0})");
}

// ---- posted scores ----

TEST_F(StoreTest, PostedScoresComeBackBestFirstPerBoard) {
  {
    auto store = openStore();
    EXPECT_TRUE(store->appendScore("add", 10, 100));
    EXPECT_TRUE(store->appendScore("add", 30, 300));
    EXPECT_TRUE(store->appendScore("add", 30, 200));
    EXPECT_TRUE(store->appendScore("add", 20.5, 400));
    EXPECT_TRUE(store->appendScore("sub", 99, 500));
    // Refused before it reaches the file, with the single line counted below.
    EXPECT_FALSE(store->appendScore("add", std::nan(""), 600));
    EXPECT_EQ(log.history().size(), 1u);
  }
  auto store = openStore();
  using Row = std::pair<double, std::int64_t>;
  // Higher scores come first. The two scores of 30 are ordered by their second number, the smaller
  // first, although the one with 300 was added earlier.
  EXPECT_EQ(store->topScores("add", 10), (std::vector<Row>{{30, 200}, {30, 300}, {20.5, 400}, {10, 100}}));
  // The limit is applied after the ordering, so it cuts off the lowest scores.
  EXPECT_EQ(store->topScores("add", 2), (std::vector<Row>{{30, 200}, {30, 300}}));
  EXPECT_EQ(store->topScores("sub", 10), (std::vector<Row>{{99, 500}}));
  EXPECT_TRUE(store->topScores("mult", 10).empty());
  EXPECT_TRUE(store->topScores("add", 0).empty());
  EXPECT_TRUE(store->snapshot().empty()) << "posted scores are not boxes";
}

TEST_F(StoreTest, EachPlayerKeepsOnlyTheirBestPerBoard) {
  const std::string local = Store::kLocalPlayer;
  struct PostCase {
    const char* board;
    std::string player;
    double score;
    std::int64_t when;
    Store::Post result;
  };
  {
    auto store = openStore();
    for (const PostCase& c : {PostCase{"add", local, 30, 100, Store::Post::Best},
                              PostCase{"add", local, 30, 200, Store::Post::NotBetter},
                              PostCase{"add", local, 12, 300, Store::Post::NotBetter},
                              PostCase{"add", "kim", 30, 250, Store::Post::Best},
                              PostCase{"add", "lee", 30, 240, Store::Post::Best},
                              PostCase{"add", local, 45, 400, Store::Post::Best},
                              PostCase{"sub", local, 5, 500, Store::Post::Best},
                              PostCase{"add", "kim", std::nan(""), 600, Store::Post::Failed}})
      EXPECT_EQ(store->postBest(c.board, c.player, c.score, c.when), c.result)
          << c.board << " " << c.player << " " << c.score;
    EXPECT_EQ(store->playerBest("add", local), std::optional<double>(45));
    EXPECT_EQ(store->playerBest("add", "nobody"), std::nullopt);
  }
  auto store = openStore();
  using Best = Store::PlayerBest;
  EXPECT_EQ(store->bestScores("add", 10), (std::vector<Best>{{local, 45, 400}, {"lee", 30, 240}, {"kim", 30, 250}}));
  EXPECT_EQ(store->bestScores("add", 1), (std::vector<Best>{{local, 45, 400}}));
  EXPECT_EQ(store->bestScores("sub", 10), (std::vector<Best>{{local, 5, 500}}));
  EXPECT_TRUE(store->bestScores("mult", 10).empty());
  EXPECT_TRUE(store->bestScores("add", 0).empty());
  using Row = std::pair<double, std::int64_t>;
  EXPECT_EQ(store->topScores("add", 10), (std::vector<Row>{{45, 400}, {30, 240}, {30, 250}}))
      << "a better score takes the place of the player's row";
  EXPECT_EQ(linesContaining("not finite"), 1u);
}

// The posted scores of a store made before players were named: every row is the local player's.
void writeStoreFromBeforePlayers(const fs::path& file) {
  RawDb raw(file);
  ASSERT_EQ(raw.exec("CREATE TABLE box_values (box TEXT NOT NULL, key TEXT NOT NULL, kind TEXT NOT NULL, value,"
                     " PRIMARY KEY (box, key)) WITHOUT ROWID;"
                     "CREATE TABLE posted_scores (board TEXT NOT NULL, score REAL NOT NULL, posted INTEGER NOT NULL);"
                     "CREATE INDEX posted_scores_by_board ON posted_scores (board, score DESC, posted);"
                     "INSERT INTO box_values VALUES ('settings', 'volume', 'number', 1);"
                     "INSERT INTO posted_scores VALUES ('add', 900, 5), ('sub', 50, 7);"),
            SQLITE_OK);
  // Six starts posted the same total.
  for (int start = 1; start <= 6; ++start)
    ASSERT_EQ(raw.exec("INSERT INTO posted_scores VALUES ('add', 1101, " + std::to_string(start * 10) + ")"),
              SQLITE_OK);
}

TEST_F(StoreTest, AStoreFromBeforePlayersShowsOneRowPerPlayerAndKeepsItsRows) {
  writeStoreFromBeforePlayers(file());
  const std::string local = Store::kLocalPlayer;
  using Best = Store::PlayerBest;
  {
    auto store = openStore();
    EXPECT_EQ(store->openBox("settings").readNumber("volume"), std::optional<double>(1));
    EXPECT_EQ(store->bestScores("add", 10), (std::vector<Best>{{local, 1101, 10}}));
    EXPECT_EQ(store->topScores("add", 10).size(), 7u) << "no row is lost by opening";
    EXPECT_EQ(store->postBest("add", local, 1101, 70), Store::Post::NotBetter);
    EXPECT_EQ(store->topScores("add", 10).size(), 7u);
    EXPECT_EQ(store->postBest("add", "kim", 20, 80), Store::Post::Best);
  }
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
  // A program from before players still posts into the file; its rows are the local player's.
  {
    RawDb raw(file());
    ASSERT_EQ(raw.exec("INSERT INTO posted_scores (board, score, posted) VALUES ('add', 1200, 90)"), SQLITE_OK);
  }
  auto store = openStore();
  EXPECT_EQ(store->bestScores("add", 10), (std::vector<Best>{{local, 1200, 90}, {"kim", 20, 80}}));
  EXPECT_EQ(store->postBest("add", local, 1300, 100), Store::Post::Best);
  EXPECT_EQ(store->bestScores("add", 10), (std::vector<Best>{{local, 1300, 100}, {"kim", 20, 80}}));
  EXPECT_EQ(store->bestScores("sub", 10), (std::vector<Best>{{local, 50, 7}}));
}

TEST_F(StoreTest, AStoreFromBeforePlayersReadsWhereItCannotBeWritten) {
  writeStoreFromBeforePlayers(file());
  const std::string result = inReadOnlyFolder([&](Log& childLog) -> std::string {
    auto store = Store::open(file(), childLog);
    if (store->openBox("settings").readNumber("volume") != std::optional<double>(1)) return "boxes not readable";
    const auto best = store->bestScores("add", 10);
    if (best != std::vector<Store::PlayerBest>{{Store::kLocalPlayer, 1101, 10}}) return "not one row for the player";
    if (store->postBest("add", "kim", 5, 1) != Store::Post::Failed) return "a post reported kept";
    return "";
  });
  if (result == "skip") GTEST_SKIP() << "the folder stays writable here";
  EXPECT_EQ(result, "");
}

// ---- JSON ----

TEST(StoreJson, WholeNumbersPrintAsIntegers) {
  // A whole number prints without a point: 1e18 in all its digits, and -0.0 as a plain 0. A number
  // as large as 1e300 keeps its exponent.
  const std::pair<Value, const char*> cases[] = {
      {true, "true"},         {false, "false"},      {0.0, "0"},          {-0.0, "0"},
      {5000.0, "5000"},       {0.37, "0.37"},        {1e-9, "1e-09"},     {-3.0, "-3"},
      {1e18, "1000000000000000000"}, {1e300, "1e+300"}, {2.5, "2.5"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(toJson(value).dump(), text) << show(value);
  const std::map<std::string, Value> box{{"OnOff", true}, {"timer", 5000.0}, {"volume", 0.37}};
  EXPECT_EQ(toJson(box).dump(), R"({"OnOff":true,"timer":5000,"volume":0.37})");
  // An empty box is an empty object and not null.
  EXPECT_EQ(toJson(std::map<std::string, Value>{}).dump(), "{}");
}

}  // namespace
}  // namespace zorbel::engine
