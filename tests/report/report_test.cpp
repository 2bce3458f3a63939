// The report from stores of known content: bad input, hand-edited rows, and the page in a browser.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "engine/sdl/pixel_image.hpp"
#include "child_process.hpp"
#include "game/operations.hpp"
#include "report/colours.hpp"
#include "report_fixture.hpp"
#include "temp_dir.hpp"

namespace zorbel::testing {
namespace {

namespace fs = std::filesystem;
using progress::Outcome;
using progress::Result;

// 1700000000 is 14 November 2023, 22:13 UTC. No time zone moves it out of that month, so the page
// test can look for "2023-11-" but not for a day.
constexpr std::int64_t kEpoch = 1700000000;

// Counts line ends: a one-line message that lacks its final newline comes to 0 and fails the tests
// that want 1.
std::ptrdiff_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Three games over two days: Add with a miss, Multiply with a fact left alone.
void fillKnown(const fs::path& file) {
  // Later tests count on these exact rows: 4 + 2 + 1 = 7 answers in 3 games. A change here moves
  // the page's totals, percentages and medians and the number of rows skipped after the hand
  // edits.
  MadeStore m(file, kEpoch);
  // A row holds a, b, the right answer, the marked one (nullopt when left alone), the result and,
  // in some rows, the time to the mark in microseconds: 900'000 shows on the page as 0.9 s.
  m.game("Add", 1,
         {{3, 4, 7, 7, Result::Hit}, {5, 8, 13, 12, Result::Miss}, {2, 9, 11, std::nullopt, Result::None},
          {6, 6, 12, 12, Result::Hit, 2'500'000}},
         Outcome::Finished, 60, "+");
  m.nextDay();
  // Neither this game nor the next is finished, so their scores of 20 and 70 must not appear as a
  // best on the page.
  m.game("Multiply", 1, {{4, 8, 32, 32, Result::Hit, 900'000}, {7, 6, 42, std::nullopt, Result::None}},
         Outcome::Failed, 20, "x");
  m.game("Add", 2, {{30, 40, 70, 70, Result::Hit}}, Outcome::Left, 70, "+");
}

// GoogleTest builds a new fixture for each test, so neither the folder nor the collected messages
// pass from one test to another.
class ReportTest : public ::testing::Test {
 protected:
  ReportTest() : dir("report") {}
  fs::path store() const { return dir.path() / "zorbel.db"; }
  int run(const fs::path& out) {
    // Without this, messages of an earlier run in the same test would add up and break the checks
    // for exactly one line.
    err.str("");
    return report::writeReport(store(), out, err);
  }
  // Files in the folder other than the store's own.
  std::vector<std::string> otherFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // Matches by prefix, because SQLite may keep companions such as zorbel.db-journal or
      // zorbel.db-wal beside the database.
      if (name.rfind("zorbel.db", 0) != 0) out.push_back(name);
    }
    return out;
  }
  TempDir dir;
  std::ostringstream err;
};

TEST_F(ReportTest, StoresThatCannotGiveAReportSayWhyInOneLine) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, 1, "no saved data"},
      {"not a database",
       [](const fs::path& f) {
         std::ofstream(f, std::ios::binary) << std::string(8192, 'z');
       },
       1, "cannot be read"},
      {"made before answers were kept",
       [](const fs::path& f) {
         engine::Log log;
         log.setSink({});
         auto s = engine::Store::open(f, log);
         auto box = s->openBox("scores");
         box.store("addLevel1", 5);
         box.save();
       },
       1, "keeps no answers yet"},
      {"no answers yet",
       [](const fs::path& f) {
         engine::Log log;
         log.setSink({});
         progress::Recorder::createTables(*engine::Store::open(f, log));
       },
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    c.make(store());
    EXPECT_EQ(run(dir.path() / "r.html"), c.status);
    const std::string said = err.str();
    if (c.status == 0) {
      EXPECT_EQ(said, "");
      EXPECT_NE(readWhole(dir.path() / "r.html").find("Nothing yet"), std::string::npos);
      EXPECT_EQ(run(dir.path() / "r.csv"), 0);
      EXPECT_EQ(readWhole(dir.path() / "r.csv"),
                "player,game,turn,time,operation,level,a,sign,b,answer,marked,result,answer_ms\r\n");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_TRUE(otherFiles().empty());
    }
  }
}

