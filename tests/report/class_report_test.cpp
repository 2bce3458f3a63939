// A class report of three children whose games the test knows: the class view, the games played,
// what each fact's last answers say, the CSV line by line, the days chosen, the printed pages and axe-core's verdict.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include <sys/wait.h>

#include "report/colours.hpp"
#include "report/local_time.hpp"
#include "report_fixture.hpp"
#include "temp_dir.hpp"

namespace zorbel::testing {
namespace {

namespace fs = std::filesystem;
using progress::Outcome;
using progress::Result;

// 2023-11-14 22:13:20 UTC, 23:13:20 in the zone below.
constexpr std::int64_t kEpoch = 1700000000;
// 2023-11-15 23:59:58 there: Ben's second game runs into the next day.
constexpr std::int64_t kBeforeMidnight = 1700089198;
// One hour east of UTC all year: no zone files needed, and local days differ from UTC ones.
constexpr const char* kZone = "XYZ-1";

// Local time for the test's length, the zone before put back after.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) before_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (before_) ::setenv("TZ", before_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

constexpr engine::TimeUs s(double seconds) { return static_cast<engine::TimeUs>(seconds * 1'000'000); }

// Ana: times tables over two days. 6 x 7 right in 2 s, 2 s and 9 s; 3 x 8 right in 9 s, 9 s and 2 s;
// 4 x 5 missed, then right; 7 x 8 not answered in her last game.
void fillAna(const fs::path& file) {
  MadeStore m(file, kEpoch);
  m.game("Multiply", 1, {{6, 7, 42, 42, Result::Hit, s(2)}, {3, 8, 24, 24, Result::Hit, s(9)}, {4, 5, 20, 21, Result::Miss, s(3)}},
         Outcome::Finished, 100, "x", MadeBonus{5, 6, 30, {28, 30, 32, 36}, 2, true});
  m.nextDay();
  m.game("Multiply", 2, {{6, 7, 42, 42, Result::Hit, s(2)}, {3, 8, 24, 24, Result::Hit, s(9)}, {4, 5, 20, 20, Result::Hit, s(1)}},
         Outcome::Failed, 40, "x");
  m.game("Multiply", 2, {{6, 7, 42, 42, Result::Hit, s(9)}, {3, 8, 24, 24, Result::Hit, s(2)}, {7, 8, 56, std::nullopt, Result::None}},
         Outcome::Left, 30, "x");
}

// Ben: sums, his second game begun two seconds before midnight.
void fillBen(const fs::path& file) {
  MadeStore m(file, kBeforeMidnight - 600);
  m.game("Add", 1, {{2, 3, 5, 5, Result::Hit, s(1)}, {4, 4, 8, 7, Result::Miss, s(3)}}, Outcome::Finished, 12, "+",
         MadeBonus{3, 3, 6, {5, 6, 7, 8}, 1, false});
  m.waitUntil(kBeforeMidnight);
  m.game("Add", 3, {{10, 20, 30, 30, Result::Hit, s(1)}, {15, 15, 30, 30, Result::Hit, s(1)}, {25, 5, 30, 30, Result::Hit, s(1)}},
         Outcome::Finished, 90, "+");
}

// Cleo: a division game she left and a subtraction game that failed.
void fillCleo(const fs::path& file) {
  MadeStore m(file, kEpoch);
  m.game("Division", 1, {{12, 3, 4, 4, Result::Hit, s(1.5)}, {20, 5, 4, 4, Result::Hit, s(1.5)}}, Outcome::Left, 8, "\xC3\xB7");
  m.game("Subtract", 1, {{9, 4, 5, 6, Result::Miss, s(2)}}, Outcome::Failed, 0, "-");
}

// The text of each cell of the table row that begins at `at`, tags taken out.
std::vector<std::string> rowCells(const std::string& html, std::size_t at) {
  const std::string row = html.substr(at, html.find("</tr>", at) - at);
  std::vector<std::string> out;
  static const std::regex cell("<td[^>]*>(.*?)</td>");
  static const std::regex tag("<[^>]*>");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it)
    out.push_back(std::regex_replace((*it)[1].str(), tag, ""));
  return out;
}

std::vector<std::string> rowOf(const std::string& html, const std::string& start) {
  const auto at = html.find(start);
  EXPECT_NE(at, std::string::npos) << start;
  return at == std::string::npos ? std::vector<std::string>{} : rowCells(html, at);
}

class ClassReport : public ::testing::Test {
 protected:
  ClassReport() : zone(kZone), dir("class") {
    for (const char* name : {"ana", "ben", "cleo"}) fs::create_directories(dir.path() / name);
    fillAna(store("ana"));
    fillBen(store("ben"));
    fillCleo(store("cleo"));
  }
  fs::path store(const std::string& child) const { return dir.path() / child / "zorbel.db"; }
  std::vector<report::Source> sources() const {
    return {{"Ana", store("ana")}, {"Ben", store("ben")}, {"Cleo", store("cleo")}};
  }
  // The report of the three written to a file of this name; its text.
  std::string make(const std::string& name, const report::ReportOptions& options = {}) {
    err.str("");
    EXPECT_EQ(report::writeReport(sources(), dir.path() / name, options, err), 0) << err.str();
    return readWhole(dir.path() / name);
  }
  LocalZone zone;
  TempDir dir;
  std::ostringstream err;
};

TEST_F(ClassReport, ClassViewHasEachChildsFiguresAndTheFactsTheyMissMost) {
  const std::string html = make("class.html");
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(html.find("<h1>Zorbel class report</h1>"), std::string::npos);
  EXPECT_NE(html.find("3 children: 17 answers in 7 games."), std::string::npos);
  // Child, games, time played, right answers, median answer time, the level reached of + - x ÷.
  // Ana: 9 questions, 7 right; answer times 1, 2, 2, 2, 3, 9, 9, 9 s; games of 17.5, 13.5 and 14 s.
  EXPECT_EQ(rowOf(html, "<tr data-child=\"Ana\">"),
            (std::vector<std::string>{"Ana", "3", "45 s", "78%", "2.5 s", "&ndash;", "&ndash;", "2", "&ndash;"}));
  // Ben: 5 questions, 4 right, all in 1 s but one in 3 s; games of 7 s and 4.5 s.
  EXPECT_EQ(rowOf(html, "<tr data-child=\"Ben\">"),
            (std::vector<std::string>{"Ben", "2", "12 s", "80%", "1.0 s", "3", "&ndash;", "&ndash;", "&ndash;"}));
  EXPECT_EQ(rowOf(html, "<tr data-child=\"Cleo\">"),
            (std::vector<std::string>{"Cleo", "2", "7 s", "67%", "1.5 s", "&ndash;", "1", "&ndash;", "1"}));
  // Each fact missed once, by one child; Ben's 4 + 4 the slowest of them.
  const auto missed = html.find("<table id=\"class-missed\">");
  ASSERT_NE(missed, std::string::npos);
  const auto first = rowCells(html, html.find("<tr><td", missed));
  EXPECT_EQ(first, (std::vector<std::string>{"4 + 4 = 8", "1", "1", "1"}));
  const std::string table = html.substr(missed, html.find("</table>", missed) - missed);
  for (const char* fact : {"4 x 5 = 20", "7 x 8 = 56", "9 - 4 = 5"}) EXPECT_NE(table.find(fact), std::string::npos) << fact;
  EXPECT_EQ(table.find("6 x 7"), std::string::npos);
  // Then each child's own part, in the order given, each with its own ids.
  const auto ana = html.find("<h2 class=\"child\">Ana</h2>"), ben = html.find("<h2 class=\"child\">Ben</h2>"),
             cleo = html.find("<h2 class=\"child\">Cleo</h2>");
  ASSERT_NE(cleo, std::string::npos);
  EXPECT_LT(missed, ana);
  EXPECT_LT(ana, ben);
  EXPECT_LT(ben, cleo);
  EXPECT_NE(html.find("id=\"facts-3-1\""), std::string::npos);
  EXPECT_NE(html.find("id=\"facts-1-2\""), std::string::npos);
  EXPECT_NE(html.find("id=\"facts-4-3\""), std::string::npos);
}

TEST_F(ClassReport, GamesPlayedListEachGameNewestFirstWithItsBonusQuestion) {
  const std::string html = make("class.html");
  const auto table = html.find("<table class=\"sessions\" id=\"sessions-1\">");
  ASSERT_NE(table, std::string::npos);
  const std::string ana = html.substr(table, html.find("</table>", table) - table);
  // Newest first: the numbers in start order, 3, 2, 1.
  std::vector<std::string> order;
  static const std::regex game("data-game=\"(\\d+)\"");
  for (auto it = std::sregex_iterator(ana.begin(), ana.end(), game); it != std::sregex_iterator(); ++it)
    order.push_back((*it)[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"3", "2", "1"}));
  // When, operation, level, right of asked, bonus, bonus question, score, how it ended.
  EXPECT_EQ(rowOf(ana, "<tr data-game=\"1\">"),
            (std::vector<std::string>{"2023-11-14 23:13", "Multiply", "1", "2 of 3", "right",
                                      "5 x 6 = ? (offered 28, 30, 32, 36; chose 30)", "100", "finished"}));
  EXPECT_EQ(rowOf(ana, "<tr data-game=\"2\">"),
            (std::vector<std::string>{"2023-11-15 23:13", "Multiply", "2", "3 of 3", "&ndash;", "&ndash;", "40",
                                      "failed (a cube reached the bottom)"}));
  EXPECT_EQ(rowOf(ana, "<tr data-game=\"3\">")[7], "left before the end");
  // Ben chose 5 where 3 + 3 = 6.
  const auto benTable = html.find("id=\"sessions-2\"");
  ASSERT_NE(benTable, std::string::npos);
  const auto ben = rowOf(html.substr(benTable), "<tr data-game=\"1\">");
  ASSERT_EQ(ben.size(), 8u);
  EXPECT_EQ(ben[4], "wrong");
  EXPECT_EQ(ben[5], "3 + 3 = ? (offered 5, 6, 7, 8; chose 5)");
}

