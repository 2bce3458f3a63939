// Opening a store's file read-only for tools that must change nothing.
#include "engine/store/store_reader.hpp"

#include "engine/store/sqlite_util.hpp"

#include <unistd.h>

#include <system_error>

namespace zorbel::engine {

namespace {

// Row keeps its statement as void*, so store_reader.hpp names no SQLite type; the cast holds
// because only query() makes Rows, from a sqlite3_stmt*.
sqlite3_stmt* stmtOf(void* p) { return static_cast<sqlite3_stmt*>(p); }

using sqlite::describe;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

}  // namespace

struct StoreReader::Db {
  sqlite3* handle = nullptr;
  // Closes the handle even after a failed open, which can still leave one to free; closing null
  // does nothing. Statements must be finalized first.
  ~Db() { sqlite3_close(handle); }
};

StoreReader::StoreReader(Key, std::unique_ptr<Db> db) : db_(std::move(db)) {}

// Defined here, where Db is complete, because unique_ptr needs the full type to delete it.
StoreReader::~StoreReader() = default;

std::unique_ptr<StoreReader::Db> StoreReader::connect(const std::string& name, int flags, std::string& why) {
  auto db = std::make_unique<Db>();
  int rc = sqlite3_open_v2(name.c_str(), &db->handle, flags, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(db->handle, 1);
  // A lock held by another process is waited on for up to 1000 ms before the read gives up.
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db->handle, 1000);
  sqlite3_stmt* raw = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db->handle, "SELECT count(*) FROM sqlite_schema", -1, &raw, nullptr);
  std::unique_ptr<sqlite3_stmt, StmtDeleter> first(raw);
  // SQLite can open a file without reading it, so this first step is what shows up a file that is
  // not a database. A row means success and is turned into SQLITE_OK for the check below.
  if (rc == SQLITE_OK && (rc = sqlite3_step(raw)) == SQLITE_ROW) rc = SQLITE_OK;
  if (rc == SQLITE_OK) return db;
  // The reason is taken while db still owns the handle; returning closes it.
  why = describe(db->handle, rc);
  return nullptr;
}

std::unique_ptr<StoreReader> StoreReader::open(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "there is no saved data at " + file.string();
    return nullptr;
  }
  if (::access(file.c_str(), R_OK) != 0) {
    why = file.string() + " cannot be read: this user may not read it (it belongs to another user who has not "
                          "shared it)";
    return nullptr;
  }
  // Read-only: the game's WAL file is read as it stands, and the file is never changed.
  auto db = connect(file.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, why);
  // WAL wants side files beside the store, which a folder this user may not write cannot take
  // (another player's, shared for reading): there the file is read as it is on disk.
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // Only a folder this user cannot write gets the second try. Its own reason is dropped, so why
  // still tells of the first failure.
  if (!db && ::access(folder.c_str(), W_OK) != 0) {
    std::string immutableWhy;
    db = connect(sqlite::immutableUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                 immutableWhy);
  }
  if (!db) {
    why = file.string() + " cannot be read: " + why;
    return nullptr;
  }
  return std::make_unique<StoreReader>(Key{}, std::move(db));
}

bool StoreReader::hasTable(std::string_view name) const {
  bool found = false;
  // Views do not count, and the name must match in case. A query that fails also gives false.
  query("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", {std::string(name)},
        [&](const Row&) { found = true; });
  return found;
}

std::optional<std::string> StoreReader::query(std::string_view sql, const std::vector<SqlValue>& params,
                                              const std::function<void(const Row&)>& each) const {
  sqlite3_stmt* raw = nullptr;
  // The length is passed because a string_view need not end in a null.
  int rc = sqlite3_prepare_v2(db_->handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  std::unique_ptr<sqlite3_stmt, StmtDeleter> stmt(raw);
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  rc = sqlite::bindAll(raw, params);
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  // One Row serves every step, so a text view taken from it is valid only during that call of
  // each; copy what must outlive it.
  const Row row(raw);
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) each(row);
  // Rows may already have been handed to each when an error ends the loop.
  if (rc != SQLITE_DONE) return describe(db_->handle, rc);
  return std::nullopt;
}

std::optional<std::int64_t> StoreReader::Row::integer(int col) const {
  // The type is checked first because SQLite would otherwise convert: a text "12" would read as 12
  // instead of nothing.
  if (sqlite3_column_type(stmtOf(stmt_), col) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmtOf(stmt_), col);
}

std::optional<std::string_view> StoreReader::Row::text(int col) const {
  if (sqlite3_column_type(stmtOf(stmt_), col) != SQLITE_TEXT) return std::nullopt;
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmtOf(stmt_), col));
  const int n = sqlite3_column_bytes(stmtOf(stmt_), col);
  return p == nullptr ? std::string_view() : std::string_view(p, static_cast<std::size_t>(n));
}

bool StoreReader::Row::isNull(int col) const { return sqlite3_column_type(stmtOf(stmt_), col) == SQLITE_NULL; }

}  // namespace zorbel::engine
