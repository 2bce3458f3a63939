// What the store and its read-only reader both need of SQLite: error text, parameter binding, read-only names.
#pragma once
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/store/store.hpp"

namespace zorbel::engine::sqlite {

// SQLite's words for a result code, and the connection's own message when it says more.
// A file's name as a read-only URI that SQLite opens without locks or journals: a WAL file in a
// folder we cannot write, without its side files, is readable no other way.
inline std::string immutableUri(const std::filesystem::path& file) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (const unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "?immutable=1";
}

inline std::string describe(sqlite3* db, int rc) {
  std::string out = sqlite3_errstr(rc);
  if (db != nullptr) {
    const char* msg = sqlite3_errmsg(db);
    if (msg != nullptr && out != msg) out += std::string(" (") + msg + ")";
  }
  return out;
}

inline int bindText(sqlite3_stmt* s, int index, std::string_view text) {
  return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Binds ?1, ?2 ... in order; the first failure's code, or SQLITE_OK.
inline int bindAll(sqlite3_stmt* s, const std::vector<SqlValue>& params) {
  int rc = SQLITE_OK;
  for (std::size_t p = 0; p < params.size() && rc == SQLITE_OK; ++p) {
    const int index = static_cast<int>(p + 1);
    const SqlValue& v = params[p];
    if (const auto* n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(s, index, *n);
    else if (const auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(s, index, *d);
    else if (const auto* t = std::get_if<std::string>(&v)) rc = bindText(s, index, *t);
    else rc = sqlite3_bind_null(s, index);
  }
  return rc;
}

}  // namespace zorbel::engine::sqlite
