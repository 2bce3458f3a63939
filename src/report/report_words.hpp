// Every text of the report page, in one place; {1}, {2} ... stand for the values put in.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/text.hpp"
#include "report/local_time.hpp"

namespace zorbel::report::words {

// A count's two forms, "1 game" and "2 games".
using Plural = engine::PluralText;

inline constexpr std::string_view kTitle = engine::N_("Zorbel progress report");
inline constexpr std::string_view kTitleFor = engine::N_("Zorbel progress report for {1}");
inline constexpr std::string_view kClassTitle = engine::N_("Zorbel class report");
inline constexpr Plural kAnswers = engine::NP_("{1} answer", "{1} answers");
inline constexpr Plural kGames = engine::NP_("{1} game", "{1} games");
inline constexpr Plural kChildren = engine::NP_("{1} child", "{1} children");
// TRANSLATORS: {1} is a count of answers, {2} of games, {3} and {4} the first and last day.
inline constexpr std::string_view kRange = engine::N_("{1} in {2}, from {3} to {4}.");
inline constexpr std::string_view kClassRange = engine::N_("{1}: {2} in {3}.");
inline constexpr std::string_view kSpanChosen = engine::N_("This report covers only the games begun from {1} to {2}.");
inline constexpr std::string_view kSpanStart = engine::N_("the first game");
inline constexpr std::string_view kSpanEnd = engine::N_("the last game");
inline constexpr std::string_view kFluencyUsed =
    engine::N_("Fluency time: {1}. A fact counts as known when at least two of its last three answers were right within it.");
inline constexpr std::string_view kNothing =
    engine::N_("Nothing yet: no answers have been kept. Play a game, then make the report again.");
inline constexpr std::string_view kNothingInSpan = engine::N_("No games in the days this report covers.");

// The class view.
inline constexpr std::string_view kClassHeading = engine::N_("The class");
inline constexpr std::string_view kClassChild = engine::N_("Child");
inline constexpr std::string_view kClassTime = engine::N_("Time played");
inline constexpr std::string_view kClassLevels = engine::N_("Level reached");
inline constexpr std::string_view kClassNote =
    engine::N_("Level reached: the highest level played of each operation. Time played counts the games that ended.");
inline constexpr std::string_view kClassMissed = engine::N_("Facts the class misses most");
inline constexpr std::string_view kClassMissedChildren = engine::N_("Children who missed it");
inline constexpr std::string_view kNoneMissed = engine::N_("No fact was missed.");

// Column heads and the notes that say what they mean.
inline constexpr std::string_view kByLevel = engine::N_("By operation and level");
inline constexpr std::string_view kOperation = engine::N_("Operation");
inline constexpr std::string_view kLevel = engine::N_("Level");
inline constexpr std::string_view kGamesHead = engine::N_("Games");
inline constexpr std::string_view kBest = engine::N_("Best score");
inline constexpr std::string_view kQuestions = engine::N_("Questions");
inline constexpr std::string_view kRight = engine::N_("Right answers");
inline constexpr std::string_view kMedian = engine::N_("Median answer time");
inline constexpr std::string_view kByLevelNote =
    engine::N_("Best score: the game's own score (shown as IQ while playing) of the best finished game. Each right answer adds "
    "the number on its space of the board, a wrong space takes as much off (never below 0), and a right bonus "
    "answer adds its value, so higher levels give higher scores.");
inline constexpr std::string_view kRightNote =
    engine::N_("Right answers: the share of questions answered by tapping the right space before the cube landed.");
inline constexpr std::string_view kMedianNote =
    engine::N_("Median answer time: half of the answers came quicker than this, counted from the question being shown to the "
    "tap.");

inline constexpr std::string_view kSessions = engine::N_("Games played");
inline constexpr std::string_view kWhen = engine::N_("When");
inline constexpr std::string_view kRightOf = engine::N_("Right");
inline constexpr std::string_view kRightOfValue = engine::N_("{1} of {2}");
inline constexpr std::string_view kBonus = engine::N_("Bonus");
inline constexpr std::string_view kBonusQuestion = engine::N_("Bonus question");
// TRANSLATORS: {1} is a question such as "7 + 5", {2} the four values offered, {3} the one chosen.
inline constexpr std::string_view kBonusShown = engine::N_("{1} = ? (offered {2}; chose {3})");
inline constexpr std::string_view kScore = engine::N_("Score");
inline constexpr std::string_view kEnded = engine::N_("Ended");
inline constexpr std::string_view kBonusRight = engine::N_("right");
inline constexpr std::string_view kBonusWrong = engine::N_("wrong");
inline constexpr std::string_view kFinished = engine::N_("finished");
inline constexpr std::string_view kFailed = engine::N_("failed (a cube reached the bottom)");
inline constexpr std::string_view kLeft = engine::N_("left before the end");
inline constexpr std::string_view kOpen = engine::N_("not ended (the game was closed)");
inline constexpr std::string_view kSessionsNote =
    engine::N_("Newest first. The bonus question comes after five right answers and ends the game.");

inline constexpr std::string_view kFluency = engine::N_("Fluency");
inline constexpr std::string_view kFactsMet = engine::N_("Facts met");
inline constexpr std::string_view kKnown = engine::N_("Known");
inline constexpr std::string_view kFluencyScore = engine::N_("Fluency score");
inline constexpr std::string_view kTrend = engine::N_("Trend");
// TRANSLATORS: {1} is a count of percentage points, {2} a share such as "40%", {3} a date.
inline constexpr Plural kTrendUp = engine::NP_("up {1} point, from {2} on {3}", "up {1} points, from {2} on {3}");
inline constexpr Plural kTrendDown = engine::NP_("down {1} point, from {2} on {3}", "down {1} points, from {2} on {3}");
inline constexpr std::string_view kTrendSame = engine::N_("the same as on {1}");
inline constexpr std::string_view kTrendOneDay = engine::N_("one day only");
inline constexpr std::string_view kFluencyNote =
    engine::N_("Fluency score: the share of the facts met that are known. The trend compares it with the end of the first "
    "day played in this report.");

inline constexpr std::string_view kBestPerDay = engine::N_("Best score per day");
inline constexpr std::string_view kRightPerDay = engine::N_("Right answers per day");

inline constexpr std::string_view kFactMap = engine::N_("Fact map: {1}");
inline constexpr std::string_view kFactMapNote =
    engine::N_("Rows: {1}; columns: {2}. Each square shows how many questions were asked; its colour is what the last answers "
    "say of the fact.");
// TRANSLATORS: appended to the sentence before it; &divide; is the HTML for the division sign: keep it.
inline constexpr std::string_view kFactMapDivision = engine::N_(" (a &divide; b = n sits at row b, column n)");
// TRANSLATORS: appended to the fact map's note, after its last sentence; keep the leading space.
inline constexpr std::string_view kFactMapRanges = engine::N_(" A square holding several facts shows the least sure of them.");
inline constexpr std::string_view kFirstNumber = engine::N_("first number");
inline constexpr std::string_view kSecondNumber = engine::N_("second number");
inline constexpr std::string_view kFirstFactor = engine::N_("first factor");
inline constexpr std::string_view kSecondFactor = engine::N_("second factor");
inline constexpr std::string_view kDivisor = engine::N_("divisor");
inline constexpr std::string_view kQuotient = engine::N_("quotient");
// TRANSLATORS: a fact map square's tooltip: {1} the fact, {2} right of {3} asked, {4} its state ("known" ...).
inline constexpr std::string_view kCellTitle = engine::N_("{1}: {2} of {3} right, {4}");
inline constexpr std::string_view kStatusKnown = engine::N_("known");
inline constexpr std::string_view kStatusSlow = engine::N_("right but slow");
inline constexpr std::string_view kStatusMissed = engine::N_("missed last time");
inline constexpr std::string_view kStatusNotAsked = engine::N_("not asked yet");
inline constexpr std::string_view kLegendLabel = engine::N_("What the colours say");

// The figures of each chart and map as a table, for a screen reader and for whoever wants the numbers.
// TRANSLATORS: {1} is a chart's title.
inline constexpr std::string_view kChartData = engine::N_("{1}, as a table");
// TRANSLATORS: {1} is an operation, as in "Add".
inline constexpr std::string_view kMapData = engine::N_("The squares of the {1} fact map, as a table");
inline constexpr std::string_view kDay = engine::N_("Day");
inline constexpr std::string_view kStatus = engine::N_("What the last answers say");

inline constexpr std::string_view kPractise = engine::N_("Practise these");
inline constexpr std::string_view kQuestion = engine::N_("Question");
inline constexpr std::string_view kAsked = engine::N_("Asked");
inline constexpr std::string_view kMissed = engine::N_("Missed");

// Dates. The English ones are written as ISO 8601 and use no names; each language writes its own, from the parts
// the patterns offer, in its own order. The names live in the catalogue, not in the system's locales, which a
// machine may not have installed.
// TRANSLATORS: a date inside a sentence ("from ... to ..."). Parts: {1} the year, {2} the month and {3} the day
// with two digits, {4} the day and {5} the month without a leading zero, {6} the month's name (as translated under
// "month in a date"). Use the ones your language needs, in its order, for example "{4}. {6} {1}" or "{4} {6} {1}".
inline constexpr engine::ContextText kDateInText = engine::NC_("date in a sentence", "{1}-{2}-{3}");
// TRANSLATORS: a date in a table or under a chart, where room is short: the same parts as the date in a
// sentence, for example "{3}.{2}.{1}" or "{3}/{2}/{1}".
inline constexpr engine::ContextText kDateInTable = engine::NC_("date in a table", "{1}-{2}-{3}");
// TRANSLATORS: when a game began, in the list of games: {1} its date (as in a table), {2} the time ("18:05"),
// {3} the weekday's short name (as translated under "weekday, short"). Leave out what your language does not need.
inline constexpr engine::ContextText kGameBegan = engine::NC_("when a game began", "{1} {2}");
// TRANSLATORS: a month's name as it stands in a date such as "3 December 2024", in the case your language uses
// there (genitive in Polish, Russian, Ukrainian and Greek).
inline constexpr engine::ContextText kMonths[12] = {
    engine::NC_("month in a date", "January"),   engine::NC_("month in a date", "February"),
    engine::NC_("month in a date", "March"),     engine::NC_("month in a date", "April"),
    engine::NC_("month in a date", "May"),       engine::NC_("month in a date", "June"),
    engine::NC_("month in a date", "July"),      engine::NC_("month in a date", "August"),
    engine::NC_("month in a date", "September"), engine::NC_("month in a date", "October"),
    engine::NC_("month in a date", "November"),  engine::NC_("month in a date", "December")};
// TRANSLATORS: a weekday's short name, as written before a date ("Tue, 3 December").
inline constexpr engine::ContextText kWeekdays[7] = {
    engine::NC_("weekday, short", "Mon"), engine::NC_("weekday, short", "Tue"), engine::NC_("weekday, short", "Wed"),
    engine::NC_("weekday, short", "Thu"), engine::NC_("weekday, short", "Fri"), engine::NC_("weekday, short", "Sat"),
    engine::NC_("weekday, short", "Sun")};

// Units.
// TRANSLATORS: units of time: s for seconds, min for minutes, h for hours.
inline constexpr std::string_view kSeconds = engine::N_("{1} s");
inline constexpr std::string_view kMinutes = engine::N_("{1} min");
inline constexpr std::string_view kHoursMinutes = engine::N_("{1} h {2} min");
inline constexpr std::string_view kPercent = engine::N_("{1}%");

// The pattern in the language in use with {1}, {2} ... replaced by the values in that order (the English when the
// translation's placeholders differ).
inline std::string fill(std::string_view pattern, std::initializer_list<std::string> values) {
  std::vector<std::string_view> views(values.begin(), values.end());
  switch (views.size()) {
    case 0: return engine::fmt(pattern, {});
    case 1: return engine::fmt(pattern, {views[0]});
    case 2: return engine::fmt(pattern, {views[0], views[1]});
    case 3: return engine::fmt(pattern, {views[0], views[1], views[2]});
    default: return engine::fmt(pattern, {views[0], views[1], views[2], views[3]});
  }
}

// A text in the language in use.
inline std::string tr(std::string_view msgid) { return engine::tr(msgid); }

// A day counted from 1970-01-01 in the form pattern gives it.
inline std::string date(const engine::ContextText& pattern, int day) {
  const CivilDate d = civilDate(day);
  char year[16], month[16], dayOfMonth[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  std::snprintf(month, sizeof month, "%02d", d.month);
  std::snprintf(dayOfMonth, sizeof dayOfMonth, "%02d", d.day);
  return engine::fmtcAny(pattern.context, pattern.msgid,
                         {year, month, dayOfMonth, std::to_string(d.day), std::to_string(d.month),
                          engine::trc(kMonths[d.month - 1])});
}

// The day and time a game began, for the list of games.
inline std::string began(int day, const std::string& clock) {
  return engine::fmtcAny(kGameBegan.context, kGameBegan.msgid,
                         {date(kDateInTable, day), clock, engine::trc(kWeekdays[civilDate(day).weekday])});
}

inline std::string count(const Plural& p, long long n) {
  const std::string value = std::to_string(n);
  return engine::fmtn(p.one, p.other, static_cast<unsigned long>(n < 0 ? 0 : n), {value});
}

}  // namespace zorbel::report::words
