// The saved-data store on SQLite: opening and checking the file, transactions, kept writes and their retries.
#include "engine/store/store.hpp"

#include <sqlite3.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>

#include "engine/store/sqlite_util.hpp"

namespace zorbel::engine {

namespace {

// Keeps boxes of saved values, posted scores and queued rows in one SQLite file, and holds box
// changes and queued rows in memory while that file cannot be written. Store::open() calls
// connect(), which tries the file in falling order of access; tryConnect() sets db_ only once its
// statements are prepared. Box saves, flushed rows and retries meet in writePending(), which
// writes pending_ and queued_ in one transaction and empties them only after the commit. Until
// then openBox() and held() lay pending_ over what the file says. Scores take their own path and
// are not kept after a failure.
constexpr int busyTimeoutMs = 250;
// Both words are stored in the kind column of each row and compared again by decode(). Changing
// either would make the values already saved under it unreadable, as being of an unknown kind.
constexpr const char* kindBoolean = "boolean";
constexpr const char* kindNumber = "number";

// ---- SQLite helpers ----

// Whole numbers that fit an SQLite integer are kept as integers, so the file reads naturally;
// everything else is an 8-byte real, which holds a double exactly.
bool storedAsInteger(double x) {
  // The upper bound is exclusive because 2^63 itself does not fit in 64 bits, while -2^63 does.
  // Negative zero is kept as a real, since an integer 0 would lose its sign. So 5000.0 is an
  // integer, 0.5 and 1e300 are reals, and an infinity fails the range test.
  return std::trunc(x) == x && x >= -9223372036854775808.0 && x < 9223372036854775808.0 &&
         !(x == 0.0 && std::signbit(x));
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// sqlite3_close refuses to close a connection that still has unfinalized statements, so every Stmt
// prepared on it has to be destroyed before this runs.
struct DbDeleter {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbDeleter>;

// Resets a cached statement when a use of it ends, however it ends.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  // A select left unreset would keep its read transaction open and could hold back later work on
  // the connection. Any error text must be fetched with describe() before this runs, because the
  // reset may change what the connection reports. Clearing the bindings keeps one call's
  // parameters out of the next.
  ~StmtUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

using sqlite::bindText;
using sqlite::describe;

// The text is fetched before its length because the fetch may convert the column, and the byte
// count must be that of the converted text. The length also preserves a text with zero bytes
// inside. A NULL column gives an empty string.
std::string columnText(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  const int n = sqlite3_column_bytes(s, col);
  return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(n));
}

// A row's value, or what it holds instead when it is not one the game can have.
struct Decoded {
  std::optional<Value> value;
  std::string holds;
};

std::string typeName(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real";
    case SQLITE_TEXT: return "a text";
    case SQLITE_BLOB: return "a blob";
    default: return "a null";
  }
}

// Turns a row into a Value only when its kind and its SQLite type agree; otherwise `holds` says
// what was found. An integer 1 of kind boolean is true, while a 2 gives "the integer 2 as a
// boolean". Numbers may be integers or reals, as storedAsInteger() chose when writing. The type is
// read before the value, since reading a value may convert it.
Decoded decode(sqlite3_stmt* s, int kindCol, int valueCol) {
  const std::string kind = columnText(s, kindCol);
  const int type = sqlite3_column_type(s, valueCol);
  if (kind == kindBoolean) {
    if (type == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(s, valueCol);
      if (v == 0 || v == 1) return {Value(v == 1), {}};
      return {std::nullopt, "the integer " + std::to_string(v) + " as a boolean"};
    }
    return {std::nullopt, typeName(type) + " as a boolean"};
  }
  if (kind == kindNumber) {
    if (type == SQLITE_INTEGER) return {Value(static_cast<double>(sqlite3_column_int64(s, valueCol))), {}};
    if (type == SQLITE_FLOAT) {
      const double v = sqlite3_column_double(s, valueCol);
      if (std::isfinite(v)) return {Value(v), {}};
      return {std::nullopt, "a number that is not finite"};
    }
    return {std::nullopt, typeName(type) + " as a number"};
  }
  return {std::nullopt, typeName(type) + " of an unknown kind"};
}

// Local time to the second, so two files moved aside within one second get the same suffix. The
// callers therefore add a counter when the name is taken.
std::string timeSuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return std::string(buf, n);
}

// Appends to the whole file name rather than replacing its extension, as SQLite names its side
// files: "save.db" with "-wal" is "save.db-wal".
std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
  std::filesystem::path out = p;
  out += std::string(suffix);
  return out;
}

}  // namespace

// One open connection with its prepared statements. `handle` must stay the first member: members
// are destroyed in reverse order, so the statements are finalized before the connection closes.
// Resetting db_ thereby drops the statements cached in `own` too, and writeQueued() prepares them
// again on the next connection.
struct Store::Db {
  DbHandle handle;
  bool readOnly = false;
  Stmt begin, commit, rollback, upsert, selectBox, selectKey, selectAll, insertScore, selectScores;
  // Per player: the reads always, the writes only on a file whose rows name their player.
  Stmt selectPlayerBest, selectBests, deletePlayerScores, insertPlayerScore;
  // Game code's own statements, prepared once each.
  std::map<std::string, Stmt, std::less<>> own;