TEST_F(ReportTest, PathThatCannotBeWrittenExitsTwoAndLeavesNothing) {
  // The store is good, so the status of 2 can come only from the output path.
  fillKnown(store());
  // A folder that does not exist, and a name that is a folder already.
  fs::create_directories(dir.path() / "taken.html");
  for (const fs::path& out : {dir.path() / "missing" / "r.html", dir.path() / "taken.html"}) {
    SCOPED_TRACE(out.string());
    EXPECT_EQ(run(out), 2);
    EXPECT_EQ(lines(err.str()), 1) << err.str();
    EXPECT_NE(err.str().find("cannot be written"), std::string::npos) << err.str();
  }
  // The folder taken.html was made by this test. Any temporary file, or a "missing" folder created
  // on the way, would add a second name.
  EXPECT_EQ(otherFiles(), std::vector<std::string>{"taken.html"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "taken.html"));
  // A name that asks for no known format.
  EXPECT_EQ(run(dir.path() / "r.txt"), 2);
  EXPECT_FALSE(fs::exists(dir.path() / "r.txt"));
}

// A parent reading a child's store in a folder they may not write: the store is read as it
// stands; a store they may not read at all is said so in plain words.
TEST_F(ReportTest, AStoreInAFolderTheReaderCannotWriteIsReportedAndAnUnreadableOneSaysSo) {
  TempDir outDir("report-out");
  fs::permissions(outDir.path(), fs::perms::all);
  const struct {
    const char* name;
    fs::perms storePerms;
    int status;
    const char* says;
  } cases[] = {
      {"readable store", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read, 0, ""},
      {"store only its owner may read", fs::perms::owner_read | fs::perms::owner_write, 1,
       "this user may not read it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    fillKnown(store());
    fs::permissions(store(), c.storePerms);
    const fs::path out = outDir.path() / "r.csv", expected = outDir.path() / "expected.csv";
    fs::remove(out);
    ASSERT_EQ(report::writeReport(store(), expected, err), 0) << err.str();
    for (const char* j : {"-wal", "-shm"}) fs::remove(store().string() + j);
    const std::string result = inReadOnlyFolder(dir.path(), [&]() -> std::string {
      // Only the owner of the store passes its own permissions; a parent is another user.
      if (c.status != 0 && std::ifstream(store())) return "skip";
      std::ostringstream said;
      const int status = report::writeReport(store(), out, said);
      if (status != c.status) return "status " + std::to_string(status) + ": " + said.str();
      if (c.status == 0) return readWhole(out) == readWhole(expected) ? "" : "the report differs: " + readWhole(out);
      if (said.str().find(c.says) == std::string::npos || lines(said.str()) != 1) return "said: " + said.str();
      return "";
    });
    if (result == "skip") GTEST_SKIP() << "this user can write or read everything here";
    EXPECT_EQ(result, "");
    EXPECT_EQ(otherFiles(), std::vector<std::string>{}) << "the store's folder gained a file";
  }
}

// The report is a file like any other program's: as open as the umask lets it be.
TEST_F(ReportTest, TheReportFileFollowsTheUmask) {
  fillKnown(store());
  for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    const fs::path out = dir.path() / "r.html";
    fs::remove(out);
    const mode_t before = ::umask(mask);
    const int status = run(out);
    ::umask(before);
    ASSERT_EQ(status, 0) << err.str();
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  }
}