// The status of each square of Ana's times table that holds an answer.
std::map<std::string, std::string> anaStatus(const std::string& html) {
  const auto map = html.find("id=\"facts-3-1\"");
  const std::string svg = html.substr(map, html.find("</svg>", map) - map);
  std::map<std::string, std::string> out;
  static const std::regex cell("data-row=\"(\\d+)\" data-col=\"(\\d+)\" data-asked=\"\\d+\" data-right=\"\\d+\" "
                               "data-status=\"([a-z-]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator(); ++it)
    out[(*it)[1].str() + "x" + (*it)[2].str()] = (*it)[3];
  return out;
}

TEST_F(ClassReport, TimesTableTellsKnownFactsFromSlowAndMissedOnesAtTheFluencyTimeAsked) {
  const std::string html = make("class.html");
  EXPECT_EQ(anaStatus(html), (std::map<std::string, std::string>{
                                 {"6x7", "known"}, {"3x8", "slow"}, {"4x5", "slow"}, {"7x8", "missed"}}));
  // The times table, row and column for every number from 2 to 12, whatever was asked.
  const auto map = html.find("id=\"facts-3-1\"");
  const std::string svg = html.substr(map, html.find("</svg>", map) - map);
  EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') - 1, 11 + 11 * (1 + 11)) << svg.substr(0, 400);
  EXPECT_NE(html.find("Fluency time: 3 s."), std::string::npos);
  // Of the four facts met one is known at 3 s; on the first day, none of three.
  EXPECT_EQ(rowOf(html, "<tr data-op=\"3\">"),
            (std::vector<std::string>{"Multiply", "4", "1", "25%", "up 25 points, from 0% on 2023-11-14"}));
  report::ReportOptions slow;
  slow.fluencySeconds = 10;
  const std::string patient = make("patient.html", slow);
  EXPECT_NE(patient.find("Fluency time: 10 s."), std::string::npos);
  EXPECT_EQ(anaStatus(patient), (std::map<std::string, std::string>{
                                    {"6x7", "known"}, {"3x8", "known"}, {"4x5", "slow"}, {"7x8", "missed"}}));
  // On the first day each fact had one answer, none known; at the end two of four.
  EXPECT_EQ(rowOf(patient, "<tr data-op=\"3\">"),
            (std::vector<std::string>{"Multiply", "4", "2", "50%", "up 50 points, from 0% on 2023-11-14"}));
}

// The rows of the table folded under a summary, heads and cells alike.
std::vector<std::vector<std::string>> foldedTable(const std::string& html, const std::string& summary) {
  const auto at = html.find("<summary>" + summary + "</summary>");
  EXPECT_NE(at, std::string::npos) << summary;
  if (at == std::string::npos) return {};
  const std::string part = html.substr(at, html.find("</details>", at) - at);
  std::vector<std::vector<std::string>> rows;
  for (auto tr = part.find("<tr>"); tr != std::string::npos; tr = part.find("<tr>", tr + 1)) {
    std::string row = part.substr(tr, part.find("</tr>", tr) - tr);
    row = std::regex_replace(row, std::regex("<th[^>]*>"), "<td>");
    rows.push_back(rowCells(std::regex_replace(row, std::regex("</th>"), "</td>") + "</tr>", 0));
  }
  return rows;
}

TEST_F(ClassReport, EachChartAndFactMapIsFollowedByItsFiguresAsATable) {
  const std::string html = make("class.html");
  // Ana's second day has no finished game, so no best score; her right answers are 2 of 3, then 5 of 6.
  EXPECT_EQ(foldedTable(html, "Best score per day, as a table"),
            (std::vector<std::vector<std::string>>{{"Day", "Multiply"}, {"2023-11-14", "100"}, {"2023-11-15", "&ndash;"}}));
  EXPECT_EQ(foldedTable(html, "Right answers per day, as a table"),
            (std::vector<std::vector<std::string>>{{"Day", "Multiply"}, {"2023-11-14", "67%"}, {"2023-11-15", "83%"}}));
  // Only the squares asked, in reading order, each with what its last answers say.
  EXPECT_EQ(foldedTable(html, "The squares of the Multiply fact map, as a table"),
            (std::vector<std::vector<std::string>>{{"First factor", "Second factor", "Asked", "Right", "What the last answers say"},
                                                   {"3", "8", "3", "3", "right but slow"},
                                                   {"4", "5", "2", "1", "right but slow"},
                                                   {"6", "7", "3", "3", "known"},
                                                   {"7", "8", "1", "0", "missed last time"}}));
  // A division square is its divisor and quotient, as the map places it: Cleo's 12 / 3 = 4 and 20 / 5 = 4,
  // each answered once, so not yet known.
  EXPECT_EQ(foldedTable(html, "The squares of the Division fact map, as a table"),
            (std::vector<std::vector<std::string>>{{"Divisor", "Quotient", "Asked", "Right", "What the last answers say"},
                                                   {"3", "4", "1", "1", "right but slow"},
                                                   {"5", "4", "1", "1", "right but slow"}}));
  // Every chart and map has its table; each sits in a box that scrolls, inside the page's one main landmark.
  const auto count = [&](const std::string& what) {
    std::ptrdiff_t n = 0;
    for (auto at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<details class=\"data\">"), count("<svg class=\"chart\"") + count("<svg class=\"factmap\""));
  EXPECT_EQ(count("<table"), count("<div class=\"wide\" tabindex=\"0\">\n<table"));
  EXPECT_EQ(count("<main>"), 1);
  EXPECT_LT(html.find("<main>"), html.find("<h1>"));
  EXPECT_LT(html.rfind("</table>"), html.find("</main>"));
}

// The number on each square against the square's colour, as drawn.
TEST_F(ClassReport, EveryFactMapCountReadsAtFourAndAHalfToOneOnItsSquare) {
  const std::string html = make("class.html");
  static const std::regex square("data-status=\"([a-z-]+)\">.*?<rect [^>]*fill=\"(#[0-9a-fA-F]+)\"/>.*?"
                                 "<text [^>]*fill=\"(#[0-9a-fA-F]+)\">");
  std::set<std::string> statuses;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), square); it != std::sregex_iterator(); ++it) {
    statuses.insert((*it)[1]);
    EXPECT_GE(report::colours::contrastRatio((*it)[2].str(), (*it)[3].str()), 4.5) << (*it)[0];
  }
  EXPECT_EQ(statuses, (std::set<std::string>{"known", "slow", "missed"}));
}