  sqlite3* get() const { return handle.get(); }

  // Runs a statement that returns no rows we need.
  std::optional<std::string> exec(const char* sql) const {
    // SQLite allocates this message and leaves it to the caller to free, so it is copied into the
    // result first.
    char* err = nullptr;
    const int rc = sqlite3_exec(handle.get(), sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return std::nullopt;
    std::string out = sqlite3_errstr(rc);
    if (err != nullptr) {
      out += std::string(" (") + err + ")";
      sqlite3_free(err);
    }
    return out;
  }

  // Runs one step of a cached statement that returns no rows.
  std::optional<std::string> step(sqlite3_stmt* s) const {
    // A row counts as success too, for statements that happen to return one. The error text is
    // built here, before the caller's StmtUse resets the statement.
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return std::nullopt;
    return describe(handle.get(), rc);
  }

  // The persistent flag tells SQLite that the statement will be kept for long. On failure `raw`
  // stays null and `out` ends up empty, so nothing is left to finalize.
  int prepare(const char* sql, Stmt& out) const {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(handle.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
  }

  // Whether the posted scores name their player (files from before players do not).
  bool hasPlayerColumn() const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle.get(), "SELECT 1 FROM pragma_table_info('posted_scores') WHERE name = 'player'", -1,
                           &raw, nullptr) != SQLITE_OK)
      return false;
    const Stmt check(raw);
    return sqlite3_step(check.get()) == SQLITE_ROW;
  }
};

// ---- Store ----

Store::Store(Key, std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) {}

Store::~Store() { finish(); }

// Hands back a store even when the file cannot be opened or written. Box changes then gather in
// pending_, and writePending() connects again at each attempt to save.
std::unique_ptr<Store> Store::open(const std::filesystem::path& file, Log& log) {
  auto store = std::make_unique<Store>(Key{}, file, log);
  if (auto err = store->connect()) {
    log.line("saved data: cannot write to " + file.string() + ": " + *err +
             "; changes are kept in memory until they can be written");
  }
  return store;
}

// Tries read-write first. A broken file is moved aside and the attempt repeated once on a fresh
// one; one that merely cannot be written is opened read-only, then immutable. In that last case
// the error is still returned although db_ may now serve reads, so callers must take an error as
// "cannot write", not as "nothing open".
std::optional<std::string> Store::connect() {
  if (auto err = moveLinksAside()) return err;
  bool broken = false;
  auto err = tryConnect(OpenMode::readWrite, broken);
  if (broken) {
    const std::string reason = err.value_or("not a usable database");
    if (auto moveErr = moveAside()) {
      return "it is not a usable database (" + reason + ") and could not be moved aside: " + *moveErr;
    }
    err = tryConnect(OpenMode::readWrite, broken);
  }
  if (err && !broken) {
    // A folder we may not write to may still let us read what was saved there.
    bool ignored = false;
    if (tryConnect(OpenMode::readOnly, ignored)) tryConnect(OpenMode::immutable, ignored);
  }
  // SQLite may grant a read-write open of a write-protected file as read-only, so success alone
  // does not show that the file can be written.
  if (!err && db_->readOnly) err = "the file can only be read";
  if (!err) createTables();
  return err;
}

// Runs after each connect() that can write, since the file may be a fresh one. The schemas should
// therefore tolerate running again, as CREATE TABLE IF NOT EXISTS does. A failing schema gives one
// line and does not stop the others.
void Store::createTables() {
  for (const std::string& schema : schemas_) {
    if (auto err = db_->exec(schema.c_str())) log_.line("saved data: tables could not be made: " + *err);
  }
}

// The schema is remembered before it is run, so one that cannot be applied now is tried again by
// the next connect() that can write. A schema counts as known only when its text is identical; it
// is then not run again, and the result just says whether the file can be written.
bool Store::addTables(std::string schema) {
  for (const std::string& known : schemas_)
    if (known == schema) return db_ && !db_->readOnly;
  schemas_.push_back(std::move(schema));
  if (!db_ || db_->readOnly) {
    log_.line("saved data: tables could not be made: " + file_.string() + " cannot be written now");
    return false;
  }
  if (auto err = db_->exec(schemas_.back().c_str())) {
    log_.line("saved data: tables could not be made: " + *err);
    return false;
  }
  return true;
}

// Only queues the row. It reaches the file with flushWrites(), or earlier with a box save or a
// retry, since writePending() carries both.
void Store::queueWrite(SqlWrite write) { queued_.push_back(std::move(write)); }

bool Store::flushWrites() {
  if (queued_.empty()) return true;
  if (auto err = writePending()) {
    log_.line("saved data: " + std::to_string(queued_.size()) + " rows could not be saved: " + *err +
              "; they are kept in memory and written by the next successful save");
    armRetry();
    return false;
  }
  return true;
}

