#pragma once
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace zorbel::engine {

// A saved value: numbers are doubles (whole numbers read back as whole), or booleans.
using Value = std::variant<bool, double>;

// Whole numbers as JSON integers, fractions as JSON numbers, booleans as booleans.
nlohmann::json toJson(const Value& value);

// A box's content as one JSON object.
nlohmann::json toJson(const std::map<std::string, Value>& values);

// A parameter of a statement of game code's own: null, whole number, real or text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One statement of game code's own with its parameters ?1, ?2 ... in order.
struct SqlWrite {
  std::string sql;
  std::vector<SqlValue> params;
};

class Store;

// One named box: a copy of its saved content, changed in memory until save().
// A box borrows its store, which must outlive it.
class Box {
 public:
  // The box name.
  const std::string& name() const { return name_; }

  // The stored value, or nothing when the key is missing or holds something unreadable (said in one line).
  std::optional<Value> read(std::string_view key) const;

  // The number under key; nothing when missing or not a number (a wrong type is said in one line).
  std::optional<double> readNumber(std::string_view key) const;

  // The number under key when it lies in [lo, hi]; nothing otherwise (a wrong type or range is said in one line).
  std::optional<double> readNumberIn(std::string_view key, double lo, double hi) const;

  // The boolean under key; nothing when missing or not a boolean (a wrong type is said in one line).
  std::optional<bool> readBool(std::string_view key) const;

  // Sets key in memory; a non-finite number is refused with one line and the old value stays.
  void store(std::string_view key, Value value);

  // Whole-number convenience: store(key, 5000).
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  void store(std::string_view key, I value) {
    store(key, Value(static_cast<double>(value)));
  }

  // Sets key only when it has no readable value; a stored false or 0 stays.
  void storeIfNew(std::string_view key, Value value);

  // Whole-number convenience: storeIfNew(key, 0).
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  void storeIfNew(std::string_view key, I value) {
    storeIfNew(key, Value(static_cast<double>(value)));
  }

  // Writes the whole box in one transaction; false (and one line) when it cannot be written,
  // in which case the store keeps the content for later opens and the next successful save.
  bool save();

  // The readable content in memory.
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  friend class Store;
  Box(Store& store, std::string name) : store_(&store), name_(std::move(name)) {}

  // Logs why a key on disk could not be read, when that is why it is missing.
  void reportUnreadable(std::string_view key) const;

  Store* store_;
  std::string name_;
  std::map<std::string, Value> values_;
  std::map<std::string, std::string, std::less<>> unreadable_;  // key -> what it holds
};

// The saved-data store: one SQLite database file holding every box and the engine's own tables.
class Store {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Opens or creates the database file; a corrupt file or one that is not a database is moved aside
  // as "<name>.corrupt-<YYYYMMDD-HHMMSS>" and a fresh store is created. Never fails: when the file
  // cannot be opened at all, saves fail (one line each) and content is kept in memory for this run.
  static std::unique_ptr<Store> open(const std::filesystem::path& file, Log& log);

  // Made only by open(); the key keeps it so.
  Store(Key, std::filesystem::path file, Log& log);
  // Closes the database file.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A box with the content of its last save (or of a save that could not be written yet);
  // a box never saved is empty.
  Box openBox(std::string_view name);

  // Every box on disk with its readable saved content.
  std::map<std::string, std::map<std::string, Value>> snapshot() const;

  // Adds one posted score to a board; false (and one line) when it cannot be written or is not finite.
  bool appendScore(std::string_view board, double score, std::int64_t whenSeconds);

  // The best scores of a board, highest first, earlier posts first among equals: (score, when).
  std::vector<std::pair<double, std::int64_t>> topScores(std::string_view board, int limit) const;

  // Creates tables of game code's own (statements separated by ";", IF NOT EXISTS) now and at every
  // reopening; false (and one line) when they cannot be made now. Boxes never see these tables.
  bool addTables(std::string schema);

  // Keeps a write of game code's own until the next save of any box, which runs it in its transaction.
  void queueWrite(SqlWrite write);

  // Writes what is queued (and any box content waiting) now, in one transaction; false (and one
  // line) when it cannot, and then everything stays queued for the next save. Nothing queued: true.
  bool flushWrites();

  // Writes queued and not yet written.
  std::size_t queuedWrites() const { return queued_.size(); }

  // Whether saved content can be read from the file (false when it could not be opened).
  bool isOpen() const { return db_ != nullptr; }

  // The database file.
  const std::filesystem::path& file() const { return file_; }

 private:
  friend class Box;
  struct Db;

  // Opens the file (moving a broken one aside); returns the reason when it cannot.
  std::optional<std::string> connect();
  enum class OpenMode { readWrite, readOnly, immutable };
  // Opens the file once and checks it; sets broken when the file is not a usable database.
  std::optional<std::string> tryConnect(OpenMode mode, bool& broken);
  std::optional<std::string> moveAside();
  bool saveBox(const std::string& name, const std::map<std::string, Value>& values);
  std::optional<std::string> writePending();
  std::optional<std::string> writeQueued();
  void createTables();

  std::filesystem::path file_;
  Log& log_;
  std::unique_ptr<Db> db_;
  // Content whose save could not be written yet, by box: later opens see it, the next save writes it.
  std::map<std::string, std::map<std::string, Value>, std::less<>> pending_;
  // Game code's own tables and the writes to them not yet in the file.
  std::vector<std::string> schemas_;
  std::vector<SqlWrite> queued_;
};

}  // namespace zorbel::engine