// Ben's rows as a spreadsheet gets them: his second game across midnight keeps its number.
const std::vector<std::vector<std::string>> kBenRows{
    {"Ben", "1", "1", "2023-11-15T23:49:58+01:00", "Add", "1", "2", "+", "3", "5", "5", "hit", "1000"},
    {"Ben", "1", "2", "2023-11-15T23:49:59+01:00", "Add", "1", "4", "+", "4", "8", "7", "miss", "3000"},
    {"Ben", "2", "1", "2023-11-15T23:59:58+01:00", "Add", "3", "10", "+", "20", "30", "30", "hit", "1000"},
    {"Ben", "2", "2", "2023-11-15T23:59:59+01:00", "Add", "3", "15", "+", "15", "30", "30", "hit", "1000"},
    {"Ben", "2", "3", "2023-11-16T00:00:01+01:00", "Add", "3", "25", "+", "5", "30", "30", "hit", "1000"},
};

TEST_F(ClassReport, CsvHasThePlayerFirstLocalTimesWithTheirOffsetAndGameNumbersPerPlayer) {
  const std::string csv = make("answers.csv");
  EXPECT_EQ(csv.rfind("player,game,turn,time,operation,level,a,sign,b,answer,marked,result,answer_ms\r\n", 0), 0u);
  const auto records = csvRecords(csv);
  ASSERT_EQ(records.size(), 1u + 9 + 5 + 3);
  // Ana's nine, her games 1, 1, 1, 2, 2, 2, 3, 3, 3; then Ben's; then Cleo's.
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[1 + i][0], "Ana");
    EXPECT_EQ(records[1 + i][1], std::to_string(1 + i / 3));
    EXPECT_EQ(records[1 + i][2], std::to_string(1 + i % 3));
  }
  EXPECT_EQ(records[1][3], "2023-11-14T23:13:20+01:00");
  for (std::size_t i = 0; i < kBenRows.size(); ++i) EXPECT_EQ(records[10 + i], kBenRows[i]) << i;
  EXPECT_EQ(records[15], (std::vector<std::string>{"Cleo", "1", "1", "2023-11-14T23:13:20+01:00", "Division", "1", "12",
                                                   "\xC3\xB7", "3", "4", "4", "hit", "1500"}));
  EXPECT_EQ(records[17][0], "Cleo");
  EXPECT_EQ(records[17][1], "2");
  // No byte-order mark unless asked for, then only that in front.
  report::ReportOptions excel;
  excel.excel = true;
  EXPECT_EQ(make("excel.csv", excel), "\xEF\xBB\xBF" + csv);
}