// Runs inside the transaction of writePending(). A returned error makes the caller roll back, and
// the rows still queued stay for the next attempt; a dropped row is gone even then.
std::optional<std::string> Store::writeQueued() {
  // A write the file can never take (a broken constraint, a table of another shape) is dropped with
  // one line, so that it cannot hold back every later save; anything else aborts the transaction.
  const auto permanent = [](int rc) {
    // Extended result codes carry the primary code in their low byte: a unique constraint reports
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. A busy file or a full disk is not in this
    // list, so it aborts the transaction and keeps the rows.
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_RANGE ||
           primary == SQLITE_TOOBIG || primary == SQLITE_ERROR;
  };
  std::vector<std::size_t> dropped;
  std::optional<std::string> err;
  for (std::size_t i = 0; i < queued_.size() && !err; ++i) {
    const SqlWrite& w = queued_[i];
    // Statements are cached by their SQL text for as long as the connection lives, so rows sharing
    // one text are prepared once. Values belong in the parameters: putting them in the text would
    // add a cache entry per row.
    auto it = db_->own.find(w.sql);
    if (it == db_->own.end()) {
      Stmt stmt;
      const int rc = db_->prepare(w.sql.c_str(), stmt);
      if (rc != SQLITE_OK) {
        if (!permanent(rc)) {
          err = describe(db_->get(), rc);
          break;
        }
        log_.line("saved data: dropped a row that cannot be written: " + describe(db_->get(), rc));
        dropped.push_back(i);
        continue;
      }
      it = db_->own.emplace(w.sql, std::move(stmt)).first;
    }
    StmtUse use(it->second.get());
    sqlite3_stmt* st = use.get();
    int rc = sqlite::bindAll(st, w.params);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) continue;
    }
    if (!permanent(rc)) {
      err = describe(db_->get(), rc);
      break;
    }
    log_.line("saved data: dropped a row that cannot be written: " + describe(db_->get(), rc));
    dropped.push_back(i);
  }
  // Erased from the back so that the remaining indexes stay right: with 1 and 4 dropped, erasing 1
  // first would shift row 4 to place 3.
  for (auto i = dropped.rbegin(); i != dropped.rend(); ++i)
    queued_.erase(queued_.begin() + static_cast<std::ptrdiff_t>(*i));
  return err;
}

