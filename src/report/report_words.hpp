// Every text of the report page, in one place; {1}, {2} ... stand for the values put in.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorbel::report::words {

// A count's two forms, "1 game" and "2 games".
struct Plural {
  std::string_view one, other;
};

inline constexpr std::string_view kTitle = "Zorbel progress report";
inline constexpr std::string_view kTitleFor = "Zorbel progress report for {1}";
inline constexpr std::string_view kClassTitle = "Zorbel class report";
inline constexpr Plural kAnswers{"{1} answer", "{1} answers"};
inline constexpr Plural kGames{"{1} game", "{1} games"};
inline constexpr Plural kChildren{"{1} child", "{1} children"};
inline constexpr std::string_view kRange = "{1} in {2}, from {3} to {4}.";
inline constexpr std::string_view kClassRange = "{1}: {2} in {3}.";
inline constexpr std::string_view kSpanChosen = "This report covers only the games begun from {1} to {2}.";
inline constexpr std::string_view kSpanStart = "the first game";
inline constexpr std::string_view kSpanEnd = "the last game";
inline constexpr std::string_view kFluencyUsed =
    "Fluency time: {1}. A fact counts as known when at least two of its last three answers were right within it.";
inline constexpr std::string_view kNothing =
    "Nothing yet: no answers have been kept. Play a game, then make the report again.";
inline constexpr std::string_view kNothingInSpan = "No games in the days this report covers.";

// The class view.
inline constexpr std::string_view kClassHeading = "The class";
inline constexpr std::string_view kClassChild = "Child";
inline constexpr std::string_view kClassTime = "Time played";
inline constexpr std::string_view kClassLevels = "Level reached";
inline constexpr std::string_view kClassNote =
    "Level reached: the highest level played of each operation. Time played counts the games that ended.";
inline constexpr std::string_view kClassMissed = "Facts the class misses most";
inline constexpr std::string_view kClassMissedChildren = "Children who missed it";
inline constexpr std::string_view kNoneMissed = "No fact was missed.";

// Column heads and the notes that say what they mean.
inline constexpr std::string_view kByLevel = "By operation and level";
inline constexpr std::string_view kOperation = "Operation";
inline constexpr std::string_view kLevel = "Level";
inline constexpr std::string_view kGamesHead = "Games";
inline constexpr std::string_view kBest = "Best score";
inline constexpr std::string_view kQuestions = "Questions";
inline constexpr std::string_view kRight = "Right answers";
inline constexpr std::string_view kMedian = "Median answer time";
inline constexpr std::string_view kByLevelNote =
    "Best score: the game's own score (shown as IQ while playing) of the best finished game. Each right answer adds "
    "the number on its space of the board, a wrong space takes as much off (never below 0), and a right bonus "
    "answer adds its value, so higher levels give higher scores.";
inline constexpr std::string_view kRightNote =
    "Right answers: the share of questions answered by tapping the right space before the cube landed.";
inline constexpr std::string_view kMedianNote =
    "Median answer time: half of the answers came quicker than this, counted from the question being shown to the "
    "tap.";

inline constexpr std::string_view kSessions = "Games played";
inline constexpr std::string_view kWhen = "When";
inline constexpr std::string_view kRightOf = "Right";
inline constexpr std::string_view kRightOfValue = "{1} of {2}";
inline constexpr std::string_view kBonus = "Bonus";
inline constexpr std::string_view kBonusQuestion = "Bonus question";
inline constexpr std::string_view kBonusShown = "{1} = ? (offered {2}; chose {3})";
inline constexpr std::string_view kScore = "Score";
inline constexpr std::string_view kEnded = "Ended";
inline constexpr std::string_view kBonusRight = "right";
inline constexpr std::string_view kBonusWrong = "wrong";
inline constexpr std::string_view kFinished = "finished";
inline constexpr std::string_view kFailed = "failed (a cube reached the bottom)";
inline constexpr std::string_view kLeft = "left before the end";
inline constexpr std::string_view kOpen = "not ended (the game was closed)";
inline constexpr std::string_view kSessionsNote =
    "Newest first. The bonus question comes after five right answers and ends the game.";

inline constexpr std::string_view kFluency = "Fluency";
inline constexpr std::string_view kFactsMet = "Facts met";
inline constexpr std::string_view kKnown = "Known";
inline constexpr std::string_view kFluencyScore = "Fluency score";
inline constexpr std::string_view kTrend = "Trend";
inline constexpr std::string_view kTrendUp = "up {1} points, from {2} on {3}";
inline constexpr std::string_view kTrendDown = "down {1} points, from {2} on {3}";
inline constexpr std::string_view kTrendSame = "the same as on {1}";
inline constexpr std::string_view kTrendOneDay = "one day only";
inline constexpr std::string_view kFluencyNote =
    "Fluency score: the share of the facts met that are known. The trend compares it with the end of the first "
    "day played in this report.";

inline constexpr std::string_view kBestPerDay = "Best score per day";
inline constexpr std::string_view kRightPerDay = "Right answers per day";

inline constexpr std::string_view kFactMap = "Fact map: {1}";
inline constexpr std::string_view kFactMapNote =
    "Rows: {1}; columns: {2}. Each square shows how many questions were asked; its colour is what the last answers "
    "say of the fact.";
inline constexpr std::string_view kFactMapDivision = " (a &divide; b = n sits at row b, column n)";
inline constexpr std::string_view kFactMapRanges = " A square holding several facts shows the least sure of them.";
inline constexpr std::string_view kFirstNumber = "first number";
inline constexpr std::string_view kSecondNumber = "second number";
inline constexpr std::string_view kFirstFactor = "first factor";
inline constexpr std::string_view kSecondFactor = "second factor";
inline constexpr std::string_view kDivisor = "divisor";
inline constexpr std::string_view kQuotient = "quotient";
inline constexpr std::string_view kCellTitle = "{1}: {2} of {3} right, {4}";
inline constexpr std::string_view kStatusKnown = "known";
inline constexpr std::string_view kStatusSlow = "right but slow";
inline constexpr std::string_view kStatusMissed = "missed last time";
inline constexpr std::string_view kStatusNotAsked = "not asked yet";
inline constexpr std::string_view kLegendLabel = "What the colours say";

// The figures of each chart and map as a table, for a screen reader and for whoever wants the numbers.
inline constexpr std::string_view kChartData = "{1}, as a table";
inline constexpr std::string_view kMapData = "The squares of the {1} fact map, as a table";
inline constexpr std::string_view kDay = "Day";
inline constexpr std::string_view kStatus = "What the last answers say";

inline constexpr std::string_view kPractise = "Practise these";
inline constexpr std::string_view kQuestion = "Question";
inline constexpr std::string_view kAsked = "Asked";
inline constexpr std::string_view kMissed = "Missed";

// Units.
inline constexpr std::string_view kSeconds = "{1} s";
inline constexpr std::string_view kMinutes = "{1} min";
inline constexpr std::string_view kHoursMinutes = "{1} h {2} min";
inline constexpr std::string_view kPercent = "{1}%";

// The pattern with {1}, {2} ... replaced by the values in that order.
inline std::string fill(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < values.size()) out += *(values.begin() + n);
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

inline std::string count(const Plural& p, long long n) { return fill(n == 1 ? p.one : p.other, {std::to_string(n)}); }

}  // namespace zorbel::report::words