TEST_F(ClassReport, GamesCsvHasOneLinePerGameWithScoreOutcomeAndBonus) {
  report::ReportOptions games;
  games.games = true;
  const auto records = csvRecords(make("games.csv", games));
  ASSERT_EQ(records.size(), 1u + 3 + 2 + 2);
  EXPECT_EQ(records[0], (std::vector<std::string>{"player", "game", "started", "ended", "operation", "level",
                                                 "questions", "right", "score", "outcome", "bonus", "bonus_question",
                                                 "bonus_answer", "bonus_offered", "bonus_chosen"}));
  // Ana's first game: three turns of 2.5, 9.5 and 3.5 s, then the bonus question in 2 s.
  EXPECT_EQ(records[1], (std::vector<std::string>{"Ana", "1", "2023-11-14T23:13:20+01:00", "2023-11-14T23:13:37+01:00",
                                                 "Multiply", "1", "3", "2", "100", "finished", "right", "5 x 6", "30",
                                                 "28 30 32 36", "30"}));
  EXPECT_EQ(records[3][9], "left");
  EXPECT_EQ(records[3][10], "");
  EXPECT_EQ(records[4][10], "wrong");
  EXPECT_EQ(records[4][14], "5");
  // Across midnight: begun on the 15th, ended on the 16th.
  EXPECT_EQ(records[5][2], "2023-11-15T23:59:58+01:00");
  EXPECT_EQ(records[5][3], "2023-11-16T00:00:02+01:00");
  EXPECT_EQ(records[7][9], "failed");
}

