// Writes the store fuzzer's seeds into a folder: saved-data files as the game leaves them,
// one with small pages (quicker to mutate into something interesting) and one holding rows
// the game never writes but a hand-edited file may have.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"

namespace {

namespace fs = std::filesystem;
using zorbel::engine::Box;
using zorbel::engine::Log;
using zorbel::engine::Store;

// Opens its own connection and runs all statements in the string, stopping at the first that
// fails. The message is read before the close because it belongs to the handle, and the close is
// made after a failed open too, since SQLite usually hands back a handle even then.
bool exec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "store_seed: %s: %s\n", file.c_str(), sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok;
}

// A store after a first start and a few games.
void playedStore(const fs::path& file, Log& log, int levels) {
  // The store is local, so it is gone when this function returns and main can open the file with
  // plain SQL.
  auto store = Store::open(file, log);
  zorbel::data::seedSettings(*store);
  zorbel::data::seedScores(*store, levels);
  Box scores = store->openBox(zorbel::data::scoresBox);
  zorbel::data::updateBest(scores, "addLevel1", 12);
  zorbel::data::updateBest(scores, "addition_Best", 12);
  zorbel::data::updateBest(scores, "multLevel2", 7.5);
  Box settings = store->openBox(zorbel::data::settingsBox);
  settings.store(zorbel::data::volumeKey, 0.5);
  settings.store(zorbel::data::onOffKey, false);
  settings.save();
  Box rate = store->openBox(zorbel::data::myRateBox);
  rate.store(zorbel::data::rateTimeKey, 1700000000);
  rate.save();
  store->appendScore("addition", 12, 1700000100);
  store->appendScore("addition", 30, 1700000200);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_seed DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  Log log;
  log.setSink(nullptr);
  // Old databases go first, so a second run does not add scores to the rows of the first. Removing
  // a file that is not there is no error.
  for (const char* name : {"game.db", "small.db", "odd.db"}) fs::remove(dir / name);

  playedStore(dir / "game.db", log, 3);

  if (!exec(dir / "small.db", "PRAGMA page_size=512; VACUUM;")) return 1;
  playedStore(dir / "small.db", log, 2);

  if (!exec(dir / "odd.db", "PRAGMA page_size=512; VACUUM;")) return 1;
  playedStore(dir / "odd.db", log, 1);
  if (!exec(dir / "odd.db",
            "INSERT OR REPLACE INTO box_values VALUES ('settings', 'OnOff', 'boolean', 7);"
            "INSERT OR REPLACE INTO box_values VALUES ('settings', 'timer', 'number', 'soon');"
            "INSERT OR REPLACE INTO box_values VALUES ('scores', 'subLevel1', 'number', x'00ff');"
            "INSERT OR REPLACE INTO box_values VALUES ('scores', 'divLevel1', 'number', NULL);"
            "INSERT OR REPLACE INTO box_values VALUES ('myRate', 'later', 'colour', 3);"
            "INSERT OR REPLACE INTO box_values VALUES ('other', 'k', 'number', 1.5);"
            "INSERT OR REPLACE INTO box_values VALUES ('settings', 'volume', 'number', 1e999);"
            "PRAGMA journal_mode=DELETE;")) {
    return 1;
  }
  for (const char* name : {"game.db", "small.db", "odd.db"}) {
    // A seed must stand as one file, since the store fuzzer writes its input to a single database
    // file. This waits until every connection is closed.
    for (const char* journal : {"-wal", "-shm", "-journal"}) fs::remove(dir / (std::string(name) + journal));
  }
  return 0;
}
