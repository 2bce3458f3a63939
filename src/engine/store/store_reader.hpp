// A read-only look at a store's file, for a report made while the game runs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.hpp"

namespace zorbel::engine {

// A read-only look at a store's file for tools that must change nothing, such as a report made
// while the game runs in another process. Never creates, moves aside or writes the file.
class StoreReader {
  struct Db;
  // A connection, told by its first read whether it really reads; nothing, and why, when not.
  static std::unique_ptr<Db> connect(const std::string& name, int flags, std::string& why);
  struct Key {
    explicit Key() = default;
  };

 public:
  // One result row of a query; column indexes count from 0.
  class Row {
   public:
    // The whole number in col; nothing when it holds anything else (a real, a text, a null).
    std::optional<std::int64_t> integer(int col) const;
    // The text in col; nothing when it holds anything else.
    std::optional<std::string_view> text(int col) const;
    // Whether col is null.
    bool isNull(int col) const;

   private:
    friend class StoreReader;
    explicit Row(void* stmt) : stmt_(stmt) {}
    void* stmt_;
  };

  // Opens file for reading; nothing, with the reason in why, when it is missing or not a database.
  static std::unique_ptr<StoreReader> open(const std::filesystem::path& file, std::string& why);

  // Made only by open(); the key keeps it so.
  StoreReader(Key, std::unique_ptr<Db> db);
  ~StoreReader();
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  // Whether the file has a table of that name.
  bool hasTable(std::string_view name) const;

  // Runs one query of game code's own with its parameters, calling each for every row in order;
  // the reason when it cannot run to the end.
  std::optional<std::string> query(std::string_view sql, const std::vector<SqlValue>& params,
                                   const std::function<void(const Row&)>& each) const;

 private:
  std::unique_ptr<Db> db_;
};

}  // namespace zorbel::engine