TEST_F(ClassReport, SinceAndUntilLimitEveryPartAndAGameStaysOnTheDayItBegan) {
  struct Case {
    const char* since;
    const char* until;
    std::vector<std::string> players;  // of the CSV's answer lines, in order
    const char* says;
  };
  const Case cases[] = {
      // Ben's late game begun on the 15th: all of it, its answer past midnight too.
      {"2023-11-15", "2023-11-15", {"Ana", "Ana", "Ana", "Ana", "Ana", "Ana", "Ben", "Ben", "Ben", "Ben", "Ben"},
       "only the games begun from 2023-11-15 to 2023-11-15"},
      {"2023-11-16", nullptr, {}, "only the games begun from 2023-11-16 to the last game"},
      {nullptr, "2023-11-14", {"Ana", "Ana", "Ana", "Cleo", "Cleo", "Cleo"},
       "only the games begun from the first game to 2023-11-14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.since ? c.since : "-") + " " + (c.until ? c.until : "-"));
    report::ReportOptions options;
    if (c.since) options.span.since = report::parseIsoDate(c.since);
    if (c.until) options.span.until = report::parseIsoDate(c.until);
    std::vector<std::string> players;
    const auto records = csvRecords(make("span.csv", options));
    for (std::size_t i = 1; i < records.size(); ++i) players.push_back(records[i][0]);
    EXPECT_EQ(players, c.players);
    const std::string html = make("span.html", options);
    EXPECT_NE(html.find(c.says), std::string::npos);
    const int answers = static_cast<int>(c.players.size());
    EXPECT_NE(html.find(": " + std::to_string(answers) + (answers == 1 ? " answer in " : " answers in ")),
              std::string::npos);
    // A child with nothing in the span still has a part, which says so.
    if (std::count(players.begin(), players.end(), "Cleo") == 0) {
      EXPECT_NE(html.find("<p id=\"nothing-3\">No games in the days this report covers.</p>"), std::string::npos);
    }
  }
}

TEST_F(ClassReport, AFolderWithoutAStoreIsNamedAndLeftOutAndNoneReadableExitsOne) {
  fs::create_directories(dir.path() / "dan");
  auto given = sources();
  given.push_back({"Dan", dir.path() / "dan" / "zorbel.db"});
  ASSERT_EQ(report::writeReport(given, dir.path() / "four.html", {}, err), 0);
  const std::string said = err.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("left out of the report: Dan: "), std::string::npos) << said;
  EXPECT_NE(said.find((dir.path() / "dan").string()), std::string::npos) << said;
  const std::string html = readWhole(dir.path() / "four.html");
  EXPECT_NE(html.find("3 children:"), std::string::npos);
  EXPECT_EQ(html.find("Dan"), std::string::npos);

  err.str("");
  const std::vector<report::Source> none{{"Dan", dir.path() / "dan" / "zorbel.db"},
                                         {"Eve", dir.path() / "eve" / "zorbel.db"}};
  EXPECT_EQ(report::writeReport(none, dir.path() / "none.html", {}, err), 1);
  const std::string noneSaid = err.str();
  EXPECT_EQ(std::count(noneSaid.begin(), noneSaid.end(), '\n'), 3) << noneSaid;
  EXPECT_NE(noneSaid.find("none of the 2 data folders can be read"), std::string::npos) << noneSaid;
  EXPECT_FALSE(fs::exists(dir.path() / "none.html"));
}

