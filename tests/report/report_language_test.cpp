// The report in the game's language: dates as the language writes them, counts in its plural forms, the
// operations by their captions, and the CSV the same in every language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "report/report_words.hpp"
#include "report_fixture.hpp"
#include "shell/language.hpp"
#include "temp_dir.hpp"

namespace zorbel::testing {
namespace {

namespace fs = std::filesystem;
using progress::Outcome;
using progress::Result;

// 2023-11-14 23:13:20, a Tuesday, one hour east of UTC.
constexpr std::int64_t kEpoch = 1700000000;

// The language's catalogue from the build, English again afterwards.
class InLanguage {
 public:
  explicit InLanguage(const std::string& language) {
    const fs::path dir = shell::findLocaleDir(nullptr, ZORBEL_TEST_ASSET_DIR);
    in_use_ = shell::useLanguage(language, dir, [](const std::string& line) { ADD_FAILURE() << line; });
  }
  ~InLanguage() { shell::useLanguage("en", {}, [](const std::string&) {}); }
  const std::string& inUse() const { return in_use_; }

 private:
  std::string in_use_;
};

class ReportLanguage : public ::testing::Test {
 protected:
  ReportLanguage() : dir("lang") {
    if (const char* old = std::getenv("TZ")) zone_ = old;
    ::setenv("TZ", "XYZ-1", 1);
    ::tzset();
    // Two days of times tables, five answers in two games: on the first day three facts met, none known;
    // on the second 6 x 7 is known (two quick right answers), 3 x 8 and 4 x 5 are not.
    MadeStore m(store(), kEpoch);
    m.game("Multiply", 1,
           {{6, 7, 42, 42, Result::Hit, 1'000'000}, {3, 8, 24, 24, Result::Hit, 1'000'000}, {4, 5, 20, 21, Result::Miss}},
           Outcome::Finished, 30, "x");
    m.nextDay();
    m.game("Multiply", 1, {{6, 7, 42, 42, Result::Hit, 1'000'000}, {3, 8, 24, 25, Result::Miss}}, Outcome::Failed, 10, "x");
  }
  ~ReportLanguage() override {
    if (zone_) ::setenv("TZ", zone_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  fs::path store() const { return dir.path() / "zorbel.db"; }
  std::string make(const std::string& name, const std::string& language) {
    report::ReportOptions options;
    options.language = language;
    std::ostringstream err;
    EXPECT_EQ(report::writeReport({{"", store()}}, dir.path() / name, options, err), 0) << err.str();
    return readWhole(dir.path() / name);
  }
  TempDir dir;

 private:
  std::optional<std::string> zone_;
};

// The text of the element that opens with `start`, up to its closing tag, tags taken out.
std::string textAt(const std::string& html, const std::string& start, const std::string& end) {
  const auto at = html.find(start);
  if (at == std::string::npos) return "(no " + start + ")";
  const auto from = at + start.size();
  return std::regex_replace(html.substr(from, html.find(end, from) - from), std::regex("<[^>]*>"), "");
}

TEST_F(ReportLanguage, DatesCountsAndOperationsAreWrittenAsTheLanguageWritesThem) {
  struct Case {
    const char* language;
    const char* range;     // counts of 5 and 2 and the first and last day in a sentence
    const char* began;     // the newest game's weekday, date and time
    const char* dayRow;    // the first day in the chart's table
    const char* trend;     // 33 points, from the first day
    const char* operation;
  } cases[] = {
      {"en", "5 answers in 2 games, from 2023-11-14 to 2023-11-15.", "2023-11-15 23:13", "2023-11-14",
       "up 33 points, from 0% on 2023-11-14", "Multiply"},
      {"de", "2 Spiele mit 5 Antworten, vom 14. November 2023 bis 15. November 2023.", "Mi., 15.11.2023 23:13",
       "14.11.2023", "33 Punkte höher, von 0 % am 14.11.2023", "Mal"},
      {"ru", "5 ответов, 2 игры; с 14 ноября 2023 по 15 ноября 2023.", "ср, 15.11.2023 23:13", "14.11.2023",
       "рост на 33 пункта, было 0% на 14.11.2023", "Умножение"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const InLanguage language(c.language);
    ASSERT_EQ(language.inUse(), c.language);
    const std::string html = make(std::string(c.language) + ".html", c.language);
    EXPECT_NE(html.find(std::string("<html lang=\"") + c.language + "\">"), std::string::npos);
    EXPECT_EQ(textAt(html, "<p class=\"meta\" id=\"range\">", "</p>"), c.range);
    EXPECT_EQ(textAt(html, "<tr data-game=\"2\"><td class=\"l when\">", "</td>"), c.began);
    EXPECT_EQ(textAt(html, "<tbody>\n<tr><td class=\"l\">", "</td>"), c.dayRow);
    const std::string fluencyRow = textAt(html, "<tr data-op=\"3\">", "</tr>");
    EXPECT_NE(fluencyRow.find(c.trend), std::string::npos) << fluencyRow;
    EXPECT_EQ(textAt(html, "<tr data-op=\"3\"><td class=\"l\">", "</td>"), c.operation);
  }
}

TEST_F(ReportLanguage, TheCsvIsTheSameInEveryLanguage) {
  const std::string english = make("en.csv", "en");
  for (const char* lang : {"de", "ru", "el"}) {
    const InLanguage language(lang);
    ASSERT_EQ(language.inUse(), lang);
    EXPECT_EQ(make(std::string(lang) + ".csv", lang), english) << lang;
  }
}

TEST(ReportWords, CountsTakeEachFormOfTheLanguagesPluralRule) {
  struct Case {
    const char* language;
    unsigned long n;
    const char* games;
    const char* points;
  } cases[] = {
      {"en", 1, "1 game", "up 1 point"},          {"en", 2, "2 games", "up 2 points"},
      {"de", 1, "1 Spiel", "1 Punkt höher"},      {"de", 5, "5 Spiele", "5 Punkte höher"},
      {"fr", 0, "0 partie", "de 0 point,"},       {"fr", 2, "2 parties", "de 2 points,"},
      {"ru", 1, "1 игра", "на 1 пункт,"},         {"ru", 2, "2 игры", "на 2 пункта,"},
      {"ru", 5, "5 игр", "на 5 пунктов,"},        {"ru", 11, "11 игр", "на 11 пунктов,"},
      {"ru", 21, "21 игра", "на 21 пункт,"},      {"ru", 22, "22 игры", "на 22 пункта,"},
      {"uk", 2, "2 гри", "на 2 пункти,"},         {"uk", 5, "5 ігор", "на 5 пунктів,"},
      {"pl", 1, "1 gra", "o 1 punkt,"},           {"pl", 2, "2 gry", "o 2 punkty,"},
      {"pl", 5, "5 gier", "o 5 punktów,"},        {"pl", 12, "12 gier", "o 12 punktów,"},
      {"pl", 22, "22 gry", "o 22 punkty,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.n));
    const InLanguage language(c.language);
    ASSERT_EQ(language.inUse(), c.language);
    EXPECT_EQ(report::words::count(report::words::kGames, static_cast<long long>(c.n)), c.games);
    const std::string n = std::to_string(c.n);
    const std::string up = engine::fmtn(report::words::kTrendUp.one, report::words::kTrendUp.other, c.n, {n, "40%", "x"});
    EXPECT_NE(up.find(c.points), std::string::npos) << up;
  }
}

}  // namespace
}  // namespace zorbel::testing
