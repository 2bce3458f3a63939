// A scripted game through the automation interface, then its report: the rows and numbers match.
#include <gtest/gtest.h>

#include <regex>

#include "../scenario/play_helpers.hpp"
#include "report_fixture.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Plays whole games through the automation harness and checks that the report built from the
// resulting store agrees with what was played. The player's own log of taps is compared with the
// harness state, that state then becomes the yardstick for the CSV records, and the HTML page is
// searched for totals worked out from both. The order matters: a game has to be played, or left,
// before its rows can be reported. The last test starts from a store without answers and shows
// that opening it in the game is what makes it reportable.
constexpr std::int64_t kEpoch = 1700000000;

// ISO 8601 in local time with the offset as strftime gives it ("+0100"), written "+01:00".
std::string isoLocal(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string out = buf;
  return out.insert(out.size() - 2, ":");
}

// Null stands for an unanswered question, which the CSV shows as an empty field rather than as 0.
std::string orEmpty(const json& v) { return v.is_null() ? std::string() : std::to_string(v.get<std::int64_t>()); }

// A range label of the fact map ("7" or "5&ndash;9") holds v.
bool labelHolds(const std::string& label, std::int64_t v) {
  const auto dash = label.find("&ndash;");
  if (dash == std::string::npos) return std::stoll(label) == v;
  // Both ends count as inside. The entity is 7 characters long, so in "5&ndash;9" the dash is at 1
  // and the upper bound starts at 8.
  return std::stoll(label.substr(0, dash)) <= v && v <= std::stoll(label.substr(dash + 7));
}

TEST(ReportScenario, ScriptedGameGivesOneRowPerQuestionAndAPageWhoseNumbersMatch) {
  Harness h({"--ads", "off"});
  enterLevel(h, "Add", 1);
  auto player = autoPlayer(h);
  AutoPlayer::Options options;
  // A hit, a miss, a question left alone, then hits to the bonus.
  options.mark = [](int turn) {
    return turn == 1 ? AutoPlayer::Mark::Miss : turn == 2 ? AutoPlayer::Mark::None : AutoPlayer::Mark::Answer;
  };
  const auto g = player.playGame(options);
  ASSERT_TRUE(g.finished);
  ASSERT_GE(g.turns.size(), 7u);
  const json game = h.state()["game"];
  const json& turns = game["turns"];

  // The automation lists every question with its result as judged.
  ASSERT_EQ(turns.size(), g.turns.size()) << turns.dump();
  int hits = 0;
  for (std::size_t i = 0; i < g.turns.size(); ++i) {
    const auto& t = g.turns[i];
    const json& s = turns[i];
    const std::string expected = t.tapped == 0 ? "none" : t.tapped == t.target ? "hit" : "miss";
    EXPECT_EQ(s["result"], expected) << i;
    EXPECT_EQ(std::to_string(s["a"].get<std::int64_t>()) + " " + s["sign"].get<std::string>() + " " +
                  std::to_string(s["b"].get<std::int64_t>()) + " = ?",
              t.question);
    EXPECT_EQ(s["answer"], t.answer);
    // Under Add a space shows its id.
    EXPECT_EQ(s["marked"], t.tapped == 0 ? json() : json(t.tapped));
    EXPECT_EQ(s["answerMs"].is_null(), t.tapped == 0);
    if (t.tapped != 0) {
      EXPECT_LT(s["answerMs"].get<std::int64_t>(), game["T"].get<std::int64_t>());
    }
    EXPECT_LE(s["time"].get<std::int64_t>(), kEpoch * 1000 + static_cast<std::int64_t>(t.t));
    hits += expected == "hit";
  }
  EXPECT_EQ(turns[1]["result"], "miss");
  EXPECT_EQ(turns[2]["result"], "none");
  EXPECT_EQ(game["bonus"]["correct"], true);
  EXPECT_EQ(game["bonus"]["answer"], g.bonusAnswer);

  // The report reads the store while the game still has it open.
  TempDir out("report");
  const fs::path store = h.data() / "zorbel.db";
  std::ostringstream err;
  ASSERT_EQ(report::writeReport(store, out.path() / "answers.csv", err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string csv = readWhole(out.path() / "answers.csv");
  // CRLF only: no bare line feed anywhere.
  EXPECT_EQ(std::regex_search(csv, std::regex("[^\r]\n")), false);
  const auto records = csvRecords(csv);
  ASSERT_EQ(records.size(), turns.size() + 1);
  EXPECT_EQ(records[0], (std::vector<std::string>{"player", "game", "turn", "time", "operation", "level", "a", "sign",
                                                 "b", "answer", "marked", "result", "answer_ms"}));
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const json& s = turns[i];
    const auto& row = records[i + 1];
    ASSERT_EQ(row.size(), 13u) << i;
    EXPECT_EQ(row[0], "");   // one store given without a name
    EXPECT_EQ(row[1], "1");  // the store's first game
    const std::vector<std::string> r(row.begin() + 1, row.end());
    EXPECT_EQ(r[1], std::to_string(i + 1));
    EXPECT_EQ(r[2], isoLocal(s["time"].get<std::int64_t>()));
    EXPECT_EQ(r[3], "Add");
    EXPECT_EQ(r[4], "1");
    EXPECT_EQ(r[5], std::to_string(s["a"].get<std::int64_t>()));
    EXPECT_EQ(r[6], "+");
    EXPECT_EQ(r[7], std::to_string(s["b"].get<std::int64_t>()));
    EXPECT_EQ(r[8], std::to_string(s["answer"].get<std::int64_t>()));
    EXPECT_EQ(r[9], orEmpty(s["marked"]));
    EXPECT_EQ(r[10], s["result"].get<std::string>());
    EXPECT_EQ(r[11], orEmpty(s["answerMs"]));
  }

  ASSERT_EQ(report::writeReport(store, out.path() / "report.html", err), 0) << err.str();
  const std::string html = readWhole(out.path() / "report.html");
  const std::string n = std::to_string(turns.size());
  EXPECT_NE(html.find(n + " answers in 1 game,"), std::string::npos);
  // Add, level 1: one game, its score the best, the share of hits.
  const std::string accuracy = std::to_string(static_cast<int>(std::lround(100.0 * hits / turns.size()))) + "%";
  const std::string row = "<tr><td class=\"l\">Add</td><td>1</td><td>1</td><td>" + std::to_string(g.score) +
                          "</td><td>" + n + "</td><td>" + accuracy + "</td>";
  EXPECT_NE(html.find(row), std::string::npos) << row;
  // The missed fact sits in the cell of its operands, which counts it as asked and not right.
  const std::int64_t missA = turns[1]["a"], missB = turns[1]["b"];
  const std::regex cell("data-row=\"([^\"]+)\" data-col=\"([^\"]+)\" data-asked=\"(\\d+)\" data-right=\"(\\d+)\"");
  int asked = 0, cellsWithMiss = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), cell); it != std::sregex_iterator(); ++it) {
    const int cellAsked = std::stoi((*it)[3]), cellRight = std::stoi((*it)[4]);
    asked += cellAsked;
    if (labelHolds((*it)[1], missA) && labelHolds((*it)[2], missB)) {
      ++cellsWithMiss;
      EXPECT_LT(cellRight, cellAsked);
    }
  }
  EXPECT_EQ(asked, static_cast<int>(turns.size()));
  EXPECT_EQ(cellsWithMiss, 1);
  // And it is among the facts to practise.
  const auto practise = html.find("<table id=\"practise\">");
  ASSERT_NE(practise, std::string::npos);
  const std::string table = html.substr(practise, html.find("</table>", practise) - practise);
  EXPECT_NE(table.find(">" + std::to_string(missA) + " + " + std::to_string(missB) + " = "), std::string::npos) << table;
}

