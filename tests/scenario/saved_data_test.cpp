// Saved data under a second writer: what `state` shows, the retry, the line at exit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "menu_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Another process holding the write lock of the data folder's store.
class Writer {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. Others can
  // still read, which settingsOnDisk needs while the lock is held.
  explicit Writer(const std::filesystem::path& data) {
    if (sqlite3_open((data / "zorbel.db").c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open the store";
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) ADD_FAILURE() << "no lock";
  }
  // Closing also rolls back a transaction still open, so the lock never outlives the object.
  ~Writer() { sqlite3_close(db_); }
  // A copy would close the same connection twice.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void release() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// Matches part of a line, for messages that go on with further details.
bool loggedPart(const json& state, const std::string& part) {
  for (const auto& l : state["log"])
    if (l.get<std::string>().find(part) != std::string::npos) return true;
  return false;
}

// Opens the file through a store of its own, so the result is what has been written and not what
// the running game holds in memory.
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
  // Starting point: no box has anything waiting, so the entry seen later comes from the tap.
  EXPECT_EQ(h.state()["boxesUnwritten"], json::parse(R"({"settings":[],"scores":[],"myRate":[]})"));
  Writer other(data.path());
  runAll(h, {"tap SWITCH"});
  json s = h.state();
  EXPECT_TRUE(loggedPart(s, "saved data: box settings could not be saved: database is locked")) << s["log"].dump();
  EXPECT_EQ(s["boxes"]["settings"]["OnOff"], false) << "what the game holds, not what is on disk";
  EXPECT_EQ(s["boxesUnwritten"]["settings"], json::array({"OnOff"}));
  EXPECT_EQ(settingsOnDisk(data.path()), R"({"OnOff":true,"timer":5000,"volume":1})");

  other.release();
  // Nothing is tapped here; the retry has to come by itself within this second.
  runAll(h, {"wait 1000"});
  s = h.state();
  EXPECT_TRUE(logged(s, "saved data: the values kept in memory are written now")) << s["log"].dump();
  EXPECT_EQ(s["boxesUnwritten"]["settings"], json::array());
  EXPECT_EQ(s["boxes"]["settings"]["OnOff"], false);
  EXPECT_EQ(settingsOnDisk(data.path()), R"({"OnOff":false,"timer":5000,"volume":1})");
}

TEST(SavedDataScenario, AtTheEndOfARunOneLineNamesWhatCouldNotBeWritten) {
  TempDir data;
  // Held by pointer so that the test can end the run itself while `other` still has the lock.
  auto h = std::make_unique<Harness>(std::vector<std::string>{"--gamenet", "silent"}, data.path());
  reachMenu(*h);
  openGameMenu(*h);
  runAll(*h, {"tap settings", "wait 400"});
  Writer other(data.path());
  runAll(*h, {"tap SWITCH", "quit"});
  std::vector<std::string> lines;
  // Set only after the tap and "quit", so the earlier failed save isn't collected and exactly one
  // line is left to expect. The run must end before `lines` goes away.
  h->app().engine().log.setSink([&](std::string_view l) { lines.emplace_back(l); });
  h.reset();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("saved data: could not write before exit (database is locked", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("not saved: settings.OnOff"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zorbel::testing