// Opens, checks and prepares everything on a local Db and hands it to db_ as the last step, so db_
// is either null or ready for use. The old connection is closed first, and a failed attempt leaves
// none. `broken` is set only when the content is at fault, which lets connect() move the file
// aside; a lock or a missing permission must not set it.
std::optional<std::string> Store::tryConnect(OpenMode mode, bool& broken) {
  const bool readOnly = mode != OpenMode::readWrite;
  broken = false;
  db_.reset();
  std::error_code ec;
  if (!readOnly && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) return "cannot create the folder " + file_.parent_path().string() + ": " + ec.message();

  auto db = std::make_unique<Db>();
  sqlite3* raw = nullptr;
  // Immutable: a WAL file in a folder we cannot write, without its journals, is readable no other way.
  // Never through a link, even one planted after the look for links.
  const int flags = SQLITE_OPEN_NOFOLLOW | (mode == OpenMode::readWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                            : mode == OpenMode::readOnly ? SQLITE_OPEN_READONLY
                                                                         : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  const std::string name = mode == OpenMode::immutable ? sqlite::immutableUri(file_) : file_.string();
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  // SQLite usually gives a handle even when opening fails. It is taken over before the result is
  // checked, so that the error can be read from it and it is closed on return.
  db->handle.reset(raw);
  if (rc != SQLITE_OK) return describe(raw, rc);
  // Turns on the detailed result codes, which is why comparisons with primary codes in this
  // function mask with 0xff first.
  if ((rc = sqlite3_extended_result_codes(raw, 1)) != SQLITE_OK) return describe(raw, rc);
  // While another connection holds a lock, a call here can wait up to 250 ms before it reports the
  // file busy. That wait blocks the calling thread.
  if ((rc = sqlite3_busy_timeout(raw, busyTimeoutMs)) != SQLITE_OK) return describe(raw, rc);
  const auto isBroken = [](int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
  };

  // A full check, so a broken file shows itself here rather than in a later save. A quick check
  // misses keys out of order on a page, and with those saves reported as written are lost.
  const auto checkWhole = [&]() -> std::optional<std::string> {
    Stmt check;
    if ((rc = db->prepare("PRAGMA integrity_check", check)) != SQLITE_OK) {
      broken = isBroken(rc);
      return describe(raw, rc);
    }
    // SQLite reads little of a file on opening, so a file that is no database at all usually shows
    // itself only here. A sound file gives the single row "ok"; otherwise the first row names a
    // problem, which is enough to call the file damaged.
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
      broken = isBroken(rc);
      return describe(raw, rc);
    }
    const std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") {
      broken = true;
      return "damaged: " + verdict;
    }
    return std::nullopt;
  };
  if (auto err = checkWhole()) return err;

  // A failure to make the tables is held back rather than returned at once, because a file that
  // can only be read may already have them. It is returned if a statement below cannot be
  // prepared, or if a writable file still lacks the player column.
  std::optional<std::string> createErr;
  const std::string localPlayer = std::string("'") + kLocalPlayer + "'";
  if (!readOnly) {
    // WAL with full sync: one fsync per save, and a save cut short by a kill is simply not there.
    Stmt mode;
    if ((rc = db->prepare("PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return describe(raw, rc);
    if ((rc = sqlite3_step(mode.get())) != SQLITE_ROW) return describe(raw, rc);
    if (auto err = db->exec("PRAGMA synchronous=FULL")) return err;
    // On a file we may only read this fails; what is there can still be read.
    createErr = db->exec(
        "CREATE TABLE IF NOT EXISTS box_values ("
        " box TEXT NOT NULL, key TEXT NOT NULL, kind TEXT NOT NULL, value,"
        " PRIMARY KEY (box, key)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS posted_scores ("
        " board TEXT NOT NULL, score REAL NOT NULL, posted INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS posted_scores_by_board ON posted_scores (board, score DESC, posted);");
    // Rows kept before players were named stay, as the local player's; an older program's posts too.
    if (!createErr && !db->hasPlayerColumn()) {
      createErr =
          db->exec(("ALTER TABLE posted_scores ADD COLUMN player TEXT NOT NULL DEFAULT " + localPlayer).c_str());
      // A damage the first check passed over may show once the table has changed: then, and
      // not at the next opening, the file is taken for broken.
      if (!createErr)
        if (auto err = checkWhole()) return err;
    }
    if (!createErr)
      createErr = db->exec(
          "CREATE INDEX IF NOT EXISTS posted_scores_by_player ON posted_scores (board, player, score DESC);");
  }
  // A file from before players, only read here: all its rows are the local player's.
  const bool players = db->hasPlayerColumn();
  // Without a player column the local player's name stands in as a constant. In the first query a
  // request for that name then matches all the board's rows, and one for another name matches
  // none; in the second, "1" makes the subquery take the best of the whole board.
  const std::string who = players ? "player" : localPlayer;
  const std::string theirs = players ? "t.player = s.player" : "1";
  const std::string selectPlayerBest =
      "SELECT MAX(score) FROM posted_scores WHERE board = ?1 AND " + who + " = ?2";
  // Gives one row per player: their best score and the earliest time they reached it. If A has 50
  // at times 3 and 1 and B has 50 at time 2, the result is A (50, 1) then B (50, 2): higher scores
  // first, then the earlier time, then the name.
  const std::string selectBests = "SELECT " + who +
                                  ", score, MIN(posted) FROM posted_scores AS s WHERE board = ?1 AND score ="
                                  " (SELECT MAX(score) FROM posted_scores AS t WHERE t.board = ?1 AND " + theirs +
                                  ") GROUP BY 1 ORDER BY 2 DESC, 3 ASC, 1 ASC LIMIT ?2";

  const std::pair<const char*, Stmt*> statements[] = {
      {"BEGIN IMMEDIATE", &db->begin},
      {"COMMIT", &db->commit},
      {"ROLLBACK", &db->rollback},
      {"INSERT INTO box_values (box, key, kind, value) VALUES (?1, ?2, ?3, ?4)"
       " ON CONFLICT (box, key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
       &db->upsert},
      {"SELECT key, kind, value FROM box_values WHERE box = ?1", &db->selectBox},
      {"SELECT kind, value FROM box_values WHERE box = ?1 AND key = ?2", &db->selectKey},
      {"SELECT box, key, kind, value FROM box_values ORDER BY box, key", &db->selectAll},
      {"INSERT INTO posted_scores (board, score, posted) VALUES (?1, ?2, ?3)", &db->insertScore},
      {"SELECT score, posted FROM posted_scores WHERE board = ?1 ORDER BY score DESC, posted ASC, rowid ASC"
       " LIMIT ?2",
       &db->selectScores},
      {selectPlayerBest.c_str(), &db->selectPlayerBest},
      {selectBests.c_str(), &db->selectBests},
  };
  // Preparing also tests the tables' shape, since a missing table or column fails here with
  // SQLITE_ERROR. Only a read-write attempt may call the file broken for that.
  for (const auto& [sql, stmt] : statements) {
    if ((rc = db->prepare(sql, *stmt)) != SQLITE_OK) {
      if (createErr) return createErr;
      // Tables of another shape (or none, when only reading): not a file of ours.
      broken = !readOnly && ((rc & 0xff) == SQLITE_ERROR || isBroken(rc));
      return describe(raw, rc);
    }
  }
  db->readOnly = readOnly || sqlite3_db_readonly(raw, "main") == 1;
  if (!players && !db->readOnly) return createErr.value_or("the posted scores name no player");
  if (players) {
    const std::pair<const char*, Stmt*> writes[] = {
        {"DELETE FROM posted_scores WHERE board = ?1 AND player = ?2", &db->deletePlayerScores},
        {"INSERT INTO posted_scores (board, score, posted, player) VALUES (?1, ?2, ?3, ?4)", &db->insertPlayerScore},
    };
    for (const auto& [sql, stmt] : writes)
      if ((rc = db->prepare(sql, *stmt)) != SQLITE_OK) return describe(raw, rc);
  }
  db_ = std::move(db);
  return std::nullopt;
}

// Has to run before the file is opened, because opening refuses links and the side files would be
// opened along with it. Renaming a link moves the link itself and leaves its target alone. Any
// link that cannot be moved ends the connect() with an error.
std::optional<std::string> Store::moveLinksAside() {
  // A link would carry every save to the file it names, outside the data folder: the link is
  // moved aside as a broken file is, and what it names is never opened.
  constexpr std::string_view kLink = "is a symbolic link, which is never written through";
  std::error_code ec;
  if (std::filesystem::is_symlink(file_, ec)) {
    if (auto err = moveAside(kLink, "link")) return "it is a symbolic link and could not be moved aside: " + *err;
  }
  for (const char* journal : {"-wal", "-shm", "-journal"}) {
    const auto link = withSuffix(file_, journal);
    if (!std::filesystem::is_symlink(link, ec)) continue;
    std::filesystem::path target = withSuffix(link, ".link-" + timeSuffix());
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n)
      target = withSuffix(link, ".link-" + timeSuffix() + "-" + std::to_string(n));
    std::filesystem::rename(link, target, ec);
    if (ec) return link.string() + " is a symbolic link and could not be moved aside: " + ec.message();
    log_.line("saved data: " + link.string() + " " + std::string(kLink) + "; moved aside to " + target.string());
  }
  return std::nullopt;
}

// Closes the connection before renaming, then picks a name free both for the file and for its
// "-wal" companion, adding -1, -2 and so on when the second is already taken. The "-shm" file is
// deleted rather than moved, as SQLite rebuilds it from the WAL. Returns the reason only when the
// main file could not be renamed.
std::optional<std::string> Store::moveAside(std::string_view what, std::string_view tag) {
  db_.reset();
  const std::string suffix = "." + std::string(tag) + "-" + timeSuffix();
  std::filesystem::path target = withSuffix(file_, suffix);
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(target, ec) || std::filesystem::exists(withSuffix(target, "-wal"), ec);
       ++n) {
    target = withSuffix(file_, suffix + "-" + std::to_string(n));
  }
  std::filesystem::rename(file_, target, ec);
  if (ec) return ec.message();
  // Journals belong to the broken file; left here they could be replayed into the fresh one.
  for (const char* journal : {"-wal", "-journal"}) {
    const auto from = withSuffix(file_, journal);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, withSuffix(target, journal), ec);
  }
  std::filesystem::remove(withSuffix(file_, "-shm"), ec);
  log_.line("saved data: " + file_.string() + " " + std::string(what) + "; moved aside to " + target.string() +
            " and a fresh store created");
  return std::nullopt;
}

