// Saved data under a second writer: what `state` shows, the retry, the line at exit; the game
// network's bests kept across starts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "menu_helpers.hpp"
#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Another process holding the write lock of the data folder's store.
class Writer {
 public:
  // The constructor returns with the lock already held, so a test decides by where it declares the
  // Writer which saves still get through.
  explicit Writer(const std::filesystem::path& data) {
    if (sqlite3_open((data / "zorbel.db").c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open the store";
    // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for the
    // first write. Readers are still let in, so settingsOnDisk works while the lock is held.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) ADD_FAILURE() << "no lock";
  }
  // Closing the connection rolls back an open transaction, so the lock goes even when release()
  // was not called.
  ~Writer() { sqlite3_close(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void release() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

bool loggedPart(const json& state, const std::string& part) {
  for (const auto& l : state["log"])
    if (l.get<std::string>().find(part) != std::string::npos) return true;
  return false;
}

// Reads through a store of its own, so it sees what was committed and not what the running game
// still holds in memory. The keys are dumped in byte order, which puts OnOff before largeText.
std::string settingsOnDisk(const std::filesystem::path& data) {
  engine::Log log;
  log.setSink({});
  return engine::toJson(engine::Store::open(data / "zorbel.db", log)->snapshot()["settings"]).dump();
}

TEST(SavedDataScenario, ASaveBlockedByAnotherWriterShowsAsHeldAndARetryWritesIt) {
  TempDir data;
  Harness h({"--gamenet", "silent"}, data.path());
  reachMenu(h);
  openGameMenu(h);
  runAll(h, {"tap settings", "wait 400"});
  EXPECT_EQ(h.state()["boxesUnwritten"], json::parse(R"({"settings":[],"scores":[],"myRate":[]})"));
  // Taken only after the settings are open and nothing is unwritten, so the switch is the one
  // change that meets the lock.
  Writer other(data.path());
  runAll(h, {"tap SWITCH"});
  json s = h.state();
  EXPECT_TRUE(loggedPart(s, "saved data: box settings could not be saved: database is locked")) << s["log"].dump();
  EXPECT_EQ(s["boxes"]["settings"]["OnOff"], false) << "what the game holds, not what is on disk";
  EXPECT_EQ(s["boxesUnwritten"]["settings"], json::array({"OnOff"}));
  EXPECT_EQ(settingsOnDisk(data.path()), R"({"OnOff":true,"largeText":false,"motion":true,"timer":5000,"untimed":false,"volume":1})");

  other.release();
  // Nothing is tapped here: the value must reach the disk by the game's own retry, within this
  // wait.
  runAll(h, {"wait 1000"});
  s = h.state();
  EXPECT_TRUE(logged(s, "saved data: the values kept in memory are written now")) << s["log"].dump();
  EXPECT_EQ(s["boxesUnwritten"]["settings"], json::array());
  EXPECT_EQ(s["boxes"]["settings"]["OnOff"], false);
  EXPECT_EQ(settingsOnDisk(data.path()), R"({"OnOff":false,"largeText":false,"motion":true,"timer":5000,"untimed":false,"volume":1})");
}

TEST(SavedDataScenario, AtTheEndOfARunOneLineNamesWhatCouldNotBeWritten) {
  TempDir data;
  // Held by pointer so that the test can end the program while `other` still has the lock.
  auto h = std::make_unique<Harness>(std::vector<std::string>{"--gamenet", "silent"}, data.path());
  reachMenu(*h);
  openGameMenu(*h);
  runAll(*h, {"tap settings", "wait 400"});
  Writer other(data.path());
  runAll(*h, {"tap SWITCH", "quit"});
  std::vector<std::string> lines;
  // Set after the quit, so the failed save's own line is not counted. The sink refers to `lines`,
  // so the harness must go before it does.
  h->app().engine().log.setSink([&](std::string_view l) { lines.emplace_back(l); });
  h.reset();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 matches only at the start of the line.
  EXPECT_EQ(lines[0].rfind("saved data: could not write before exit (database is locked", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("not saved: settings.OnOff"), std::string::npos) << lines[0];
}

// One start of the program on `data`: the login posts the operation totals; then the Add board as
// the play screen's leaderboards button shows it: its title and its rows.
struct Board {
  std::string title;
  std::vector<std::string> rows;
  std::vector<bool> stored;  // of the start's posts to the Add board
};

Board startAndShowTheAddBoard(const std::filesystem::path& data) {
  Board board;
  Harness h({"--ads", "off"}, data);
  h.run("wait 1000");
  // Read before the level is entered, so that the posts are those of the start alone.
  const json started = h.state();
  for (const auto& p : started["gamenet"]["posts"])
    if (p["leaderboard"] == "com.Ostrel.Plinkett.Add") board.stored.push_back(p["stored"]);
  enterLevel(h, "Add", 1);
  EXPECT_TRUE(h.run("tap leader_button").value("ok", false));
  const json w = h.state()["widgets"];
  const std::string win = "gamenet_leaderboard";
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The checks
  // below keep a missing window from being indexed.
  EXPECT_TRUE(w.contains(win));
  if (w.contains(win + "_board")) board.title = w[win + "_board"]["caption"];
  // Rows are numbered from 1 and the first missing number ends the list; without a window it stays
  // empty.
  for (int i = 1; w.contains(win + "_row" + std::to_string(i)); ++i)
    board.rows.push_back(w[win + "_row" + std::to_string(i)]["caption"]);
  return board;
}

TEST(SavedDataScenario, TheGameNetworkKeepsOneBestPerPlayerAcrossStarts) {
  TempDir data;
  // The total posted is the sum of the levels' bests: 600 + 501 = 1101.
  prepareBests(data.path(), game::operationInfo(game::Operation::Add).levelPrefix, {{1, 600}, {2, 501}});
  for (int start = 1; start <= 5; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const Board b = startAndShowTheAddBoard(data.path());
    // Comparing the whole vector also demands exactly one post to the Add board at each start:
    // {true} at the first, {false} at the other four.
    EXPECT_EQ(b.stored, std::vector<bool>{start == 1}) << "the same total is kept once";
    EXPECT_EQ(b.title, "Add");
    EXPECT_EQ(b.rows, std::vector<std::string>{"1.  1101"});
  }
  // A higher total takes the row's place.
  prepareBests(data.path(), game::operationInfo(game::Operation::Add).levelPrefix, {{3, 99}});
  // Level 3 joins the two bests already saved: 1101 + 99 = 1200.
  Board b = startAndShowTheAddBoard(data.path());
  EXPECT_EQ(b.stored, std::vector<bool>{true});
  EXPECT_EQ(b.rows, std::vector<std::string>{"1.  1200"});
  // A lower one (a best taken back by hand) changes nothing.
  prepareBests(data.path(), game::operationInfo(game::Operation::Add).levelPrefix, {{1, 100}});
  // Level 1 falls from 600 to 100, so the total posted is 100 + 501 + 99 = 700, below the 1200
  // kept.
  b = startAndShowTheAddBoard(data.path());
  EXPECT_EQ(b.stored, std::vector<bool>{false});
  EXPECT_EQ(b.rows, std::vector<std::string>{"1.  1200"});
  EXPECT_EQ(b.title, "Add");
}

}  // namespace
}  // namespace zorbel::testing
