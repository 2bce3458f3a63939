// Opening a store's file read-only for tools that must change nothing.
#include "engine/store/store_reader.hpp"

#include <sqlite3.h>

#include <system_error>

namespace zorbel::engine {

namespace {

sqlite3_stmt* stmtOf(void* p) { return static_cast<sqlite3_stmt*>(p); }

std::string describe(sqlite3* db, int rc) {
  std::string out = sqlite3_errstr(rc);
  if (db != nullptr) {
    const char* msg = sqlite3_errmsg(db);
    if (msg != nullptr && out != msg) out += std::string(" (") + msg + ")";
  }
  return out;
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

}  // namespace

struct StoreReader::Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
};

StoreReader::StoreReader(Key, std::unique_ptr<Db> db) : db_(std::move(db)) {}

StoreReader::~StoreReader() = default;

std::unique_ptr<StoreReader> StoreReader::open(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "there is no saved data at " + file.string();
    return nullptr;
  }
  auto db = std::make_unique<Db>();
  // Read-only: the game's WAL file is read as it stands, and the file is never changed.
  int rc = sqlite3_open_v2(file.string().c_str(), &db->handle, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(db->handle, 1);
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
  std::unique_ptr<sqlite3_stmt, StmtDeleter> stmt(raw);
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  for (std::size_t p = 0; p < params.size() && rc == SQLITE_OK; ++p) {
    const int index = static_cast<int>(p + 1);
    const SqlValue& v = params[p];
    if (const auto* n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(raw, index, *n);
    else if (const auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(raw, index, *d);
    else if (const auto* t = std::get_if<std::string>(&v))
      rc = sqlite3_bind_text64(raw, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else rc = sqlite3_bind_null(raw, index);
  }
  if (rc != SQLITE_OK) return describe(db_->handle, rc);
  const Row row(raw);
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) each(row);
  if (rc != SQLITE_DONE) return describe(db_->handle, rc);
  return std::nullopt;
}

std::optional<std::int64_t> StoreReader::Row::integer(int col) const {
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