TEST_F(ClassReport, OneChildGivesTheOnePageWithTheNameAtTheTop) {
  err.str("");
  ASSERT_EQ(report::writeReport({{"Ana", store("ana")}}, dir.path() / "ana.html", {}, err), 0) << err.str();
  const std::string html = readWhole(dir.path() / "ana.html");
  EXPECT_NE(html.find("<h1>Zorbel progress report for Ana</h1>"), std::string::npos);
  EXPECT_NE(html.find("9 answers in 3 games, from 2023-11-14 to 2023-11-15."), std::string::npos);
  EXPECT_EQ(html.find("id=\"class"), std::string::npos);
  EXPECT_NE(html.find("id=\"facts-3\""), std::string::npos);
}

TEST(LocalTime, OffsetsEastAndWestWithTheirMinutesAndTheDayTheyFallOn) {
  struct Case {
    const char* zone;
    const char* iso;
    const char* day;
  };
  // 2023-11-14 22:13:20 UTC.
  const Case cases[] = {
      {"UTC0", "2023-11-14T22:13:20+00:00", "2023-11-14"},
      {"XYZ-1", "2023-11-14T23:13:20+01:00", "2023-11-14"},
      {"IST-5:30", "2023-11-15T03:43:20+05:30", "2023-11-15"},
      {"NST+3:30", "2023-11-14T18:43:20-03:30", "2023-11-14"},
      {"BIT+12", "2023-11-14T10:13:20-12:00", "2023-11-14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    LocalZone zone(c.zone);
    EXPECT_EQ(report::isoLocal(kEpoch * 1000 + 999), c.iso);
    EXPECT_EQ(report::dayText(report::localDay(kEpoch * 1000)), c.day);
    EXPECT_EQ(report::parseIsoDate(c.day), report::localDay(kEpoch * 1000));
  }
  // Dates that the calendar has and has not.
  EXPECT_EQ(report::parseIsoDate("1970-01-01"), 0);
  EXPECT_EQ(report::parseIsoDate("2024-02-29"), 19782);
  for (const char* bad : {"2023-02-29", "2100-02-29", "2024-04-31", "2024-00-10", "2024-1-10", "2024-01-1a", "+024-01-10",
                          "2024/01/10", "1969-12-31", ""})
    EXPECT_EQ(report::parseIsoDate(bad), std::nullopt) << bad;
}

// ---- printed by Chromium ----

// Each page's text as pdftotext lays it out.
std::vector<std::string> pdfPages(const fs::path& pdf, const fs::path& work) {
  std::vector<std::string> pages;
  for (int page = 1;; ++page) {
    const fs::path text = work / ("page" + std::to_string(page) + ".txt");
    const std::string cmd = "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                            shellQuote(pdf.string()) + " " + shellQuote(text.string()) + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(text)) break;
    pages.push_back(readWhole(text));
    fs::remove(text);
  }
  return pages;
}

std::string trimmed(const std::string& line) {
  const auto a = line.find_first_not_of(" \t\f");
  if (a == std::string::npos) return "";
  return line.substr(a, line.find_last_not_of(" \t\f") - a + 1);
}

TEST_F(ClassReport, PrintedOnA4NoHeadingEndsAPageAndNoFactMapIsSplit) {
  const auto exe = findChromium();
  if (!exe) GTEST_SKIP() << "chromium is not installed (tools/setup-debian.sh test)";
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext is not installed (poppler-utils: tools/setup-debian.sh test)";
  const std::string html = make("class.html");
  std::set<std::string> headings;
  static const std::regex heading("<h[1-3][^>]*>(.*?)</h[1-3]>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), heading); it != std::sregex_iterator(); ++it)
    headings.insert((*it)[1]);
  ASSERT_GE(headings.size(), 10u);
  const fs::path pdf = dir.path() / "class.pdf";
  chromium(*exe, dir.path() / "class.html", "--no-pdf-header-footer --print-to-pdf=" + shellQuote(pdf.string()), dir.path());
  const auto pages = pdfPages(pdf, dir.path());
  // The class view, then each child from a page of its own.
  ASSERT_GE(pages.size(), 4u);
  EXPECT_NE(pages[0].find("The class"), std::string::npos);
  EXPECT_NE(pages[0].find("Facts the class misses most"), std::string::npos);
  // The class view as printed: each child's row with its figures, the operations' levels in order.
  // Spaces go: the layout may close the gap between a right-aligned number and its unit.
  const auto squeezed = [](const std::string& text) { return std::regex_replace(text, std::regex("[ \t]+"), ""); };
  const std::string first = squeezed(pages[0]);
  for (const char* row : {"\nAna345s78%2.5s\u2013\u20132\u2013\n", "\nBen212s80%1.0s3\u2013\u2013\u2013\n",
                          "\nCleo27s67%1.5s\u20131\u20131\n"})
    EXPECT_NE(first.find(row), std::string::npos) << row << first;
  // The browser reads each square's status and the games played as written.
  const std::string dom = chromium(*exe, dir.path() / "class.html", "--dump-dom", dir.path());
  EXPECT_EQ(anaStatus(dom),
            (std::map<std::string, std::string>{{"6x7", "known"}, {"3x8", "slow"}, {"4x5", "slow"}, {"7x8", "missed"}}));
  EXPECT_EQ(rowOf(dom, "<tr data-game=\"1\">"),
            (std::vector<std::string>{"2023-11-14 23:13", "Multiply", "1", "2 of 3", "right",
                                      "5 x 6 = ? (offered 28, 30, 32, 36; chose 30)", "100", "finished"}));
  int fromTop = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<std::string> lines;
    std::stringstream in(pages[p]);
    for (std::string line; std::getline(in, line);)
      if (!trimmed(line).empty()) lines.push_back(trimmed(line));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(headings.count(lines.back()), 0u) << "the page ends with the heading " << lines.back();
    for (const char* child : {"Ana", "Ben", "Cleo"}) fromTop += lines.front() == child ? 1 : 0;
    // Every map on the page has its legend there too.
    const auto count = [&](const std::string& what) {
      int n = 0;
      for (const std::string& l : lines) n += l.find(what) != std::string::npos ? 1 : 0;
      return n;
    };
    EXPECT_EQ(count("Fact map: "), count("not asked yet"));
  }
  EXPECT_EQ(fromTop, 3);
}


// ---- axe-core in Chromium ----

TEST_F(ClassReport, ClassAndSingleChildPagesPassAxeAtAPhonesAndADesktopsWidth) {
  if (!findChromium()) GTEST_SKIP() << "chromium is not installed (tools/setup-debian.sh test)";
  if (std::system("node --experimental-websocket -e \"process.exit(typeof WebSocket === 'function' ? 0 : 1)\""
                  " >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no node 20.10 or later on PATH (the browser driver needs its WebSocket)";
  make("class.html");
  ASSERT_EQ(report::writeReport(std::vector<report::Source>{{"Ana", store("ana")}}, dir.path() / "ana.html", {}, err), 0)
      << err.str();
  const fs::path script = fs::path(__FILE__).parent_path() / "axe_report.js";
  const fs::path said = dir.path() / "axe.txt";
  const std::string cmd = "node --experimental-websocket " + shellQuote(script.string()) + " " +
                          shellQuote((dir.path() / "class.html").string()) + " " +
                          shellQuote((dir.path() / "ana.html").string()) + " > " + shellQuote(said.string()) + " 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = readWhole(said);
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) GTEST_SKIP() << out;
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
  // Each page at each width was judged, and none broke a rule, grew wider than the screen or drew text below 11 px.
  std::vector<std::string> judged;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    static const std::regex verdict("^\\{\"ok\":(true|false),\"page\":\"([a-z]+)\\.html\",\"width\":([0-9]+),");
    std::smatch m;
    if (!std::regex_search(line, m, verdict)) continue;
    judged.push_back(m[2].str() + "@" + m[3].str());
    EXPECT_EQ(m[1], "true") << line;
  }
  EXPECT_EQ(judged, (std::vector<std::string>{"class@390", "class@1280", "ana@390", "ana@1280"})) << out;
}

}  // namespace
}  // namespace zorbel::testing