TEST_F(ReportTest, HandEditedRowsOutOfRangeAreSkippedWithOneLineNamingHowMany) {
  fillKnown(store());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
    const char* edits =
        "UPDATE answers SET level = 99 WHERE game = (SELECT game FROM answers WHERE a = 3);"  // 4 rows
        "UPDATE answers SET result = 'maybe' WHERE a = 4;"
        "UPDATE answers SET a = 'seven' WHERE a = 30;"
        "UPDATE games SET outcome = 'won' WHERE level = 2;";
    EXPECT_EQ(sqlite3_exec(db, edits, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_EQ(run(dir.path() / "r.csv"), 0);
  EXPECT_EQ(lines(err.str()), 1) << err.str();
  EXPECT_NE(err.str().find("skipped 7 rows"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("answers 6, games 1"), std::string::npos) << err.str();
  const auto records = csvRecords(readWhole(dir.path() / "r.csv"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][6], "7");
  EXPECT_EQ(records[1][11], "none");
}

TEST_F(ReportTest, PageSumsUpEachOperationAndLevelAndFetchesNothing) {
  fillKnown(store());
  ASSERT_EQ(run(dir.path() / "r.html"), 0) << err.str();
  const std::string html = readWhole(dir.path() / "r.html");
  // The rows below follow from fillKnown. Add level 1 has 2 hits in 4 questions, so 50%: the one
  // left alone counts as asked. Its 2.5 s hit is the slowest of three marks, so the median stays
  // at 1.5 s.
  EXPECT_NE(html.find("7 answers in 3 games, from 2023-11-"), std::string::npos);
  // Games, best (finished games only), questions, accuracy, median time to a mark.
  EXPECT_NE(html.find("<td class=\"l\">Add</td><td>1</td><td>1</td><td>60</td><td>4</td><td>50%</td><td>1.5 s</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"l\">Multiply</td><td>1</td><td>1</td><td>&ndash;</td><td>2</td><td>50%</td><td>0.9 s</td>"),
            std::string::npos);
  // The match stops before the median, so the default time of a row is not tested here.
  EXPECT_NE(html.find("<td class=\"l\">Add</td><td>2</td><td>1</td><td>&ndash;</td><td>1</td><td>100%</td>"),
            std::string::npos);
  // The division sign and every other sign are written as text; nothing is fetched or run.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // Even a namespace address inside the SVG would fail this.
  EXPECT_EQ(html.find("http"), std::string::npos);
  // Equal positions mean the first url( is the reference to the gradient within the page. With no
  // url( at all, both are npos and also equal.
  EXPECT_EQ(html.find("url("), html.find("url(#viridis)"));
  // The multiplication table: 4 x 8 right, 7 x 6 not.
  EXPECT_NE(html.find("data-row=\"4\" data-col=\"8\" data-asked=\"1\" data-right=\"1\""), std::string::npos);
  EXPECT_NE(html.find("data-row=\"7\" data-col=\"6\" data-asked=\"1\" data-right=\"0\""), std::string::npos);
}

// ---- colours ----

TEST(ReportColours, LuminanceAndContrastAreWcagsAndEveryColourGetsTheInkThatReadsBest) {
  using namespace report::colours;
  // Known ratios: the ends of the scale, a grey, and two a brightness rule once put white on.
  struct Case {
    const char *a, *b;
    double ratio;
  };
  for (const Case& c : {Case{"#000", "#FFFFFF", 21.0}, Case{"#777777", "#fff", 4.48}, Case{"#21918c", "#fff", 3.82},
                        Case{"#3ab776", "#ffffff", 2.56}, Case{"#3AB776", "#000000", 8.21}, Case{"#abc", "#aabbcc", 1.0}})
    EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a << " on " << c.b;
  // Malformed colours read as black rather than anything brighter.
  for (const char* bad : {"", "#", "fff", "#ffff", "#gggggg", "#fffffff"}) EXPECT_EQ(relativeLuminance(bad), 0.0) << bad;
  // Every colour of every scale the page draws: the ink chosen beats the other and reads at 4.5 : 1.
  std::vector<std::string_view> all(kStatuses.begin(), kStatuses.end());
  for (const auto& op : game::kOperations) all.push_back(op.lineColour);
  for (std::string_view colour : all) {
    const std::string_view ink = inkOn(colour), other = ink == kBlack ? kWhite : kBlack;
    EXPECT_GE(contrastRatio(colour, ink), 4.5) << colour;
    EXPECT_GE(contrastRatio(colour, ink), contrastRatio(colour, other)) << colour;
  }
}

// ---- in a real browser ----

TEST_F(ReportTest, PageDrawsItsChartsInChromiumWithNoConsoleErrors) {
  const auto exe = findChromium();
  if (!exe) GTEST_SKIP() << "chromium is not installed (tools/setup-debian.sh test)";
  fillKnown(store());
  const fs::path page = dir.path() / "report.html";
  ASSERT_EQ(run(page), 0) << err.str();

  const fs::path shot = dir.path() / "shot.png";
  const std::string said = chromium(*exe, page,
                                    "--enable-logging=stderr --v=0 --hide-scrollbars --window-size=800,3000"
                                    " --screenshot=" + shellQuote(shot.string()),
                                    dir.path());
  EXPECT_EQ(said.find("CONSOLE"), std::string::npos) << said;
  std::string why;
  auto img = engine::readPng(shot, why);
  ASSERT_TRUE(img) << why;
  // Pixels of each chart's line colours, and of both ends of the fact maps' colour scale.
  const auto count = [&](int r, int g, int b) {
    int n = 0;
    for (const auto& p : img->pixels) n += std::abs(p.r - r) < 12 && std::abs(p.g - g) < 12 && std::abs(p.b - b) < 12;
    return n;
  };
  EXPECT_GT(count(0x00, 0x72, 0xB2), 100) << "Add's line and markers";
  EXPECT_GT(count(0x00, 0x9E, 0x73), 50) << "Multiply's markers";
  EXPECT_GT(count(0xBB, 0x55, 0x66), 400) << "facts missed last time";
  EXPECT_GT(count(0xDD, 0xAA, 0x33), 400) << "facts right, not yet known";

  const std::string dom = chromium(*exe, page, "--dump-dom", dir.path());
  std::ptrdiff_t svgs = 0;
  for (auto at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1)) ++svgs;
  // Two charts, and per operation a fact map and its scale.
  EXPECT_EQ(svgs, 2 + 2 * 2) << dom.substr(0, 2000);
}

}  // namespace
}  // namespace zorbel::testing
