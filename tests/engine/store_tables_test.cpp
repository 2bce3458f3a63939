// Tables of game code's own on the store's file: written with the boxes, kept when they cannot be.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "engine/store/store.hpp"
#include "engine/store/store_reader.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// Checks rows that game code queues for a table of its own in the store's file. A test opens a
// Store, adds the table, queues inserts, and then lets a box save, a flush or the closing of the
// store write them. A second connection holding the write lock makes writes fail, and a
// StoreReader reads the result back, so the checks are on what is really on disk. The table has to
// be added before its rows are written, because a row whose statement can never succeed is
// dropped.
constexpr const char* kTable = "CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)";

// The values are bound to ?1 and ?2 in this order and are not pasted into the SQL, so quotes in
// the text need no escaping.
SqlWrite note(std::int64_t id, std::string text) {
  return SqlWrite{"INSERT INTO notes (id, text) VALUES (?1, ?2)", {id, std::move(text)}};
}

class StoreTablesTest : public ::testing::Test {
 protected:
  StoreTablesTest() : dir("tables") { log.setSink(nullptr); }
  fs::path file() const { return dir.path() / "saved.db"; }
  // Every note on disk, as "id:text" in id order, read as another process would.
  std::string notesOnDisk() const {
    std::string why;
    auto reader = StoreReader::open(file(), why);
    // Put into the result so that a failed open shows up in the comparison and cannot pass for an
    // empty table.
    if (!reader) return "unreadable: " + why;
    std::string out;
    reader->query("SELECT id, text FROM notes ORDER BY id", {}, [&](const StoreReader::Row& r) {
      // Appended piece by piece: GCC 12 at -O3 warns falsely on "x" + to_string() (-Wrestrict).
      if (!out.empty()) out += ' ';
      // A value of the wrong type reads as nothing and shows as -1 or "?", so it cannot be taken
      // for a right one.
      out.append(std::to_string(r.integer(0).value_or(-1))).append(":").append(r.text(1).value_or("?"));
    });
    return out;
  }
  std::size_t linesContaining(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : log.history()) n += l.find(text) != std::string::npos;
    return n;
  }

  zorbel::testing::TempDir dir;
  Log log;
};

