// The saved-data store: boxes of values on one SQLite file, and the writes it still owes.
#pragma once
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "engine/scope.hpp"
#include "engine/store/box.hpp"
#include "engine/timers.hpp"

namespace zorbel::engine {

// A parameter of a statement of game code's own: null, whole number, real or text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One statement of game code's own with its parameters ?1, ?2 ... in order.
struct SqlWrite {
  std::string sql;
  std::vector<SqlValue> params;
};

// The saved-data store: one SQLite database file holding every box and the engine's own tables.
// What a save could not write is kept in memory: later opens see it, and the next successful
// save or retry writes it.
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
  // Tries once more to write what is kept (see finish()), then closes the database file.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A box with the content of its last save (or of a save that could not be written yet);
  // a box never saved is empty.
  Box openBox(std::string_view name);

  // Every box on disk with its readable saved content.
  std::map<std::string, std::map<std::string, Value>> snapshot() const;

  // Every box as this run holds it: what is on disk, with what is not written yet over it.
  std::map<std::string, std::map<std::string, Value>> held() const;

  // The keys this run holds that are not written yet, by box.
  std::map<std::string, std::vector<std::string>> unwritten() const;

  // Retries what could not be written on timers of this clock: 1 s after a failed save,
  // then 2 s, 4 s ... at most 60 s apart, until a write succeeds.
  void retryOn(Timers& timers);

  // Tries now to write what is kept; true when nothing is left unwritten.
  bool writeKept();

  // The last chance, as the app ends: one more try, and one line naming each key still not written.
  void finish();

  // The player of this device, and of every posted score kept before players were named.
  static constexpr const char* kLocalPlayer = "local";

  // Adds one posted score of the local player to a board, whatever it holds already; false (and
  // one line) when it cannot be written or is not finite.
  bool appendScore(std::string_view board, double score, std::int64_t whenSeconds);

  // Every posted score of a board, of every player, highest first, earlier posts first among
  // equals: (score, when).
  std::vector<std::pair<double, std::int64_t>> topScores(std::string_view board, int limit) const;

  enum class Post { Best, NotBetter, Failed };
  // Keeps the score as the player's best on the board when it beats what the player has there, in
  // place of it; a score not above it changes nothing. Failed (and one line) when it cannot be
  // written or is not finite.
  Post postBest(std::string_view board, std::string_view player, double score, std::int64_t whenSeconds);

  // The player's best on the board, if any.
  std::optional<double> playerBest(std::string_view board, std::string_view player) const;

  struct PlayerBest {
    std::string player;
    double score;
    std::int64_t posted;  // when the best was first posted
    bool operator==(const PlayerBest&) const = default;
  };
  // One row per player of a board, best first; among equals who posted it first, then by player.
  std::vector<PlayerBest> bestScores(std::string_view board, int limit) const;

  // Creates tables of game code's own (statements separated by ";", IF NOT EXISTS) now and at every
  // reopening; false (and one line) when they cannot be made now. Boxes never see these tables.
  bool addTables(std::string schema);

  // Keeps a write of game code's own until the next save of any box, which runs it in its transaction.
  void queueWrite(SqlWrite write);

  // Writes what is queued (and any box content waiting) now, in one transaction; false (and one
  // line) when it cannot, and then everything stays queued for the next save or retry. Nothing queued: true.
  bool flushWrites();

  // Writes queued and not yet written.
  std::size_t queuedWrites() const { return queued_.size(); }

  // For a folder that lives in memory until it is copied out (a browser's storage): `copy` is
  // called after every write with the write's number, and the copier answers mirrored() once
  // that write and all before it are out. Until then the write's keys count as unwritten.
  void setMirror(std::function<void(std::uint64_t write)> copy) { mirror_ = std::move(copy); }
  // Writes up to `write` are copied out (ok), or the copy failed and they are still only here.
  void mirrored(std::uint64_t write, bool ok);

  // Whether saved content can be read from the file (false when it could not be opened).
  bool isOpen() const { return db_ != nullptr; }

  // The database file.
  const std::filesystem::path& file() const { return file_; }

  static constexpr double kFirstRetryMs = 1000;
  static constexpr double kLongestRetryMs = 60000;

 private:
  friend class Box;
  struct Db;
  using Changes = Box::Changes;

  // Opens the file (moving a broken one aside); returns the reason when it cannot.
  std::optional<std::string> connect();
  enum class OpenMode { readWrite, readOnly, immutable };
  // Opens the file once and checks it; sets broken when the file is not a usable database.
  std::optional<std::string> tryConnect(OpenMode mode, bool& broken);
  // Renames the file and its journals aside, saying why in one line; the reason when it cannot.
  std::optional<std::string> moveAside(std::string_view what = "is not a usable database",
                                       std::string_view tag = "corrupt");
  // Moves aside a link found in place of the file or one of its journals (never what it names).
  std::optional<std::string> moveLinksAside();
  bool saveBox(const std::string& name, Changes changes);
  // Connects when needed and writes every kept change in one transaction; the reason when it cannot.
  std::optional<std::string> writePending();
  std::optional<std::string> writeChange(const std::string& box, const std::string& key, const Box::Change& change);
  std::optional<std::string> writeQueued();
  void createTables();
  // Puts kept changes over values read from the file, as writing them would leave the file.
  static void overlay(const Changes& changes, std::map<std::string, Value>& values,
                      std::map<std::string, std::string, std::less<>>* unreadable);
  // Whether the file's value stays over a change: a max change not above a usable file value.
  static bool fileKeeps(const std::optional<Value>& file, const Box::Change& change);
  // Whether any change or queued write is kept unwritten.
  bool hasKept() const;
  // Starts the retry timer when something is kept and none is waiting.
  void armRetry();
  void retry();

  std::filesystem::path file_;
  Log& log_;
  std::unique_ptr<Db> db_;
  // Changes whose save could not be written yet, by box: later opens see them, the next write writes them.
  std::map<std::string, Changes, std::less<>> pending_;
  // Game code's own tables and the writes to them not yet in the file.
  std::vector<std::string> schemas_;
  std::vector<SqlWrite> queued_;
  Timers* timers_ = nullptr;
  Scope retryScope_;
  TimerHandle retryTimer_;
  double retryMs_ = kFirstRetryMs;
  bool finished_ = false;
  // Copying out: the keys written but not copied yet, with the number of their last write.
  std::function<void(std::uint64_t)> mirror_;
  std::map<std::string, std::map<std::string, std::uint64_t>, std::less<>> unmirrored_;
  std::uint64_t writes_ = 0;
};

}  // namespace zorbel::engine