// Reads the file's rows, then lays over them what this run has not yet managed to write, so a box
// reopened after a failed save still shows its values. Rows that do not decode go to unreadable_,
// which lets a later read say what the key holds. Without a connection the box has only the kept
// changes.
Box Store::openBox(std::string_view name) {
  Box box(*this, std::string(name));
  if (db_) {
    StmtUse use(db_->selectBox.get());
    int rc = bindText(use.get(), 1, name);
    while (rc == SQLITE_OK && (rc = sqlite3_step(use.get())) == SQLITE_ROW) {
      // The loop goes on only while rc is SQLITE_OK, so a row resets it. After the loop rc is
      // SQLITE_DONE at a normal end, or else the code of a failed bind or step.
      rc = SQLITE_OK;
      std::string key = columnText(use.get(), 0);
      Decoded d = decode(use.get(), 1, 2);
      if (d.value) {
        box.values_.insert_or_assign(std::move(key), *d.value);
      } else {
        box.unreadable_.insert_or_assign(std::move(key), std::move(d.holds));
      }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
      log_.line("saved data: box " + box.name_ + " could not be read: " + describe(db_->get(), rc) +
                "; it opens with what this run kept of it");
    }
  }
  if (const auto it = pending_.find(name); it != pending_.end()) overlay(it->second, box.values_, &box.unreadable_);
  return box;
}

// The changes join pending_ before the write is tried, so a failed save leaves them kept with
// nothing more to do. A successful one also carries whatever other boxes and queued rows were
// still waiting.
bool Store::saveBox(const std::string& name, Changes changes) {
  auto& pending = pending_[name];
  for (auto& [key, change] : changes) pending.insert_or_assign(key, std::move(change));
  if (auto err = writePending()) {
    log_.line("saved data: box " + name + " could not be saved: " + *err +
              "; its values are kept in memory and written by the next successful save");
    armRetry();
    return false;
  }
  return true;
}

