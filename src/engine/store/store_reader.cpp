// Opening a store's file read-only for tools that must change nothing.
#include "engine/store/store_reader.hpp"

#include "engine/store/sqlite_util.hpp"

#include <system_error>

namespace zorbel::engine {

namespace {

// Runs queries on a store's file through an SQLite connection opened read-only. open() hands out a
// reader only after a first query has succeeded, and hasTable() goes through query() too. query()
// prepares, binds and steps one statement, lending each result row to a callback as a Row over the
// live statement. Failures come back as text, not as exceptions of this code.
sqlite3_stmt* stmtOf(void* p) { return static_cast<sqlite3_stmt*>(p); }

using sqlite::describe;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

}  // namespace

struct StoreReader::Db {
  sqlite3* handle = nullptr;
  // Closing succeeds only once the statements are finalized, which query() does before it returns.
  // A null handle is a harmless no-op.
  ~Db() { sqlite3_close(handle); }
};

StoreReader::StoreReader(Key, std::unique_ptr<Db> db) : db_(std::move(db)) {}

StoreReader::~StoreReader() = default;

std::unique_ptr<StoreReader> StoreReader::open(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  // With ec passed in, a missing path or a directory gives false here instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "there is no saved data at " + file.string();
    return nullptr;
  }
  auto db = std::make_unique<Db>();
  // Read-only: the game's WAL file is read as it stands, and the file is never changed.
  int rc = sqlite3_open_v2(file.string().c_str(), &db->handle, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(db->handle, 1);
  // Waits up to 1000 ms for a lock held by another connection before a read reports busy.
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db->handle, 1000);
  if (rc != SQLITE_OK) {
    why = file.string() + " cannot be read: " + describe(db->handle, rc);
    return nullptr;
  }
  auto reader = std::make_unique<StoreReader>(Key{}, std::move(db));
  // The first read shows a file that is not a database.
  int tables = 0;
  if (auto err = reader->query("SELECT count(*) FROM sqlite_schema", {}, [&](const Row&) { ++tables; })) {
    why = file.string() + " cannot be read: " + *err;
    return nullptr;
  }
  return reader;
}

// The outcome of query() is not looked at, so false also covers a lookup that failed.
bool StoreReader::hasTable(std::string_view name) const {
  bool found = false;
  query("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", {std::string(name)},
        [&](const Row&) { found = true; });
  return found;
}

std::optional<std::string> StoreReader::query(std::string_view sql, const std::vector<SqlValue>& params,
                                              const std::function<void(const Row&)>& each) const {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db_->handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // Owned before rc is checked, so every return below finalizes the statement; finalizing null
  // does nothing.
  std::unique_ptr<sqlite3_stmt, StmtDeleter> stmt(raw);
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  rc = sqlite::bindAll(raw, params);
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  // One Row serves the whole result, since stepping replaces the values in place.
  const Row row(raw);
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) each(row);
  // Rows already passed to the callback are not taken back when a later step fails.
  if (rc != SQLITE_DONE) return describe(db_->handle, rc);
  return std::nullopt;
}

std::optional<std::int64_t> StoreReader::Row::integer(int col) const {
  if (sqlite3_column_type(stmtOf(stmt_), col) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmtOf(stmt_), col);
}

std::optional<std::string_view> StoreReader::Row::text(int col) const {
  if (sqlite3_column_type(stmtOf(stmt_), col) != SQLITE_TEXT) return std::nullopt;
  // The type is tested first because this call may convert the value. The view points into
  // SQLite's memory and lasts only until the next step or the finalize, so a callback must copy
  // what it keeps.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmtOf(stmt_), col));
  const int n = sqlite3_column_bytes(stmtOf(stmt_), col);
  return p == nullptr ? std::string_view() : std::string_view(p, static_cast<std::size_t>(n));
}

bool StoreReader::Row::isNull(int col) const { return sqlite3_column_type(stmtOf(stmt_), col) == SQLITE_NULL; }

}  // namespace zorbel::engine