TEST(ReportScenario, LeavingAGameRecordsItAsLeftWithTheQuestionsJudgedSoFar) {
  Harness h({"--ads", "off"});
  enterLevel(h, "Multiply", 1);
  auto player = autoPlayer(h);
  AutoPlayer::Options options;
  options.maxTurns = 2;
  const auto g = player.playGame(options);
  // Taken before the game is left, as the number of rows the store must hold afterwards.
  const std::size_t judged = h.state()["game"]["turns"].size();
  EXPECT_GE(judged, 2u);
  ASSERT_TRUE(h.run("tap Go_menu").value("ok", false));
  h.run("wait 1000");
  TempDir out("report");
  std::ostringstream err;
  ASSERT_EQ(report::writeReport(h.data() / "zorbel.db", out.path() / "r.csv", err), 0) << err.str();
  EXPECT_EQ(csvRecords(readWhole(out.path() / "r.csv")).size(), judged + 1);
  auto loaded = report::loadProgress(h.data() / "zorbel.db");
  // std::get throws if loading gave something other than the data, which fails the test. The
  // reference points into loaded.
  const auto& data = std::get<report::ProgressData>(loaded);
  ASSERT_EQ(data.games.size(), 1u);
  EXPECT_EQ(data.games[0].outcome, progress::Outcome::Left);
  // Loaded games carry the operation as a number, unlike the CSV, which writes its name.
  EXPECT_EQ(data.games[0].operation, 3);
  EXPECT_EQ(data.games[0].level, 1);
  EXPECT_TRUE(data.bonuses.empty());
}

TEST(ReportScenario, StoreFromBeforeAnswersWereKeptGetsTheTablesAndKeepsItsBoxes) {
  TempDir data("upgrade");
  // The file as today's program leaves it: boxes and posted scores, no tables of answers.
  prepareSaved(data.path(), {{"addLevel1", 17}, {"subLevel3", 250}}, 8000);
  std::ostringstream err;
  TempDir out("report");
  // A store without answer tables is refused with status 1 and a message, and no page is left
  // behind.
  EXPECT_EQ(report::writeReport(data.path() / "zorbel.db", out.path() / "r.html", err), 1);
  EXPECT_NE(err.str().find("keeps no answers yet"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(out.path() / "r.html"));
  {
    // Starting the game on the same folder adds the tables; no game is played, so they stay empty.
    Harness h({"--ads", "off"}, data.path());
    ASSERT_EQ(h.bootStatus(), 0);
    const json boxes = h.state()["boxes"];
    EXPECT_EQ(boxes["scores"]["addLevel1"], 17);
    EXPECT_EQ(boxes["scores"]["subLevel3"], 250);
    EXPECT_EQ(boxes["settings"]["timer"], 8000);
  }
  // Drops the expected message of the first attempt, so a failure below prints only its own.
  err.str("");
  EXPECT_EQ(report::writeReport(data.path() / "zorbel.db", out.path() / "r.html", err), 0) << err.str();
  // Empty tables are not an error: the report succeeds and the page says there is nothing to show.
  EXPECT_NE(readWhole(out.path() / "r.html").find("Nothing yet"), std::string::npos);
}

}  // namespace
}  // namespace zorbel::testing