// The one place where kept values and queued rows reach the file, all or nothing. A missing or
// read-only connection is opened anew first, which is how a store recovers once its folder becomes
// writable. On an error pending_ stays as it was.
std::optional<std::string> Store::writePending() {
  if (!db_ || db_->readOnly) {
    if (auto err = connect()) return err;
  }
  // BEGIN IMMEDIATE takes the write lock at once, so a busy file fails here before anything is
  // written. The temporary StmtUse lives to the end of the full expression: the statement is reset
  // only after step() has run and built its error text.
  if (auto err = db_->step(StmtUse(db_->begin.get()).get())) return err;
  std::optional<std::string> err;
  for (const auto& [box, changes] : pending_) {
    for (const auto& [key, change] : changes) {
      if ((err = writeChange(box, key, change))) break;
    }
    if (err) break;
  }
  if (!err) err = writeQueued();
  if (!err) err = db_->step(StmtUse(db_->commit.get()).get());
  // Some failures, such as a full disk, can make SQLite roll back by itself; autocommit is then on
  // again and a ROLLBACK would only add an error of its own. An open transaction must be ended, or
  // the next BEGIN would fail.
  if (err && sqlite3_get_autocommit(db_->get()) == 0) {
    if (auto rollbackErr = db_->step(StmtUse(db_->rollback.get()).get())) {
      *err += "; rolling back failed too: " + *rollbackErr;
    }
  }
  if (!err) {
    // Notes under which write number each key was saved, until mirrored() confirms that number.
    // This has to happen before pending_ is cleared, since pending_ lists the keys.
    if (mirror_) {
      ++writes_;
      for (const auto& [box, changes] : pending_)
        for (const auto& change : changes) unmirrored_[box].insert_or_assign(change.first, writes_);
    }
    pending_.clear();
    queued_.clear();
    retryScope_.cancelAll();
    retryTimer_ = {};
    retryMs_ = kFirstRetryMs;
    // Called last, when the kept values are cleared and the retry is reset, so a callback that
    // looks at the store finds the finished state.
    if (mirror_) mirror_(writes_);
  }
  return err;
}

// Confirms all writes up to the given number. A key saved in write 3 and again in write 5 carries
// 5, so a confirmation of 4 leaves it listed. A failed mirroring changes nothing, and a later
// success covers it as well.
void Store::mirrored(std::uint64_t write, bool ok) {
  if (!ok) return;
  for (auto box = unmirrored_.begin(); box != unmirrored_.end();) {
    std::erase_if(box->second, [write](const auto& key) { return key.second <= write; });
    box = box->second.empty() ? unmirrored_.erase(box) : std::next(box);
  }
}

// Inserts or replaces one value within the caller's transaction. For a `max` change the file's
// value is looked up first, and when fileKeeps() prefers it, nothing is written and that counts as
// success.
std::optional<std::string> Store::writeChange(const std::string& box, const std::string& key,
                                              const Box::Change& change) {
  if (change.max) {
    // Read inside the write transaction, so no other process can save between the look and the write.
    StmtUse use(db_->selectKey.get());
    int rc = bindText(use.get(), 1, box);
    if (rc == SQLITE_OK) rc = bindText(use.get(), 2, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
    if (rc == SQLITE_ROW) {
      if (fileKeeps(decode(use.get(), 0, 1).value, change)) return std::nullopt;
    } else if (rc != SQLITE_DONE) {
      return describe(db_->get(), rc);
    }
  }
  StmtUse use(db_->upsert.get());
  sqlite3_stmt* s = use.get();
  int rc = bindText(s, 1, box);
  if (rc == SQLITE_OK) rc = bindText(s, 2, key);
  if (const bool* b = std::get_if<bool>(&change.value)) {
    if (rc == SQLITE_OK) rc = bindText(s, 3, kindBoolean);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 4, *b ? 1 : 0);
  } else {
    const double d = std::get<double>(change.value);
    if (rc == SQLITE_OK) rc = bindText(s, 3, kindNumber);
    if (rc == SQLITE_OK) {
      rc = storedAsInteger(d) ? sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(d)) : sqlite3_bind_double(s, 4, d);
    }
  }
  if (rc != SQLITE_OK) return describe(db_->get(), rc);
  return db_->step(s);
}

// ---- kept writes ----

void Store::overlay(const Changes& changes, std::map<std::string, Value>& values,
                    std::map<std::string, std::string, std::less<>>* unreadable) {
  for (const auto& [key, change] : changes) {
    const auto it = values.find(key);
    if (fileKeeps(it == values.end() ? std::nullopt : std::optional<Value>(it->second), change)) continue;
    if (unreadable != nullptr) unreadable->erase(key);
    values.insert_or_assign(key, change.value);
  }
}

// Decides whether the file's value wins over a `max` change. With a range of 0 to 100 and a change
// of 50, a file value of 80 stays, 50 stays too, but 500 is out of range and is replaced by 50. A
// `max` change must hold a number, or std::get would throw.
bool Store::fileKeeps(const std::optional<Value>& file, const Box::Change& change) {
  if (!change.max || !file || unusable(*file, change.range)) return false;
  return std::get<double>(*file) >= std::get<double>(change.value);
}