// Another writer holding the file, as a second copy of the game in the middle of a save would.
class Blocker {
 public:
  explicit Blocker(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. The result is kept so that a test can make sure it really blocks the others.
    ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Blocker() {
    release();
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }
  void release() {
    // The transaction changed nothing, so its commit just gives the lock back. Clearing ok_ lets a
    // test release early and the destructor call this again without harm.
    if (ok_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    ok_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

TEST_F(StoreTablesTest, QueuedRowsGoInTheNextBoxSaveOrAFlushOnce) {
  auto store = Store::open(file(), log);
  ASSERT_TRUE(store->addTables(kTable));
  store->queueWrite(note(1, "one"));
  store->queueWrite(note(2, "it's \"two\""));
  // Queueing alone leaves the disk as it was.
  EXPECT_EQ(notesOnDisk(), "");
  Box box = store->openBox("settings");
  box.store("volume", 1);
  // Saving a box takes the queued rows along, though they have nothing to do with the box.
  ASSERT_TRUE(box.save());
  EXPECT_EQ(notesOnDisk(), "1:one 2:it's \"two\"");
  EXPECT_EQ(store->queuedWrites(), 0u);
  // Nothing queued: a flush writes nothing and says nothing.
  EXPECT_TRUE(store->flushWrites());
  store->queueWrite(note(3, "three"));
  EXPECT_TRUE(store->flushWrites());
  EXPECT_EQ(notesOnDisk(), "1:one 2:it's \"two\" 3:three");
  EXPECT_TRUE(log.history().empty());
  // The boxes never see the table.
  EXPECT_EQ(store->snapshot().size(), 1u);
}

TEST_F(StoreTablesTest, BlockedWriteIsKeptWithOneLineAndWrittenLaterOnce) {
  auto store = Store::open(file(), log);
  ASSERT_TRUE(store->addTables(kTable));
  Blocker other(file());
  ASSERT_TRUE(other.ok());
  store->queueWrite(note(1, "one"));
  EXPECT_FALSE(store->flushWrites());
  store->queueWrite(note(2, "two"));
  Box box = store->openBox("scores");
  box.store("addLevel1", 7);
  EXPECT_FALSE(box.save());
  // The line counts one row because just the first was queued when the flush failed.
  EXPECT_EQ(linesContaining("1 rows could not be saved"), 1u);
  // A failed write takes nothing out of the queue, and the failed box save has left both rows
  // there too.
  EXPECT_EQ(store->queuedWrites(), 2u);
  other.release();
  // Giving the lock back does not write anything by itself; the next flush does.
  EXPECT_EQ(notesOnDisk(), "");
  store->queueWrite(note(3, "three"));
  EXPECT_TRUE(store->flushWrites());
  EXPECT_EQ(notesOnDisk(), "1:one 2:two 3:three");
  // The box kept in memory went in with them.
  EXPECT_EQ(Store::open(file(), log)->openBox("scores").readNumber("addLevel1"), std::optional<double>(7));
}

TEST_F(StoreTablesTest, RowsStillQueuedAreWrittenWhenTheStoreCloses) {
  {
    auto store = Store::open(file(), log);
    ASSERT_TRUE(store->addTables(kTable));
    // Declared after the store, so it is destroyed first: the lock is free again by the time the
    // store closes and makes its last try. The other way round the row would be lost.
    Blocker other(file());
    ASSERT_TRUE(other.ok());
    store->queueWrite(note(1, "last"));
    EXPECT_FALSE(store->flushWrites());
  }
  EXPECT_EQ(notesOnDisk(), "1:last");
}

TEST_F(StoreTablesTest, RowTheFileCanNeverTakeIsDroppedAndHoldsBackNothing) {
  auto store = Store::open(file(), log);
  ASSERT_TRUE(store->addTables(kTable));
  store->queueWrite(note(1, "one"));
  // Id 1 is taken by the row queued before, and id is the primary key, so this insert cannot
  // succeed however often it is tried.
  store->queueWrite(note(1, "same id"));
  store->queueWrite(SqlWrite{"INSERT INTO no_such_table VALUES (?1)", {std::int64_t{1}}});
  store->queueWrite(note(2, "two"));
  Box box = store->openBox("settings");
  box.store("timer", 5000);
  // The save succeeds in spite of the two bad rows: they are dropped with a line each, while rows
  // 1 and 2 and the box are written.
  EXPECT_TRUE(box.save());
  EXPECT_EQ(notesOnDisk(), "1:one 2:two");
  EXPECT_EQ(linesContaining("dropped a row"), 2u);
  EXPECT_EQ(Store::open(file(), log)->openBox("settings").readNumber("timer"), std::optional<double>(5000));
}

TEST_F(StoreTablesTest, TablesAreMadeAgainWhenTheFileIsReplaced) {
  auto store = Store::open(file(), log);
  ASSERT_TRUE(store->addTables(kTable));
  // A second add of the same tables is a no-op.
  EXPECT_TRUE(store->addTables(kTable));
  // The store must let go of the file before the test overwrites it.
  store.reset();
  {
    std::ofstream junk(file(), std::ios::binary | std::ios::trunc);
    junk << "not a database at all, just some text that fills a page or so.";
  }
  // The write-ahead log belongs to the old database and must not be left beside the new content.
  // The += adds to the file name, where / would make a path below it.
  fs::remove(fs::path(file()) += "-wal");
  store = Store::open(file(), log);  // moved aside, fresh file
  // The fresh file has no notes table, so the table has to be made again before row 5 can go in.
  ASSERT_TRUE(store->addTables(kTable));
  store->queueWrite(note(5, "five"));
  EXPECT_TRUE(store->flushWrites());
  EXPECT_EQ(notesOnDisk(), "5:five");
}

TEST_F(StoreTablesTest, ReaderSeesSavedRowsAndLeavesTheFileAsItWas) {
  {
    auto store = Store::open(file(), log);
    ASSERT_TRUE(store->addTables(kTable));
    store->queueWrite(note(1, "one"));
    ASSERT_TRUE(store->flushWrites());
  }
  const auto bytes = [&] { return testing::fileText(file()); };
  // Taken after the store has closed, so nothing but the reader can change the file between the
  // two comparisons.
  const std::string before = bytes();
  std::string why;
  auto reader = StoreReader::open(file(), why);
  ASSERT_TRUE(reader) << why;
  EXPECT_TRUE(reader->hasTable("notes"));
  EXPECT_FALSE(reader->hasTable("answers"));
  // A statement that would change the file is refused.
  EXPECT_TRUE(reader->query("DELETE FROM notes", {}, [](const StoreReader::Row&) {}).has_value());
  std::vector<std::string> kinds;
  // One column for each kind of value. An accessor gives nothing when the stored type is another,
  // so the text column must fail integer() and the 1.5 must fail both integer() and text().
  reader->query("SELECT id, text, NULL, 1.5 FROM notes WHERE id = ?1", {std::int64_t{1}},
                [&](const StoreReader::Row& r) {
                  kinds.push_back(r.integer(0) ? "integer" : "?");
                  kinds.push_back(r.text(1) && !r.integer(1) ? "text" : "?");
                  kinds.push_back(r.isNull(2) ? "null" : "?");
                  kinds.push_back(!r.integer(3) && !r.text(3) ? "real" : "?");
                });
  EXPECT_EQ(kinds, (std::vector<std::string>{"integer", "text", "null", "real"}));
  // Closed before the comparison, so that changes made on closing would be seen as well.
  reader.reset();
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(notesOnDisk(), "1:one");
}

TEST_F(StoreTablesTest, ReaderRefusesAMissingFileAndOneThatIsNotADatabase) {
  std::string why;
  EXPECT_FALSE(StoreReader::open(file(), why));
  EXPECT_NE(why.find("no saved data"), std::string::npos) << why;
  // Opening for reading must not create the file, which SQLite does by default when it opens a
  // path that does not exist.
  EXPECT_FALSE(fs::exists(file()));
  {
    std::ofstream junk(file(), std::ios::binary);
    // A file of some size but without SQLite's header, so it is refused for its content and not
    // for being missing or empty.
    junk << std::string(4096, 'x');
  }
  EXPECT_FALSE(StoreReader::open(file(), why));
  EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
}

}  // namespace
}  // namespace zorbel::engine
