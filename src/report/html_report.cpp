// The progress page: a class view, then per child tables, line charts and fact maps drawn as inline SVG.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "game/operations.hpp"
#include "report/colours.hpp"
#include "report/local_time.hpp"
#include "report/report.hpp"
#include "report/report_words.hpp"

namespace zorbel::report {

using progress::Outcome;
using progress::Result;
using words::fill;
using words::tr;

namespace {

// ---- text and numbers ----

std::string esc(std::string_view text) {
  // Works byte by byte and leaves all but five ASCII characters alone, so UTF-8 text passes whole.
  // Run it once per text: a second pass would turn "&amp;" into "&amp;amp;" and show the entity to
  // the reader.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounds to the given number of decimals: fmt(2.46, 1) is "2.5" and fmt(99.7) is "100". The
// drawings use it for their coordinates too, mostly with one decimal.
std::string fmt(double v, int decimals = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// This is an entity, so it goes into the page as it stands; esc() would make its ampersand
// visible.
constexpr const char* kNone = "&ndash;";

// A catalogue's name as the page's lang attribute wants it: "pt_BR" is "pt-BR", "sr@latin" is "sr".
std::string htmlLanguage(std::string_view language) {
  std::string out;
  for (char c : language) {
    // What follows "@" or "." is dropped, so "de_DE.UTF-8" becomes "de-DE".
    if (c == '@' || c == '.') break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Any character other than an ASCII letter or digit turns into a hyphen, so no quote can end
    // the lang attribute, where head() puts the result without esc().
    out += c == '_' ? '-' : plain ? c : '-';
  }
  return out.empty() ? "en" : out;
}

// Takes a share from 0 to 1 and shows it without decimals: 0.756 gives 76.
std::string percentOf(double share) { return fill(words::kPercent, {fmt(100.0 * share)}); }
// Nothing asked gives a dash, not 0 percent, and the division by zero is avoided.
std::string percent(int right, int of) { return of == 0 ? kNone : percentOf(static_cast<double>(right) / of); }

std::string seconds(double ms) { return fill(words::kSeconds, {fmt(ms / 1000.0, 1)}); }

std::string duration(std::int64_t ms) {
  // Adding half a minute rounds to the nearest one: 90,000 ms gives 2. The first test below looks
  // at ms and not at mins, so 45,000 ms is told as 45 seconds although mins is already 1. From
  // 59.5 minutes on, mins is 60 and the hours form takes over with 1 and 0.
  const std::int64_t mins = (ms + 30'000) / 60'000;
  if (ms < 60'000) return fill(words::kSeconds, {std::to_string((ms + 500) / 1000)});
  if (mins < 60) return fill(words::kMinutes, {std::to_string(mins)});
  return fill(words::kHoursMinutes, {std::to_string(mins / 60), std::to_string(mins % 60)});
}

// Takes its own copy because nth_element reorders the values. No values give NaN, which callers
// must test for before they print or compare the result.
double median(std::vector<std::int64_t> v) {
  if (v.empty()) return std::nan("");
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  if (v.size() % 2 == 1) return static_cast<double>(*mid);
  // With an even count the lower middle value is the largest of those before mid, as nth_element
  // leaves nothing greater there. For 4, 1, 3, 2 mid holds 3 and below is 2, so the median is 2.5.
  const auto below = *std::max_element(v.begin(), mid);
  return (static_cast<double>(below) + static_cast<double>(*mid)) / 2.0;
}

std::string medianText(const std::vector<std::int64_t>& v) {
  const double m = median(v);
  return std::isnan(m) ? std::string(kNone) : seconds(m);
}

// ---- what differs per operation, kept together ----

// The operation as the menu names it in the language in use; its stored name stays for the CSV.
std::string caption(int operation) { return engine::tr(game::operationByIndex(operation).caption); }

// A colour and a marker shape per operation, from its row, so lines part without colour too.
std::string lineColour(int operation) { return std::string(game::operationByIndex(operation).lineColour); }

// Returns one SVG shape around the point (x, y), about 8 to 10 units across. The chart draws it
// both on the lines and in the legend, so the two match.
std::string marker(int operation, double x, double y) {
  const std::string fill = lineColour(operation);
  switch (game::operationByIndex(operation).marker) {
    case game::Marker::Circle: return "<circle cx=\"" + fmt(x, 1) + "\" cy=\"" + fmt(y, 1) + "\" r=\"4\" fill=\"" + fill + "\"/>";
    case game::Marker::Square:
      return "<rect x=\"" + fmt(x - 4, 1) + "\" y=\"" + fmt(y - 4, 1) + "\" width=\"8\" height=\"8\" fill=\"" + fill +
             "\"/>";
    case game::Marker::Triangle:
      // Starts at the tip, 5 above the point, and runs to a base 10 wide that lies 4 below it.
      return "<path d=\"M" + fmt(x, 1) + " " + fmt(y - 5, 1) + "l5 9h-10z\" fill=\"" + fill + "\"/>";
    default:
      // Whatever is not one of the three shapes above is drawn as a diamond.
      return "<path d=\"M" + fmt(x, 1) + " " + fmt(y - 5, 1) + "l5 5l-5 5l-5 -5z\" fill=\"" + fill + "\"/>";
  }
}

// How an operation's fact map is laid out.
struct MapLayout {
  bool table;  // the multiplication table, one square per fact
  std::string_view rowName, colName;
};

// divisorRows is tested first, so it wins for an operation that has both flags set. factCell()
// tests the same flag, and the two must agree or the axis names would not fit the squares.
MapLayout mapLayout(int operation) {
  const game::OperationInfo& info = game::operationByIndex(operation);
  if (info.divisorRows) return {true, words::kDivisor, words::kQuotient};
  if (info.tableAxes) return {true, words::kFirstFactor, words::kSecondFactor};
  return {false, words::kFirstNumber, words::kSecondNumber};
}

// A fact as its map places it: row value, column value.
std::pair<std::int64_t, std::int64_t> factCell(int operation, std::int64_t a, std::int64_t b, std::int64_t answer) {
  // For 12 ÷ 3 = 4 this gives row 3 and column 4; the dividend itself has no axis, since row times
  // column gives it back.
  if (game::operationByIndex(operation).divisorRows) return {b, answer};  // a ÷ b = n is the fact b x n
  return {a, b};
}

// ---- what the last answers say of a fact ----

enum class Status { Known, Slow, Missed, NotAsked };

// name goes into the data-status attribute as it is, while word is passed through tr() where it is
// shown. Both are views, so they must point to text that outlives the look, as the constants in
// lookOf() do.
struct StatusLook {
  std::string_view name, word;
  std::string fill, ink;
};

// Missed squares also carry a notch, so the status shows without colour too.
StatusLook lookOf(Status s) {
  // The ink is worked out from the fill, so a changed status colour gets its matching black or
  // white by itself.
  const auto look = [](std::string_view name, std::string_view word, std::string_view fill) {
    return StatusLook{name, word, std::string(fill), std::string(colours::inkOn(fill))};
  };
  switch (s) {
    case Status::Known: return look("known", words::kStatusKnown, colours::kKnown);
    case Status::Slow: return look("slow", words::kStatusSlow, colours::kSlow);
    case Status::Missed: return look("missed", words::kStatusMissed, colours::kMissed);
    case Status::NotAsked: break;
  }
  return look("not-asked", words::kStatusNotAsked, colours::kNotAsked);
}

// One fact's answers in the order given.
struct FactHistory {
  // Borrowed rows of the child's data. The order matters: status() takes the last ones as the most
  // recent.
  std::vector<const AnswerRow*> answers;
  // Looks at the last three answers at most. Two quick hits among them make the fact known even
  // when the newest is a miss; otherwise the newest answer alone decides between slow and missed.
  // With a fluency time of 3000 ms, hits at 2000 and 2500 and then a miss are Known; a hit at
  // 2000, a miss and a hit at 5000 are Slow.
  Status status(std::int64_t fluencyMs) const {
    if (answers.empty()) return Status::NotAsked;
    int quick = 0;
    // The size is tested before subtracting because it is unsigned; with two answers, 2 - 3 would
    // wrap to a huge index.
    const std::size_t from = answers.size() > 3 ? answers.size() - 3 : 0;
    for (std::size_t i = from; i < answers.size(); ++i) {
      const AnswerRow& r = *answers[i];
      // A hit without a recorded time does not count as quick, and one at exactly the fluency time
      // does.
      quick += r.result == Result::Hit && r.answerMs && *r.answerMs <= fluencyMs ? 1 : 0;
    }
    // A fact answered only once cannot get here, however quick the answer was: it is Slow or
    // Missed.
    if (quick >= 2) return Status::Known;
    return answers.back()->result == Result::Hit ? Status::Slow : Status::Missed;
  }
};

// The least sure of two, for a square that holds several facts.
Status leastSure(Status a, Status b) {
  // NotAsked ranks lowest, so a square that starts with it takes the status of the first fact put
  // in. Known and Slow give Slow, and Missed beats both.
  const auto rank = [](Status s) { return s == Status::Missed ? 3 : s == Status::Slow ? 2 : s == Status::Known ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

using FactKey = std::tuple<int, std::int64_t, std::int64_t>;  // operation, a, b

// ---- figures ----

struct Tally {
  int asked = 0;
  int right = 0;
  std::vector<std::int64_t> times;  // of marked answers
  void add(const AnswerRow& r) {
    ++asked;
    if (r.result == Result::Hit) ++right;
    // The time is kept whether the answer was right or wrong, so a median covers timed misses as
    // well. times can be shorter than asked, since a question without a time adds nothing to it.
    if (r.answerMs) times.push_back(*r.answerMs);
  }
};

// games and best come from the game rows and answers from the answer rows, so one side can be
// filled while the other is still empty.
struct LevelFigures {
  int games = 0;
  std::optional<std::int64_t> best;
  Tally answers;
};

// A game's score counts on the day the game started and an answer on the day it was asked, so a
// game played past midnight can touch two days.
struct DayFigures {
  std::optional<std::int64_t> best;
  Tally answers;
};

// Bins of one axis of a fact map: exact values while they fit, else ranges of a round width.
struct Axis {
  std::int64_t first = 0;
  std::int64_t width = 1;
  int count = 1;
  // Needs a value from first upwards that axisFor() has covered. With first 0 and width 20, the
  // value 37 falls into bin 1.
  int index(std::int64_t v) const { return static_cast<int>((v - first) / width); }
  std::string label(int i) const {
    const std::int64_t lo = first + width * i;
    if (width == 1) return std::to_string(lo);
    // Both ends are included: bin 1 of width 20 from 0 reads 20 to 39. The dash is an entity, so
    // labels go into the page without esc().
    return std::to_string(lo) + "&ndash;" + std::to_string(lo + width - 1);
  }
};

// Expects lo to be no greater than hi. A range of up to exactUpTo values gets a bin for each
// value; a wider one gets the narrowest round width that needs no more than maxBins bins. For 3 to
// 95 with both limits at 12, width 2 needs 47 bins and 5 needs 20, so width 10 is taken with 10
// bins from 0.
Axis axisFor(std::int64_t lo, std::int64_t hi, int exactUpTo, int maxBins) {
  Axis a;
  if (hi - lo + 1 <= exactUpTo) {
    a.first = lo;
    a.count = static_cast<int>(hi - lo + 1);
    return a;
  }
  // The widths tried are 2, 5, 10, 20, 50, 100 and so on. The search ends because the count of
  // bins sinks towards 1 as the width grows.
  for (std::int64_t step = 1;; step *= 10) {
    for (std::int64_t w : {step * 2, step * 5, step * 10}) {
      // Starts at a multiple of the width, so the labels begin on round numbers. Integer division
      // rounds down here only for values that are not negative.
      const std::int64_t first = lo / w * w;
      const std::int64_t n = hi / w - first / w + 1;
      if (n <= maxBins) {
        a.first = first;
        a.width = w;
        a.count = static_cast<int>(n);
        return a;
      }
    }
  }
}

// The times table reaches 12 at least, and as far as the questions went while a square stays
// big enough to read its count on A4; past that, ranges as for + and -.
constexpr int kTableUpTo = 12, kTableMaxColumns = 34;

Axis tableAxis(std::int64_t lo, std::int64_t hi) {
  lo = std::min<std::int64_t>(lo, 2);  // the game asks no factor below 2; 0 and 1 would stay empty
  hi = std::max<std::int64_t>(hi, kTableUpTo);
  // Factors 3 to 9 still give the exact axis 2 to 12. Up to 35 there are 34 columns and each
  // number keeps its own; 36 would need 35, so the axis changes to eight ranges of 5, from 0 to
  // 39.
  return axisFor(lo, hi, kTableMaxColumns, 16);
}

// ---- one child's figures ----

struct ChildFigures {
  // A reference, and byOperation and facts point at rows inside it, so the child must stay alive
  // and unchanged as long as these figures are used.
  const Child& child;
  std::int64_t fluencyMs;
  std::map<std::pair<int, int>, LevelFigures> levels;
  std::map<int, std::map<int, DayFigures>> days;  // operation -> day
  std::map<int, std::vector<const AnswerRow*>> byOperation;
  // Keyed by the question as asked, so 3 x 4 and 4 x 3 are two facts with separate histories.
  std::map<FactKey, FactHistory> facts;
  std::map<int, int> levelReached;  // operation -> highest level played
  Tally all;
  std::int64_t playedMs = 0;
  // Both stay 0 when days is empty.
  int firstDay = 0, lastDay = 0;

  // Goes over the games once and over the answers once, and files each row under all the groupings
  // the page needs. The answers keep the order of data.answers in every list, which status(),
  // fluency() and coverage() read as oldest first.
  ChildFigures(const Child& c, std::int64_t fluency) : child(c), fluencyMs(fluency) {
    const ProgressData& data = child.data;
    for (const GameRow& g : data.games) {
      LevelFigures& f = levels[{g.operation, g.level}];
      ++f.games;
      levelReached[g.operation] = std::max(levelReached[g.operation], g.level);
      // A game still open, or one whose end is not after its start, adds no playing time.
      if (g.endedMs && *g.endedMs > g.startedMs) playedMs += *g.endedMs - g.startedMs;
      // Only finished games with a score compete for a best, so a failed or abandoned game leaves
      // it as it was.
      if (g.outcome == Outcome::Finished && g.score) {
        f.best = std::max(f.best.value_or(0), *g.score);
        DayFigures& day = days[g.operation][localDay(g.startedMs)];
        day.best = std::max(day.best.value_or(0), *g.score);
      }
    }
    for (const AnswerRow& r : data.answers) {
      // The operation and level here are those of the question itself, not those of its game's
      // row.
      levels[{r.operation, r.level}].answers.add(r);
      days[r.operation][localDay(r.askedMs)].answers.add(r);
      byOperation[r.operation].push_back(&r);
      facts[{r.operation, r.a, r.b}].answers.push_back(&r);
      all.add(r);
    }
    // Without this flag the starting 0 of firstDay would count as a played day and win the minimum
    // over any later day.
    bool any = false;
    for (const auto& [op, perDay] : days) {
      for (const auto& [day, f] : perDay) {
        firstDay = any ? std::min(firstDay, day) : day;
        lastDay = any ? std::max(lastDay, day) : day;
        any = true;
      }
    }
  }

  // The share of the facts of an operation met by the end of a day (all days: none) that are known.
  std::pair<int, int> knownOfMet(int op, std::optional<int> byDay) const {
    // Returns known first and met second. Besides the figure of today it can give the one of an
    // earlier day, which fluency() needs to tell a trend.
    int met = 0, known = 0;
    for (const auto& [key, history] : facts) {
      if (std::get<0>(key) != op) continue;
      // Cuts the history off at the day and judges the rest afresh, so the status is the one the
      // fact had that evening. A fact missed on day 1 and answered quickly twice on day 2 is
      // Missed by day 1 and Known by day 2.
      FactHistory upTo;
      for (const AnswerRow* r : history.answers)
        if (!byDay || localDay(r->askedMs) <= *byDay) upTo.answers.push_back(r);
      // A fact first asked after that day was not met yet, so it is left out of both counts.
      if (upTo.answers.empty()) continue;
      ++met;
      known += upTo.status(fluencyMs) == Status::Known ? 1 : 0;
    }
    return {known, met};
  }
};

// ---- the page ----

struct Page {
  // Both are borrowed and must outlive the page; the figures point into the children as well.
  const std::vector<Child>& children;
  const ReportOptions& options;
  std::vector<ChildFigures> figures;
  // The page as written so far. The parts append to it and do not go back, so the order of the
  // calls in page() and childPart() is the order on paper.
  std::string out;
  // Two children or more bring the class table, headings one step lower and numbered ids, all
  // through this one test.
  bool classView() const { return children.size() > 1; }

  Page(const std::vector<Child>& c, const ReportOptions& o) : children(c), options(o) {
    // Room for all of them is made first, so that adding one does not move those already built.
    figures.reserve(children.size());
    // Rounded rather than cut, since a decimal fraction of a second may come out a hair too small
    // as a double; 2.5 gives 2500.
    const auto fluencyMs = static_cast<std::int64_t>(std::llround(options.fluencySeconds * 1000));
    for (const Child& child : children) figures.emplace_back(child, fluencyMs);
  }

  void head(const std::string& title) {
    // The title is escaped here, so callers pass plain text. In print, the min-width of 0 needs
    // its !important to beat the inline width that readableWidth() puts on each drawing, and the
    // rule for details-content opens the folded data tables, which nobody can unfold on paper.
    out +=
        "<!DOCTYPE html>\n<html lang=\"" + htmlLanguage(options.language) + "\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        esc(title) +
        "</title>\n<style>\n"
        "@page { size: A4; margin: 14mm; }\n"
        "body { font-family: sans-serif; color: #111; background: #fff; margin: 0 auto; padding: 12px;"
        " max-width: 182mm; font-size: 11pt; }\n"
        "h1 { font-size: 18pt; margin: 0 0 4px; } h2 { font-size: 13pt; margin: 18px 0 6px; }\n"
        "h2.child { font-size: 16pt; margin: 28px 0 4px; border-bottom: 2px solid #333; }\n"
        "h3 { font-size: 12pt; margin: 14px 0 6px; }\n"
        "p.meta { margin: 0 0 10px; color: #333; } p.note { margin: 2px 0; font-size: 9pt; color: #333; }\n"
        "table { border-collapse: collapse; width: 100%; margin: 4px 0 8px; }\n"
        "th, td { border: 1px solid #bbb; padding: 3px 6px; text-align: right; }\n"
        "th { background: #eee; } td.l, th.l { text-align: left; }\n"
        "table.sessions { font-size: 9pt; } table.sessions td, table.sessions th { padding: 2px 4px; }"
        " td.when { white-space: nowrap; }\n"
        "section { break-inside: avoid; page-break-inside: avoid; }\n"
        "section.long { break-inside: auto; page-break-inside: auto; }\n"
        "thead { display: table-header-group; } tr { break-inside: avoid; page-break-inside: avoid; }\n"
        "svg { display: block; width: 100%; height: auto; margin: 4px 0; }\n"
        "svg.chart { max-width: 480px; } svg.legend { max-width: 420px; }\n"
        "div.wide { overflow-x: auto; margin: 4px 0 8px; } div.wide > table, div.wide > svg { margin: 0; }\n"
        "details.data { margin: 0 0 12px; } details.data summary { cursor: pointer; color: #1a4f8b; }\n"
        "svg text { font-family: sans-serif; }\n"
        "@media print { body { padding: 0; max-width: none; } div.wide { overflow: visible; } svg { min-width: 0 !important; }"
        " svg.factmap { max-height: 200mm; } details.data::details-content { content-visibility: visible; display: block; }"
        " details.data summary { break-after: avoid; page-break-after: avoid; }"
        " h1, h2, h3 { break-after: avoid; page-break-after: avoid; }"
        " div.child + div.child, #class + div.child { break-before: page; page-break-before: always; } }\n"
        "</style>\n</head>\n<body>\n<main>\n";
  }

  // The tag of a heading inside a child's part: one step down when the class view comes first.
  const char* sub() const { return classView() ? "h3" : "h2"; }
  // The text is written as it is; a caller whose text may hold markup characters escapes it first,
  // as lineChart() does with its title.
  std::string heading(std::string_view text) const {
    return std::string("<") + sub() + ">" + std::string(text) + "</" + sub() + ">\n";
  }
  // A table or drawing scrolls inside a box of its own, so that a narrow screen never scrolls the whole
  // page sideways; the box takes the keyboard's focus so that it scrolls without a mouse too.
  static constexpr std::string_view kBoxOpen = "<div class=\"wide\" tabindex=\"0\">\n";
  // The attributes follow the tag name directly, so they must begin with a space of their own. The
  // table has to be closed with kTableClose, which also closes the box opened here.
  static std::string tableOpen(const std::string& attributes = {}) {
    return std::string(kBoxOpen) + "<table" + attributes + ">\n";
  }
  static constexpr std::string_view kTableClose = "</table>\n</div>\n";
  // Ids stay as they were for one child; with several each child's carry its number.
  std::string id(std::string_view base, std::size_t child) const {
    // "fluency" stays "fluency" for a single child and becomes "fluency-2" for the second of
    // several, which keeps the ids apart on one page.
    return std::string(base) + (classView() ? "-" + std::to_string(child + 1) : std::string());
  }

  void summary(const ChildFigures& f) {
    out += "<section>\n" + heading(tr(words::kByLevel)) + tableOpen() + "<tr><th class=\"l\">" + tr(words::kOperation) +
           "</th><th>" + tr(words::kLevel) + "</th><th>" + tr(words::kGamesHead) + "</th><th>" +
           tr(words::kBest) + "</th><th>" + tr(words::kQuestions) + "</th><th>" +
           tr(words::kRight) + "</th><th>" + tr(words::kMedian) + "</th></tr>\n";
    // The map's key orders the rows by operation and then by level. A level known only from its
    // answers shows 0 games, and one without answers shows dashes for the share and the median.
    for (const auto& [key, l] : f.levels) {
      out += "<tr><td class=\"l\">" + esc(caption(key.first)) + "</td><td>" + std::to_string(key.second) +
             "</td><td>" + std::to_string(l.games) + "</td><td>" +
             (l.best ? std::to_string(*l.best) : std::string(kNone)) + "</td><td>" + std::to_string(l.answers.asked) +
             "</td><td>" + percent(l.answers.right, l.answers.asked) + "</td><td>" + medianText(l.answers.times) +
             "</td></tr>\n";
    }
    out += std::string(kTableClose) + "<p class=\"note\">" + esc(tr(words::kByLevelNote)) + "</p>\n<p class=\"note\">" +
           esc(tr(words::kRightNote)) + "</p>\n<p class=\"note\">" + esc(tr(words::kMedianNote)) + "</p>\n</section>\n";
  }

  void fluency(const ChildFigures& f, std::size_t child) {
    out += "<section>\n" + heading(tr(words::kFluency)) + tableOpen(" id=\"" + id("fluency", child) + "\"") + "<tr><th class=\"l\">" +
           tr(words::kOperation) + "</th><th>" + tr(words::kFactsMet) + "</th><th>" +
           tr(words::kKnown) + "</th><th>" + tr(words::kFluencyScore) + "</th><th class=\"l\">" +
           tr(words::kTrend) + "</th></tr>\n";
    // An operation is listed only if it has answers, so rows is not empty and its first and last
    // entries can be read.
    for (const auto& [op, rows] : f.byOperation) {
      const auto [known, met] = f.knownOfMet(op, std::nullopt);
      const int firstDay = localDay(rows.front()->askedMs), lastDay = localDay(rows.back()->askedMs);
      std::string trend(tr(words::kTrendOneDay));
      if (firstDay != lastDay) {
        const auto [k0, m0] = f.knownOfMet(op, firstDay);
        // Neither divisor can be zero, because the first answer of the operation already makes one
        // fact met on firstDay. The shares are rounded before they are compared, so the points
        // told fit the rounded figures: 1 of 4 and later 3 of 5 are 25 and 60, a rise of 35.
        const long before = std::lround(100.0 * k0 / m0), now = std::lround(100.0 * known / met);
        const std::string from = fill(words::kPercent, {std::to_string(before)});
        const std::string day = words::date(words::kDateInTable, firstDay);
        // points must not be negative, as it is cast to unsigned to choose between singular and
        // plural; both calls below subtract the smaller share from the larger.
        const auto moved = [&](const words::Plural& p, long points) {
          return engine::fmtn(p.one, p.other, static_cast<unsigned long>(points), {std::to_string(points), from, day});
        };
        trend = now > before   ? moved(words::kTrendUp, now - before)
                : now < before ? moved(words::kTrendDown, before - now)
                               : fill(words::kTrendSame, {day});
      }
      out += "<tr data-op=\"" + std::to_string(op) + "\"><td class=\"l\">" + esc(caption(op)) + "</td><td>" +
             std::to_string(met) + "</td><td>" + std::to_string(known) + "</td><td>" + percent(known, met) +
             "</td><td class=\"l\">" + trend + "</td></tr>\n";
    }
    out += std::string(kTableClose) + "<p class=\"note\">" + esc(tr(words::kFluencyNote)) + "</p>\n</section>\n";
  }

  void sessions(const ChildFigures& f, std::size_t child) {
    const ProgressData& data = f.child.data;
    // Tallied once up front, so that the loop over the games need not search all the answers for
    // each one.
    std::map<std::int64_t, Tally> perGame;
    for (const AnswerRow& r : data.answers) perGame[r.game].add(r);
    std::map<std::int64_t, const BonusRow*> bonuses;
    for (const BonusRow& b : data.bonuses) bonuses.emplace(b.game, &b);
    // A list that fits on a page stays whole; a longer one breaks between rows, its heads repeated.
    constexpr std::size_t kRowsOnAPage = 40;
    // At 40 games the section still refuses a page break; from 41 on the class "long" allows it,
    // and the thead lets the heads repeat.
    out += std::string(data.games.size() > kRowsOnAPage ? "<section class=\"long\">\n" : "<section>\n") +
           heading(tr(words::kSessions)) + tableOpen(" class=\"sessions\" id=\"" + id("sessions", child) + "\"") +
           "<thead><tr><th class=\"l\">" + tr(words::kWhen) +
           "</th><th class=\"l\">" + tr(words::kOperation) + "</th><th>" + tr(words::kLevel) +
           "</th><th>" + tr(words::kRightOf) + "</th><th class=\"l\">" + tr(words::kBonus) +
           "</th><th class=\"l\">" + tr(words::kBonusQuestion) + "</th><th>" + tr(words::kScore) +
           "</th><th class=\"l\">" + tr(words::kEnded) + "</th></tr></thead>\n<tbody>\n";
    // Runs backwards, so the game listed last in the data comes first in the table.
    for (auto g = data.games.rbegin(); g != data.games.rend(); ++g) {
      // A game without answers gets an empty tally from this lookup and shows 0 of 0.
      const Tally& t = perGame[g->id];
      const auto b = bonuses.find(g->id);
      // Both cells keep the dash when the game had no bonus question.
      std::string bonus(kNone), question(kNone);
      if (b != bonuses.end()) {
        const BonusRow& q = *b->second;
        bonus = std::string(q.correct ? tr(words::kBonusRight) : tr(words::kBonusWrong));
        std::string offered;
        for (std::int64_t v : q.offered) {
          if (!offered.empty()) offered += ", ";
          offered += std::to_string(v);
        }
        question = fill(words::kBonusShown, {std::to_string(q.a) + " " + esc(signOf(q.operation)) + " " +
                                                 std::to_string(q.b),
                                             offered, std::to_string(q.chosen)});
      }
      // The missing outcome must be tested first, since the later tests read its value.
      const std::string ended = !g->outcome                      ? tr(words::kOpen)
                                     : *g->outcome == Outcome::Finished ? tr(words::kFinished)
                                     : *g->outcome == Outcome::Failed   ? tr(words::kFailed)
                                                                        : tr(words::kLeft);
      // data-game carries the game's number for its player, not the id that joins games, answers
      // and bonuses.
      out += "<tr data-game=\"" + std::to_string(g->number) + "\"><td class=\"l when\">" + words::began(localDay(g->startedMs), clockText(g->startedMs)) + "</td><td class=\"l\">" + esc(caption(g->operation)) + "</td><td>" +
             std::to_string(g->level) + "</td><td>" +
             fill(words::kRightOfValue, {std::to_string(t.right), std::to_string(t.asked)}) + "</td><td class=\"l\">" +
             bonus + "</td><td class=\"l\">" + question + "</td><td>" +
             (g->score ? std::to_string(*g->score) : std::string(kNone)) + "</td><td class=\"l\">" +
             std::string(ended) + "</td></tr>\n";
    }
    out += "</tbody>\n" + std::string(kTableClose) + "<p class=\"note\">" + esc(tr(words::kSessionsNote)) + "</p>\n</section>\n";
  }

  // A line chart over the days played: one line per operation, y from 0 to yMax.
  void lineChart(const ChildFigures& f, std::string_view title, const std::string& svgId, double yMax,
                 const std::string& unit, const std::function<std::optional<double>(const DayFigures&)>& value) {
    // Narrow enough that its text, 14 units, is drawn at 11 CSS px or more on a phone's 390.
    constexpr double W = 440, H = 250, left = 52, right = 12, top = 12, bottom = 56, font = 14;
    // Leaves 376 by 182 units for the plot; the 56 below it hold the day labels and the legend.
    const double plotW = W - left - right, plotH = H - top - bottom;
    const int firstDay = f.firstDay, lastDay = f.lastDay;
    // At least 1, so that a single day played does not divide by zero.
    const int span = std::max(1, lastDay - firstDay);
    // A single day sits in the middle of the plot; otherwise the first day lies on the left edge
    // and the last on the right one, with gaps in proportion to the days between.
    const auto xOf = [&](int day) { return left + plotW * (lastDay == firstDay ? 0.5 : double(day - firstDay) / span); };
    // SVG counts y downwards, so 0 lies at 194 and yMax at 12. yMax must be above 0.
    const auto yOf = [&](double v) { return top + plotH * (1.0 - v / yMax); };
    out += "<section>\n" + heading(esc(title)) + std::string(kBoxOpen) + "<svg class=\"chart\" id=\"" +
           svgId + "\" viewBox=\"0 0 " + fmt(W) + " " + fmt(H) + "\" style=\"" + readableWidth(W, font) +
           "\" role=\"img\" aria-label=\"" + esc(title) + "\">\n";
    out += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(plotW) + "\" height=\"" + fmt(plotH) +
           "\" fill=\"none\" stroke=\"#999\"/>\n";
    // Five lines at quarters of the scale: for a top of 100 they read 0, 25, 50, 75 and 100.
    for (int i = 0; i <= 4; ++i) {
      const double v = yMax * i / 4, y = yOf(v);
      out += "<line x1=\"" + fmt(left) + "\" x2=\"" + fmt(W - right) + "\" y1=\"" + fmt(y, 1) + "\" y2=\"" + fmt(y, 1) +
             "\" stroke=\"#ddd\"/><text x=\"" + fmt(left - 6) + "\" y=\"" + fmt(y + 4, 1) +
             "\" font-size=\"" + fmt(font) + "\" text-anchor=\"end\">" + fmt(v) + unit + "</text>\n";
    }
    // Three day labels at most, and two when the days are neighbours. From day 10 to day 17 they
    // stand at 10, 13 and 17. With one day played both rounds give that day, and the set keeps it
    // once.
    const int labels = std::min(span, 2);
    std::set<int> shown;
    for (int i = 0; i <= labels; ++i) shown.insert(lastDay == firstDay ? firstDay : firstDay + span * i / std::max(1, labels));
    for (int day : shown) {
      // The end labels stay inside the chart.
      const char* anchor = lastDay == firstDay ? "middle" : day == firstDay ? "start" : day == lastDay ? "end" : "middle";
      out += "<text x=\"" + fmt(xOf(day), 1) + "\" y=\"" + fmt(H - bottom + 20) + "\" font-size=\"" + fmt(font) + "\" text-anchor=\"" +
             anchor + "\">" + words::date(words::kDateInTable, day) + "</text>\n";
    }
    double legendX = 8;
    for (const auto& [op, perDay] : f.days) {
      std::string points;
      std::string marks;
      for (const auto& [day, d] : perDay) {
        const auto v = value(d);
        // A day without a value is skipped, so the line runs straight from the day before the gap
        // to the one after it.
        if (!v) continue;
        const double x = xOf(day), y = yOf(std::min(*v, yMax));
        if (!points.empty()) points += ' ';
        points += fmt(x, 1);
        points += ',';
        points += fmt(y, 1);
        // Collected apart and written after the polyline, because SVG paints later shapes over
        // earlier ones and the markers should lie on top.
        marks += marker(op, x, y);
      }
      const std::string colour = lineColour(op);
      if (!points.empty()) {
        out += "<polyline class=\"series\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"2\" points=\"" + points + "\"/>\n" + marks + "\n";
      }
      // The legend names every operation in f.days, even one that has no point on this chart.
      out += marker(op, legendX + 5, H - 11) + "<text x=\"" + fmt(legendX + 14) + "\" y=\"" + fmt(H - 6) +
             "\" font-size=\"" + fmt(font) + "\">" + esc(caption(op)) + "</text>\n";
      // Four entries start at 8, 114, 220 and 326 and so fit into the width of 440.
      legendX += 106;
    }
    out += "</svg>\n</div>\n</section>\n";
    // The same figures as a table: every day played a row, an operation a column.
    std::set<int> daysPlayed;
    // The union of the days of all operations, in order, so that a day on which only one was
    // played still gets its row.
    for (const auto& [op, perDay] : f.days)
      for (const auto& [day, d] : perDay) daysPlayed.insert(day);
    std::string head = "<tr><th class=\"l\">" + tr(words::kDay) + "</th>";
    for (const auto& [op, perDay] : f.days) head += "<th>" + esc(caption(op)) + "</th>";
    head += "</tr>\n";
    std::string table;
    for (int day : daysPlayed) {
      table += "<tr><td class=\"l\">" + words::date(words::kDateInTable, day) + "</td>";
      for (const auto& [op, perDay] : f.days) {
        const auto d = perDay.find(day);
        // A day missing for this operation and a day without a value both end up as a dash.
        const auto v = d == perDay.end() ? std::nullopt : value(d->second);
        table += "<td>" + (v ? fmt(*v) + unit : std::string(kNone)) + "</td>";
      }
      table += "</tr>\n";
    }
    dataTable(fill(words::kChartData, {esc(title)}), head, table);
  }

  // A chart's or a map's figures, folded away under a summary that names them; printed, its heads
  // repeat on each page it runs onto.
  void dataTable(const std::string& summary, const std::string& head, const std::string& rows) {
    // All three texts are inserted as finished HTML, so the callers escape names and titles before
    // they build them.
    out += "<details class=\"data\">\n<summary>" + summary + "</summary>\n" + tableOpen() + "<thead>" + head +
           "</thead>\n<tbody>\n" + rows + "</tbody>\n" + std::string(kTableClose) + "</details>\n";
  }

  // A drawing never shrinks below the width at which its smallest text is 11 CSS px; on a screen
  // narrower than that it scrolls inside its box.
  static std::string readableWidth(double viewWidth, double smallestFont) {
    // A chart 440 units wide with text of 14 needs 440 x 11 / 14 = 345.7, which becomes 346 and
    // with the spare pixel 347.
    constexpr double kSmallestTextPx = 11;
    // A pixel to spare: the browser rounds the height that follows from the width.
    return "min-width: " + fmt(std::ceil(viewWidth * kSmallestTextPx / smallestFont) + 1) + "px";
  }

  void progressCharts(const ChildFigures& f, std::size_t child) {
    std::int64_t bestMax = 0;
    for (const auto& [op, perDay] : f.days)
      for (const auto& [day, d] : perDay) bestMax = std::max(bestMax, d.best.value_or(0));
    // A round top for the scale: 1, 2 or 5 times a power of ten.
    double top = 1;
    // Each round takes 2 or 5 times the current power of ten if that is enough, else goes to the
    // next power. A best of 37 goes from 1 to 10 and then to 50. Without any best the top stays 1,
    // which keeps lineChart() from dividing by zero.
    while (top < static_cast<double>(bestMax)) {
      if (top * 2 >= static_cast<double>(bestMax)) top *= 2;
      else if (top * 5 >= static_cast<double>(bestMax)) top *= 5;
      else top *= 10;
    }
    lineChart(f, tr(words::kBestPerDay), id("best-chart", child), top, "", [](const DayFigures& d) {
      return d.best ? std::optional<double>(static_cast<double>(*d.best)) : std::nullopt;
    });
    lineChart(f, tr(words::kRightPerDay), id("accuracy-chart", child), 100, "%", [](const DayFigures& d) -> std::optional<double> {
      // A day can be in the figures through a finished game alone; with nothing asked there is no
      // share to draw.
      if (d.answers.asked == 0) return std::nullopt;
      return 100.0 * d.answers.right / d.answers.asked;
    });
  }

  void legend() {
    // Two by two, so that its text stays readable on a phone.
    constexpr double W = 340, font = 13;
    out += "<svg class=\"legend\" viewBox=\"0 0 " + fmt(W) + " 50\" style=\"" + readableWidth(W, font) +
           "\" role=\"img\" aria-label=\"" + tr(words::kLegendLabel) + "\">\n";
    int i = 0;
    for (Status s : {Status::Known, Status::Slow, Status::Missed, Status::NotAsked}) {
      const StatusLook look = lookOf(s);
      // Integer division and remainder place the four entries at (0, 3), (170, 3), (0, 28) and
      // (170, 28).
      const double x = (i % 2) * 170.0, y = 3 + (i / 2) * 25.0;
      out += "<rect x=\"" + fmt(x) + "\" y=\"" + fmt(y) + "\" width=\"16\" height=\"16\" fill=\"" + look.fill +
             "\" stroke=\"#999\"/>";
      // The same white corner that factMap() cuts into its missed squares, so the key shows what
      // the map shows.
      if (s == Status::Missed) out += "<path d=\"M" + fmt(x + 7) + " " + fmt(y) + "h9v9z\" fill=\"#fff\"/>";
      out += "<text x=\"" + fmt(x + 22) + "\" y=\"" + fmt(y + 13) + "\" font-size=\"" + fmt(font) + "\">" +
             esc(tr(look.word)) + "</text>\n";
      ++i;
    }
    out += "</svg>\n";
  }

  // Draws one operation's map in steps: find the range of the values, lay out the axes, count the
  // answers per square, set each square's status from whole facts, then draw and list the squares.
  // rows must not be empty, or the lows would keep their starting value.
  void factMap(const ChildFigures& f, std::size_t child, int op, const std::vector<const AnswerRow*>& rows) {
    const MapLayout layout = mapLayout(op);
    std::int64_t rowLo = INT64_MAX, rowHi = 0, colLo = INT64_MAX, colHi = 0;
    for (const AnswerRow* r : rows) {
      const auto [y, x] = factCell(op, r->a, r->b, r->answer);
      rowLo = std::min(rowLo, y);
      rowHi = std::max(rowHi, y);
      colLo = std::min(colLo, x);
      colHi = std::max(colHi, x);
    }
    // A times table runs the same numbers down as across.
    const Axis ya = layout.table ? tableAxis(std::min(rowLo, colLo), std::max(rowHi, colHi)) : axisFor(rowLo, rowHi, 12, 12);
    // The table uses one axis for both directions, so its map is square; the other operations get
    // up to 12 bins each way on their own ranges.
    const Axis xa = layout.table ? ya : axisFor(colLo, colHi, 12, 12);
    struct Cell {
      Tally t;
      Status status = Status::NotAsked;
    };
    // Holds only squares that were asked, by row and then column; that order also sorts the table
    // under the map.
    std::map<std::pair<int, int>, Cell> cells;
    for (const AnswerRow* r : rows) {
      const auto [y, x] = factCell(op, r->a, r->b, r->answer);
      cells[{ya.index(y), xa.index(x)}].t.add(*r);
    }
    // The status needs a fact's history, so it comes from a second pass over the facts and not
    // from the single answers. When a square covers ranges, one missed fact marks it missed even
    // if the others in it are known.
    for (const auto& [key, history] : f.facts) {
      if (std::get<0>(key) != op) continue;
      const AnswerRow& r = *history.answers.front();
      const auto [y, x] = factCell(op, r.a, r.b, r.answer);
      Cell& c = cells[{ya.index(y), xa.index(x)}];
      c.status = leastSure(c.status, history.status(f.fluencyMs));
    }
    const bool ranges = xa.width > 1 || ya.width > 1;
    // Range labels such as 20 to 39 need about twice the room of single numbers.
    const double labelW = ranges ? 80 : 40;
    // Squares of about 9 mm on A4 at most, and the map only as wide as its squares need.
    const double cell = std::min(32.0, (640 - labelW) / xa.count);
    // With 11 exact columns the squares are capped at 32 units, so W is 40 + 352 = 392. At 34
    // columns they shrink to about 17.6 and fill the width of 640.
    const double W = labelW + cell * xa.count, top = 34, H = top + cell * ya.count + 4;
    const std::string sign = esc(signOf(op));
    // Sizes to a tenth, as written, so that the width that keeps them readable holds for what is drawn.
    const auto tenths = [](double v) { return std::floor(v * 10) / 10; };
    // Text shrinks with its square: at 32 units the sizes are 12 and 13, at 17.6 they are 9.9 and
    // 9.7. readableWidth() gets the smaller of the two.
    const double fontLabel = tenths(std::min(12.0, cell * 0.45 + 2)), fontCount = tenths(std::min(13.0, cell * 0.55));
    // The drawing takes W / 640 of the page's width, about 61 percent for a W of 392, so one unit
    // has the same size on each map unless the minimum width steps in.
    out += "<section>\n" + heading(fill(words::kFactMap, {esc(caption(op))})) + "<p class=\"meta\">" +
           fill(words::kFactMapNote, {tr(layout.rowName), tr(layout.colName)}) +
           (game::operationByIndex(op).divisorRows ? tr(words::kFactMapDivision) : std::string()) +
           (ranges ? tr(words::kFactMapRanges) : std::string()) +
           "</p>\n" + std::string(kBoxOpen) + "<svg class=\"factmap\" id=\"" +
           id("facts-" + std::to_string(op), child) + "\" viewBox=\"0 0 " + fmt(W, 1) + " " + fmt(H, 1) +
           "\" style=\"width: " + fmt(100.0 * W / 640, 1) + "%; " + readableWidth(W, std::min(fontLabel, fontCount)) +
           "\" role=\"img\" aria-label=\"" +
           fill(words::kFactMap, {esc(caption(op))}) + "\">\n";
    for (int c = 0; c < xa.count; ++c) {
      const double x = labelW + cell * (c + 0.5);
      // Range labels are wider than their columns, so they are tilted by 30 degrees around their
      // own anchor point.
      out += "<text x=\"" + fmt(x, 1) + "\" y=\"" + fmt(top - 8) + "\" font-size=\"" + fmt(fontLabel, 1) +
             "\" text-anchor=\"middle\"" + (xa.width > 1 ? " transform=\"rotate(-30 " + fmt(x, 1) + " " + fmt(top - 8) + ")\"" : "") +
             ">" + xa.label(c) + "</text>\n";
    }
    for (int rr = 0; rr < ya.count; ++rr) {
      const double y = top + cell * rr;
      out += "<text x=\"" + fmt(labelW - 6) + "\" y=\"" + fmt(y + cell / 2 + 4, 1) + "\" font-size=\"" +
             fmt(fontLabel, 1) + "\" text-anchor=\"end\">" + ya.label(rr) + "</text>\n";
      for (int c = 0; c < xa.count; ++c) {
        const double x = labelW + cell * c;
        // find() is used because operator[] would add an empty square for each gap.
        const auto it = cells.find({rr, c});
        // One unit less than the cell, which leaves a thin gap between neighbours.
        const std::string box = "x=\"" + fmt(x, 1) + "\" y=\"" + fmt(y, 1) + "\" width=\"" + fmt(cell - 1, 1) +
                                "\" height=\"" + fmt(cell - 1, 1) + "\"";
        // A square that was not asked gets its pale colour alone, with no count, no title and no
        // data attributes.
        if (it == cells.end()) {
          out += "<rect " + box + " fill=\"" + lookOf(Status::NotAsked).fill + "\"/>\n";
          continue;
        }
        const Tally& t = it->second.t;
        const StatusLook look = lookOf(it->second.status);
        // For a cell of 32 the notch starts 19.2 from the left and runs 11.8, ending exactly at
        // the right edge of the square, which is 31 wide.
        const std::string notch = it->second.status == Status::Missed
                                      ? "<path d=\"M" + fmt(x + cell * 0.6, 1) + " " + fmt(y, 1) + "h" +
                                            fmt(cell * 0.4 - 1, 1) + "v" + fmt(cell * 0.4 - 1, 1) + "z\" fill=\"#fff\"/>"
                                      : std::string();
        // The group carries the figures as data attributes, and its title element gives the same
        // ones as a hover text.
        out += "<g class=\"cell\" data-row=\"" + ya.label(rr) + "\" data-col=\"" + xa.label(c) + "\" data-asked=\"" +
               std::to_string(t.asked) + "\" data-right=\"" + std::to_string(t.right) + "\" data-status=\"" +
               std::string(look.name) + "\"><title>" +
               fill(words::kCellTitle, {ya.label(rr) + " " + sign + " " + xa.label(c), std::to_string(t.right),
                                        std::to_string(t.asked), tr(look.word)}) +
               "</title><rect " + box + " fill=\"" + look.fill + "\"/>" + notch + "<text x=\"" + fmt(x + cell / 2, 1) +
               "\" y=\"" + fmt(y + cell / 2 + 4, 1) + "\" font-size=\"" + fmt(fontCount, 1) +
               "\" text-anchor=\"middle\" fill=\"" + look.ink + "\">" + std::to_string(t.asked) + "</text></g>\n";
      }
    }
    out += "</svg>\n</div>\n";
    legend();
    out += "</section>\n";
    // The squares asked, in reading order, as a table: a square's row and column, as the map names them.
    const auto head = [](std::string_view name) {
      std::string h(name);
      // Raises only the letters a to z; a name that begins with any other byte, such as an
      // accented letter in UTF-8, stays as it is.
      if (!h.empty() && h[0] >= 'a' && h[0] <= 'z') h[0] = static_cast<char>(h[0] - 'a' + 'A');
      return h;
    };
    const std::string heads = "<tr><th>" + head(tr(layout.rowName)) + "</th><th>" + head(tr(layout.colName)) + "</th><th>" +
                              tr(words::kAsked) + "</th><th>" + tr(words::kRightOf) + "</th><th class=\"l\">" +
                              tr(words::kStatus) + "</th></tr>\n";
    std::string table;
    for (const auto& [at, square] : cells) {
      if (square.t.asked == 0) continue;
      table += "<tr><td>" + ya.label(at.first) + "</td><td>" + xa.label(at.second) + "</td><td>" +
               std::to_string(square.t.asked) + "</td><td>" + std::to_string(square.t.right) + "</td><td class=\"l\">" +
               tr(lookOf(square.status).word) + "</td></tr>\n";
    }
    dataTable(fill(words::kMapData, {esc(caption(op))}), heads, table);
  }

  // The facts with the most misses first; among as many misses, the slowest.
  struct Missed {
    FactKey key;
    std::int64_t answer = 0;
    Tally t;
    // How many children missed the fact at least once, however often each of them did.
    int children = 0;
  };
  // Adds up each fact over all the children given, so practise() calls it with one child and
  // classTable() with the whole class. Facts without a miss stay in the list and fill it up when
  // there are few misses.
  static std::vector<Missed> mostMissed(const std::vector<const ChildFigures*>& of, std::size_t limit) {
    std::map<FactKey, Missed> facts;
    for (const ChildFigures* f : of) {
      for (const auto& [key, history] : f->facts) {
        // try_emplace leaves an entry that is already there untouched, so a second child's answers
        // are added to the first one's tally.
        Missed& m = facts.try_emplace(key, Missed{key, history.answers.front()->answer, {}, 0}).first->second;
        int misses = 0;
        for (const AnswerRow* r : history.answers) {
          m.t.add(*r);
          misses += r->result == Result::Hit ? 0 : 1;
        }
        m.children += misses > 0 ? 1 : 0;
      }
    }
    std::vector<Missed> list;
    for (auto& [key, m] : facts) list.push_back(m);
    const auto missed = [](const Missed& m) { return m.t.asked - m.t.right; };
    // A fact without times counts as -1 and so comes after the timed ones. NaN must not reach the
    // comparison, since it would break the consistent order that sorting needs.
    const auto slowness = [](const Missed& m) {
      const double v = median(m.t.times);
      return std::isnan(v) ? -1.0 : v;
    };
    // Three misses come before two; of two facts with two misses each, a median of 6 s comes
    // before 4 s. Full ties stay in the map's order of operation, a and b, because the sort is
    // stable.
    std::stable_sort(list.begin(), list.end(), [&](const Missed& x, const Missed& y) {
      if (missed(x) != missed(y)) return missed(x) > missed(y);
      return slowness(x) > slowness(y);
    });
    // The test matters, as resize() would pad a shorter list with empty facts.
    if (list.size() > limit) list.resize(limit);
    return list;
  }

  static std::string factText(const Missed& m) {
    const auto [op, a, b] = m.key;
    return std::to_string(a) + " " + esc(signOf(op)) + " " + std::to_string(b) + " = " + std::to_string(m.answer);
  }

  void practise(const ChildFigures& f, std::size_t child) {
    out += "<section>\n" + heading(tr(words::kPractise)) + tableOpen(" id=\"" + id("practise", child) + "\"") +
           "<tr><th class=\"l\">" + tr(words::kQuestion) + "</th><th>" + tr(words::kAsked) +
           "</th><th>" + tr(words::kRightOf) + "</th><th>" + tr(words::kMissed) + "</th><th>" +
           tr(words::kMedian) + "</th></tr>\n";
    for (const Missed& m : mostMissed({&f}, 10)) {
      out += "<tr><td class=\"l\">" + factText(m) + "</td><td>" + std::to_string(m.t.asked) + "</td><td>" +
             std::to_string(m.t.right) + "</td><td>" + std::to_string(m.t.asked - m.t.right) + "</td><td>" +
             medianText(m.t.times) + "</td></tr>\n";
    }
    out += std::string(kTableClose) + "</section>\n";
  }

  void classTable() {
    out += "<section id=\"class\">\n<h2>" + tr(words::kClassHeading) + "</h2>\n" + tableOpen(" id=\"class-view\"") +
           "<tr><th class=\"l\" rowspan=\"2\">" + tr(words::kClassChild) + "</th><th rowspan=\"2\">" +
           tr(words::kGamesHead) + "</th><th rowspan=\"2\">" + tr(words::kClassTime) +
           "</th><th rowspan=\"2\">" + tr(words::kRight) + "</th><th rowspan=\"2\">" +
           tr(words::kMedian) + "</th><th colspan=\"4\">" + tr(words::kClassLevels) + "</th></tr>\n<tr>";
    // The four operations must match the colspan of 4 above and the cells that each child's row
    // adds below.
    for (int op = 1; op <= 4; ++op) out += "<th title=\"" + esc(caption(op)) + "\">" + esc(signOf(op)) + "</th>";
    out += "</tr>\n";
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const ChildFigures& f = figures[i];
      // The link leads to the id that childPart() gives the child's part, built from the same base
      // and index.
      out += "<tr data-child=\"" + esc(f.child.name) + "\"><td class=\"l\"><a href=\"#" + id("child", i) + "\">" +
             esc(f.child.name) + "</a></td><td>" + std::to_string(f.child.data.games.size()) + "</td><td>" +
             duration(f.playedMs) + "</td><td>" + percent(f.all.right, f.all.asked) + "</td><td>" +
             medianText(f.all.times) + "</td>";
      for (int op = 1; op <= 4; ++op) {
        const auto it = f.levelReached.find(op);
        // The highest level found in the child's games, or a dash for an operation with no game.
        out += "<td>" + (it == f.levelReached.end() ? std::string(kNone) : std::to_string(it->second)) + "</td>";
      }
      out += "</tr>\n";
    }
    out += std::string(kTableClose) + "<p class=\"note\">" + esc(tr(words::kClassNote)) + "</p>\n<p class=\"note\">" + esc(tr(words::kRightNote)) +
           "</p>\n";
    std::vector<const ChildFigures*> all;
    // These pointers stay good because figures does not change after the constructor.
    for (const ChildFigures& f : figures) all.push_back(&f);
    std::vector<Missed> missed = mostMissed(all, 10);
    // Dropping unmissed facts after the cut to ten loses nothing: facts with misses are sorted
    // first, so unmissed ones are in the list only when fewer than ten were missed.
    std::erase_if(missed, [](const Missed& m) { return m.t.asked == m.t.right; });
    out += "<h3>" + (tr(words::kClassMissed)) + "</h3>\n";
    if (missed.empty()) {
      out += "<p class=\"meta\">" + (tr(words::kNoneMissed)) + "</p>\n";
    } else {
      out += tableOpen(" id=\"class-missed\"") + "<tr><th class=\"l\">" + tr(words::kQuestion) + "</th><th>" +
             tr(words::kClassMissedChildren) + "</th><th>" + tr(words::kMissed) + "</th><th>" +
             tr(words::kAsked) + "</th></tr>\n";
      for (const Missed& m : missed) {
        out += "<tr><td class=\"l\">" + factText(m) + "</td><td>" + std::to_string(m.children) + "</td><td>" +
               std::to_string(m.t.asked - m.t.right) + "</td><td>" + std::to_string(m.t.asked) + "</td></tr>\n";
      }
      out += kTableClose;
    }
    out += "</section>\n";
  }

  // What the report covers: answers, games and days, the span asked for and the fluency time.
  std::string coverage(const ProgressData& data) const {
    std::string text;
    // front() and back() need at least one answer; without any the text is empty. The two give the
    // first and last day only while the answers are in order of time.
    if (!data.answers.empty()) {
      const int from = localDay(data.answers.front().askedMs), to = localDay(data.answers.back().askedMs);
      text = fill(words::kRange, {words::count(words::kAnswers, static_cast<long long>(data.answers.size())),
                                  words::count(words::kGames, static_cast<long long>(data.games.size())),
                                  words::date(words::kDateInText, from), words::date(words::kDateInText, to)});
    }
    return text;
  }

  std::string spanAndFluency() const {
    std::string text;
    if (options.span.limited()) {
      text += "<p class=\"meta\" id=\"span\">" +
              fill(words::kSpanChosen,
                   {options.span.since ? words::date(words::kDateInText, *options.span.since) : tr(words::kSpanStart),
                    options.span.until ? words::date(words::kDateInText, *options.span.until) : tr(words::kSpanEnd)}) +
              "</p>\n";
    }
    text += "<p class=\"meta\" id=\"fluency-time\">" +
            fill(words::kFluencyUsed, {fill(words::kSeconds, {fmt(options.fluencySeconds,
                                                                  options.fluencySeconds == std::floor(options.fluencySeconds) ? 0 : 1)})}) +
            "</p>\n";
    return text;
  }

  void childPart(std::size_t i) {
    const ChildFigures& f = figures[i];
    const ProgressData& data = f.child.data;
    if (classView()) {
      out += "<div class=\"child\" id=\"" + id("child", i) + "\">\n<h2 class=\"child\">" + esc(f.child.name) + "</h2>\n";
    }
    // The answers decide, not the games: a child with games but no answer in the data gets only
    // this one line, worded by whether a span was asked for.
    if (data.answers.empty()) {
      const bool everything = !options.span.limited();
      out += "<p id=\"" + id("nothing", i) + "\">" + std::string(everything ? tr(words::kNothing) : tr(words::kNothingInSpan)) +
             "</p>\n";
    } else {
      if (classView()) out += "<p class=\"meta\" id=\"" + id("range", i) + "\">" + coverage(data) + "</p>\n";
      // The list of games may break across pages: after the charts it fills what they leave.
      summary(f);
      fluency(f, i);
      practise(f, i);
      progressCharts(f, i);
      sessions(f, i);
      // One map for each operation that was answered, in the order of the operations' numbers.
      for (const auto& [op, rows] : f.byOperation) factMap(f, i, op, rows);
    }
    if (classView()) out += "</div>\n";
  }

  // Call it once, since it appends to out. It needs at least one child: without the class view it
  // reads children[0].
  std::string page() {
    std::string title(tr(words::kClassTitle));
    // The child's name goes in plain, because head() and the heading below each escape the title.
    if (!classView()) title = children[0].name.empty() ? (tr(words::kTitle)) : fill(words::kTitleFor, {children[0].name});
    head(title);
    out += "<h1>" + esc(title) + "</h1>\n";
    if (classView()) {
      std::size_t answers = 0, games = 0;
      for (const Child& c : children) {
        answers += c.data.answers.size();
        games += c.data.games.size();
      }
      out += "<p class=\"meta\" id=\"range\">" +
             fill(words::kClassRange, {words::count(words::kChildren, static_cast<long long>(children.size())),
                                       words::count(words::kAnswers, static_cast<long long>(answers)),
                                       words::count(words::kGames, static_cast<long long>(games))}) +
             "</p>\n";
    }
    // The id "range" is written once at most: here for a single child, above for the class, whose
    // children get numbered ones.
    if (!classView() && !children[0].data.answers.empty())
      out += "<p class=\"meta\" id=\"range\">" + coverage(children[0].data) + "</p>\n";
    out += spanAndFluency();
    if (classView()) classTable();
    for (std::size_t i = 0; i < figures.size(); ++i) childPart(i);
    out += "</main>\n</body>\n</html>\n";
    return out;
  }
};

}  // namespace

// The page borrows both arguments only for this one expression; what is returned is a string of
// its own.
std::string htmlReport(const std::vector<Child>& children, const ReportOptions& options) {
  return Page(children, options).page();
}

// A single child without a name gives the plain title and the page without the class view.
std::string htmlReport(const ProgressData& data) { return htmlReport({Child{{}, data}}, ReportOptions{}); }

}  // namespace zorbel::report