std::map<std::string, std::map<std::string, Value>> Store::held() const {
  auto out = snapshot();
  for (const auto& [box, changes] : pending_) {
    if (!changes.empty()) overlay(changes, out[box], nullptr);
  }
  return out;
}

// Lists, by box, the keys not yet in the file together with those written but not yet confirmed by
// mirrored(). A key found in both is listed once.
std::map<std::string, std::vector<std::string>> Store::unwritten() const {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [box, changes] : pending_) {
    for (const auto& change : changes) out[box].push_back(change.first);
  }
  for (const auto& [box, keys] : unmirrored_) {
    auto& list = out[box];
    for (const auto& key : keys)
      if (std::find(list.begin(), list.end(), key.first) == list.end()) list.push_back(key.first);
  }
  return out;
}

// The inner check matters because saving a box with no changes leaves an empty entry in pending_,
// which must not start a retry.
bool Store::hasKept() const {
  if (!queued_.empty()) return true;
  for (const auto& entry : pending_)
    if (!entry.second.empty()) return true;
  return false;
}

// The timers are borrowed and must stay valid while the store may arm or cancel a retry. Arming at
// once covers values kept before the timers were known.
void Store::retryOn(Timers& timers) {
  timers_ = &timers;
  armRetry();
}

// At most one retry waits at a time, and none is armed after finish(). The callback holds a bare
// `this`, so it belongs to retryScope_, which finish() cancels before the store goes away.
void Store::armRetry() {
  if (timers_ == nullptr || finished_ || !hasKept() || timers_->alive(retryTimer_)) return;
  retryScope_.cancelAll();
  retryTimer_ = timers_->after(retryMs_, [this] { retry(); }, &retryScope_);
}

// Each failure doubles the wait up to kLongestRetryMs: 1000 ms would become 2000, then 4000. A
// successful writePending() sets it back to kFirstRetryMs. The handle is cleared first because its
// timer has just fired.
void Store::retry() {
  retryTimer_ = {};
  if (writeKept()) return;
  retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
  armRetry();
}

// True when nothing is left to write, whether or not there was anything. A failure is only
// returned, so repeated retries do not each add a line here.
bool Store::writeKept() {
  if (!hasKept()) return true;
  if (writePending()) return false;
  log_.line("saved data: the values kept in memory are written now");
  return true;
}

// Makes one last attempt to write; the destructor calls it, and a second call does nothing.
// Setting finished_ first keeps a late failure from arming a timer that would outlive the store.
// Values that still cannot be written are named in the log, as nothing else will hold them.
void Store::finish() {
  if (finished_) return;
  finished_ = true;
  retryScope_.cancelAll();
  if (!hasKept()) return;
  const std::optional<std::string> err = writePending();
  if (!err) {
    log_.line("saved data: the values kept in memory are written now");
    return;
  }
  std::string keys;
  for (const auto& [box, list] : unwritten()) {
    for (const auto& key : list) keys += (keys.empty() ? "" : ", ") + box + "." + key;
  }
  if (!queued_.empty()) keys += (keys.empty() ? "" : ", ") + std::to_string(queued_.size()) + " rows of game tables";
  log_.line("saved data: could not write before exit (" + *err + "); not saved: " + keys);
}

// Reads the boxes from the file alone; held() adds the kept changes. Rows that do not decode are
// left out, and an error midway gives a line and the rows read so far.
std::map<std::string, std::map<std::string, Value>> Store::snapshot() const {
  std::map<std::string, std::map<std::string, Value>> out;
  if (!db_) return out;
  StmtUse use(db_->selectAll.get());
  int rc;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    Decoded d = decode(use.get(), 2, 3);
    if (d.value) out[columnText(use.get(), 0)].insert_or_assign(columnText(use.get(), 1), *d.value);
  }
  if (rc != SQLITE_DONE) log_.line("saved data: the boxes could not be read: " + describe(db_->get(), rc));
  return out;
}

// Adds a row without touching earlier ones, unlike postBest(). A score that cannot be written is
// not queued or retried: the false tells the caller that it is lost unless posted again. The row
// names no player, so it falls to the column's default, the local player.
bool Store::appendScore(std::string_view board, double score, std::int64_t whenSeconds) {
  if (!std::isfinite(score)) {
    log_.line("saved data: refused a posted score that is not finite for board " + std::string(board));
    return false;
  }
  std::optional<std::string> err;
  if (!db_ || db_->readOnly) err = connect();
  if (!err) {
    StmtUse use(db_->insertScore.get());
    int rc = bindText(use.get(), 1, board);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(use.get(), 2, score);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(use.get(), 3, whenSeconds);
    err = rc == SQLITE_OK ? db_->step(use.get()) : describe(db_->get(), rc);
  }
  if (err) {
    log_.line("saved data: a score for board " + std::string(board) + " could not be saved: " + *err);
    return false;
  }
  if (mirror_) mirror_(++writes_);
  return true;
}

std::vector<std::pair<double, std::int64_t>> Store::topScores(std::string_view board, int limit) const {
  std::vector<std::pair<double, std::int64_t>> out;
  // SQLite takes a negative LIMIT as no limit at all, so such a limit is answered here with an
  // empty list.
  if (!db_ || limit <= 0) return out;
  StmtUse use(db_->selectScores.get());
  int rc = bindText(use.get(), 1, board);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(use.get(), 2, limit);
  while (rc == SQLITE_OK && (rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    rc = SQLITE_OK;
    out.emplace_back(sqlite3_column_double(use.get(), 0), sqlite3_column_int64(use.get(), 1));
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    log_.line("saved data: the scores of board " + std::string(board) + " could not be read: " +
              describe(db_->get(), rc));
  }
  return out;
}

std::optional<double> Store::playerBest(std::string_view board, std::string_view player) const {
  if (!db_) return std::nullopt;
  StmtUse use(db_->selectPlayerBest.get());
  int rc = bindText(use.get(), 1, board);
  if (rc == SQLITE_OK) rc = bindText(use.get(), 2, player);
  if (rc == SQLITE_OK && (rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    // MAX over no rows still gives one row, holding NULL. That means the player has no score,
    // whereas getting no row at all is a failure and is logged below.
    if (sqlite3_column_type(use.get(), 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(use.get(), 0);
  }
  log_.line("saved data: the best of board " + std::string(board) + " could not be read: " + describe(db_->get(), rc));
  return std::nullopt;
}

// Replaces a player's rows on a board by one row when the score is strictly higher: against a best
// of 120, a post of 120 is NotBetter and 130 is Best. NotBetter still commits, to end the
// transaction. The delete and the insert stand or fall together, so a failure leaves the old best
// in place; the new score is then not kept for a retry.
Store::Post Store::postBest(std::string_view board, std::string_view player, double score, std::int64_t whenSeconds) {
  if (!std::isfinite(score)) {
    log_.line("saved data: refused a posted score that is not finite for board " + std::string(board));
    return Post::Failed;
  }
  std::optional<std::string> err;
  if (!db_ || db_->readOnly) err = connect();
  bool better = false;
  // The best read and replaced in one transaction: another writer cannot slip a row in between.
  if (!err) err = db_->step(StmtUse(db_->begin.get()).get());
  if (!err) {
    // Each statement has its own block so that it is reset before the next step, leaving no read
    // open when the transaction commits.
    StmtUse use(db_->selectPlayerBest.get());
    int rc = bindText(use.get(), 1, board);
    if (rc == SQLITE_OK) rc = bindText(use.get(), 2, player);
    if (rc == SQLITE_OK && (rc = sqlite3_step(use.get())) == SQLITE_ROW) {
      better = sqlite3_column_type(use.get(), 0) == SQLITE_NULL || score > sqlite3_column_double(use.get(), 0);
    } else {
      err = describe(db_->get(), rc);
    }
  }
  if (!err && better) {
    StmtUse del(db_->deletePlayerScores.get());
    int rc = bindText(del.get(), 1, board);
    if (rc == SQLITE_OK) rc = bindText(del.get(), 2, player);
    err = rc == SQLITE_OK ? db_->step(del.get()) : describe(db_->get(), rc);
  }
  if (!err && better) {
    StmtUse ins(db_->insertPlayerScore.get());
    int rc = bindText(ins.get(), 1, board);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(ins.get(), 2, score);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(ins.get(), 3, whenSeconds);
    if (rc == SQLITE_OK) rc = bindText(ins.get(), 4, player);
    err = rc == SQLITE_OK ? db_->step(ins.get()) : describe(db_->get(), rc);
  }
  if (!err) err = db_->step(StmtUse(db_->commit.get()).get());
  if (err) {
    if (db_ && sqlite3_get_autocommit(db_->get()) == 0) {
      if (auto rollbackErr = db_->step(StmtUse(db_->rollback.get()).get()))
        *err += "; rolling back failed too: " + *rollbackErr;
    }
    log_.line("saved data: a score for board " + std::string(board) + " could not be saved: " + *err);
    return Post::Failed;
  }
  if (!better) return Post::NotBetter;
  // Reached only for a new best, so a post that changed nothing uses no write number. Scores are
  // not entered in unmirrored_, which tracks box keys alone.
  if (mirror_) mirror_(++writes_);
  return Post::Best;
}

std::vector<Store::PlayerBest> Store::bestScores(std::string_view board, int limit) const {
  std::vector<PlayerBest> out;
  if (!db_ || limit <= 0) return out;
  StmtUse use(db_->selectBests.get());
  int rc = bindText(use.get(), 1, board);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(use.get(), 2, limit);
  while (rc == SQLITE_OK && (rc = sqlite3_step(use.get())) == SQLITE_ROW) {
    rc = SQLITE_OK;
    out.push_back({columnText(use.get(), 0), sqlite3_column_double(use.get(), 1), sqlite3_column_int64(use.get(), 2)});
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    log_.line("saved data: the scores of board " + std::string(board) + " could not be read: " +
              describe(db_->get(), rc));
  }
  return out;
}

}  // namespace zorbel::engine
