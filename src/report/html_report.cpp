// The progress page: tables, line charts and fact maps drawn as inline SVG.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "report/report.hpp"

namespace zorbel::report {

using progress::Outcome;
using progress::Result;

namespace {

// ---- text and colours ----

std::string esc(std::string_view text) {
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

std::string fmt(double v, int decimals = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string percent(int right, int of) { return of == 0 ? "&ndash;" : fmt(100.0 * right / of) + "%"; }

std::string seconds(double ms) { return fmt(ms / 1000.0, 1) + " s"; }

double median(std::vector<std::int64_t> v) {
  if (v.empty()) return std::nan("");
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  if (v.size() % 2 == 1) return static_cast<double>(*mid);
  const auto below = *std::max_element(v.begin(), mid);
  return (static_cast<double>(below) + static_cast<double>(*mid)) / 2.0;
}

// Days in the reader's own time zone, counted from 1970-01-01.
int localDay(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  std::tm date{};
  date.tm_year = local.tm_year;
  date.tm_mon = local.tm_mon;
  date.tm_mday = local.tm_mday;
  return static_cast<int>(timegm(&date) / 86400);
}

std::string dayText(int day) {
  const std::time_t secs = static_cast<std::time_t>(day) * 86400;
  std::tm d{};
  gmtime_r(&secs, &d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
  return buf;
}

// Viridis, from dark blue-purple (0) to yellow (1): ordered in lightness, readable without hue.
struct Rgb {
  double r, g, b;
};
constexpr std::array<Rgb, 9> kViridis{{{68, 1, 84},
                                       {71, 45, 123},
                                       {59, 82, 139},
                                       {44, 114, 142},
                                       {33, 145, 140},
                                       {40, 174, 128},
                                       {94, 201, 98},
                                       {173, 220, 48},
                                       {253, 231, 37}}};

Rgb viridis(double t) {
  t = std::clamp(t, 0.0, 1.0) * (kViridis.size() - 1);
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(t), kViridis.size() - 2);
  const double f = t - static_cast<double>(i);
  const Rgb& a = kViridis[i];
  const Rgb& b = kViridis[i + 1];
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

std::string hex(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(c.r)), static_cast<int>(std::lround(c.g)),
                static_cast<int>(std::lround(c.b)));
  return buf;
}

// Dark text on the light end of the scale, light text on the dark end.
const char* inkOn(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b > 140 ? "#000" : "#fff"; }

// Each operation's colour and marker shape come from its row, so lines part without colour too.
std::string marker(int operation, double x, double y) {
  const std::string fill(game::operationByIndex(operation).lineColour);
  switch (game::operationByIndex(operation).marker) {
    case game::Marker::Circle: return "<circle cx=\"" + fmt(x, 1) + "\" cy=\"" + fmt(y, 1) + "\" r=\"4\" fill=\"" + fill + "\"/>";
    case game::Marker::Square:
      return "<rect x=\"" + fmt(x - 4, 1) + "\" y=\"" + fmt(y - 4, 1) + "\" width=\"8\" height=\"8\" fill=\"" + fill +
             "\"/>";
    case game::Marker::Triangle:
      return "<path d=\"M" + fmt(x, 1) + " " + fmt(y - 5, 1) + "l5 9h-10z\" fill=\"" + fill + "\"/>";
    default:
      return "<path d=\"M" + fmt(x, 1) + " " + fmt(y - 5, 1) + "l5 5l-5 5l-5 -5z\" fill=\"" + fill + "\"/>";
  }
}

// ---- figures ----

struct Tally {
  int asked = 0;
  int right = 0;
  std::vector<std::int64_t> times;  // of marked answers
  void add(const AnswerRow& r) {
    ++asked;
    if (r.result == Result::Hit) ++right;
    if (r.answerMs) times.push_back(*r.answerMs);
  }
};

struct LevelFigures {
  int games = 0;
  std::optional<std::int64_t> best;
  Tally answers;
};

struct DayFigures {
  std::optional<std::int64_t> best;
  Tally answers;
};

// A fact as the multiplication table or the operand ranges place it: row value, column value.
std::pair<std::int64_t, std::int64_t> factCell(const AnswerRow& r) {
  if (game::operationByIndex(r.operation).divisorRows) return {r.b, r.answer};  // a ÷ b = n is the fact b x n
  return {r.a, r.b};
}

// Bins of one axis of a fact map: exact values while they fit, else ranges of a round width.
struct Axis {
  std::int64_t first = 0;
  std::int64_t width = 1;
  int count = 1;
  int index(std::int64_t v) const { return static_cast<int>((v - first) / width); }
  std::string label(int i) const {
    const std::int64_t lo = first + width * i;
    if (width == 1) return std::to_string(lo);
    return std::to_string(lo) + "&ndash;" + std::to_string(lo + width - 1);
  }
};

Axis axisFor(std::int64_t lo, std::int64_t hi, int exactUpTo, int maxBins) {
  Axis a;
  if (hi - lo + 1 <= exactUpTo) {
    a.first = lo;
    a.count = static_cast<int>(hi - lo + 1);
    return a;
  }
  for (std::int64_t step = 1;; step *= 10) {
    for (std::int64_t w : {step * 2, step * 5, step * 10}) {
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

// ---- the page ----

struct Report {
  const ProgressData& data;
  std::map<std::pair<int, int>, LevelFigures> levels;
  std::map<int, std::map<int, DayFigures>> days;  // operation -> day
  std::map<int, std::vector<const AnswerRow*>> byOperation;
  int firstDay = 0, lastDay = 0;
  std::string out;

  explicit Report(const ProgressData& d) : data(d) {
    for (const GameRow& g : data.games) {
      LevelFigures& f = levels[{g.operation, g.level}];
      ++f.games;
      if (g.outcome == Outcome::Finished && g.score) {
        f.best = std::max(f.best.value_or(0), *g.score);
        DayFigures& day = days[g.operation][localDay(g.startedMs)];
        day.best = std::max(day.best.value_or(0), *g.score);
      }
    }
    for (const AnswerRow& r : data.answers) {
      levels[{r.operation, r.level}].answers.add(r);
      days[r.operation][localDay(r.askedMs)].answers.add(r);
      byOperation[r.operation].push_back(&r);
    }
    bool any = false;
    for (const auto& [op, perDay] : days) {
      for (const auto& [day, f] : perDay) {
        firstDay = any ? std::min(firstDay, day) : day;
        lastDay = any ? std::max(lastDay, day) : day;
        any = true;
      }
    }
  }

  void head(const std::string& title) {
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        esc(title) +
        "</title>\n<style>\n"
        "@page { size: A4; margin: 14mm; }\n"
        "body { font-family: sans-serif; color: #111; background: #fff; margin: 0 auto; padding: 12px;"
        " max-width: 182mm; font-size: 11pt; }\n"
        "h1 { font-size: 18pt; margin: 0 0 4px; } h2 { font-size: 13pt; margin: 18px 0 6px; }\n"
        "p.meta { margin: 0 0 10px; color: #333; }\n"
        "table { border-collapse: collapse; width: 100%; margin: 4px 0 8px; }\n"
        "th, td { border: 1px solid #bbb; padding: 3px 6px; text-align: right; }\n"
        "th { background: #eee; } td.l, th.l { text-align: left; }\n"
        "section { break-inside: avoid; page-break-inside: avoid; }\n"
        "svg { display: block; width: 100%; height: auto; margin: 4px 0; }\n"
        "svg text { font-family: sans-serif; }\n"
        "@media print { body { padding: 0; } h2 { break-after: avoid; } }\n"
        "</style>\n</head>\n<body>\n";
  }

  void summary() {
    out += "<section>\n<h2>By operation and level</h2>\n<table>\n<tr><th class=\"l\">Operation</th><th>Level</th>"
           "<th>Games</th><th>Best</th><th>Questions</th><th>Accuracy</th><th>Median time</th></tr>\n";
    for (const auto& [key, f] : levels) {
      const double med = median(f.answers.times);
      out += "<tr><td class=\"l\">" + esc(operationLabel(key.first)) + "</td><td>" + std::to_string(key.second) +
             "</td><td>" + std::to_string(f.games) + "</td><td>" +
             (f.best ? std::to_string(*f.best) : std::string("&ndash;")) + "</td><td>" +
             std::to_string(f.answers.asked) + "</td><td>" + percent(f.answers.right, f.answers.asked) + "</td><td>" +
             (std::isnan(med) ? std::string("&ndash;") : seconds(med)) + "</td></tr>\n";
    }
    out += "</table>\n<p class=\"meta\">Accuracy: questions whose space was marked before the cube landed on it. "
           "Median time: from the question being shown to the mark.</p>\n</section>\n";
  }

  // A line chart over the days played: one line per operation, y from 0 to yMax.
  void lineChart(const std::string& title, const std::string& id, double yMax, const std::string& unit,
                 const std::function<std::optional<double>(const DayFigures&)>& value) {
    constexpr double W = 640, H = 230, left = 48, right = 16, top = 12, bottom = 40;
    const double plotW = W - left - right, plotH = H - top - bottom;
    const int span = std::max(1, lastDay - firstDay);
    const auto xOf = [&](int day) { return left + plotW * (lastDay == firstDay ? 0.5 : double(day - firstDay) / span); };
    const auto yOf = [&](double v) { return top + plotH * (1.0 - v / yMax); };
    out += "<section>\n<h2>" + esc(title) + "</h2>\n<svg id=\"" + id + "\" viewBox=\"0 0 " + fmt(W) + " " + fmt(H) +
           "\" role=\"img\" aria-label=\"" + esc(title) + "\">\n";
    out += "<rect x=\"" + fmt(left) + "\" y=\"" + fmt(top) + "\" width=\"" + fmt(plotW) + "\" height=\"" + fmt(plotH) +
           "\" fill=\"none\" stroke=\"#999\"/>\n";
    for (int i = 0; i <= 4; ++i) {
      const double v = yMax * i / 4, y = yOf(v);
      out += "<line x1=\"" + fmt(left) + "\" x2=\"" + fmt(W - right) + "\" y1=\"" + fmt(y, 1) + "\" y2=\"" + fmt(y, 1) +
             "\" stroke=\"#ddd\"/><text x=\"" + fmt(left - 6) + "\" y=\"" + fmt(y + 4, 1) +
             "\" font-size=\"11\" text-anchor=\"end\">" + fmt(v) + unit + "</text>\n";
    }
    const int labels = std::min(span, 5);
    std::set<int> shown;
    for (int i = 0; i <= labels; ++i) shown.insert(lastDay == firstDay ? firstDay : firstDay + span * i / std::max(1, labels));
    for (int day : shown) {
      // The end labels stay inside the chart.
      const char* anchor = lastDay == firstDay ? "middle" : day == firstDay ? "start" : day == lastDay ? "end" : "middle";
      out += "<text x=\"" + fmt(xOf(day), 1) + "\" y=\"" + fmt(H - bottom + 16) + "\" font-size=\"11\" text-anchor=\"" +
             anchor + "\">" + dayText(day) + "</text>\n";
    }
    double legendX = left;
    for (const auto& [op, perDay] : days) {
      std::string points;
      std::string marks;
      for (const auto& [day, f] : perDay) {
        const auto v = value(f);
        if (!v) continue;
        const double x = xOf(day), y = yOf(std::min(*v, yMax));
        if (!points.empty()) points += ' ';
        points += fmt(x, 1);
        points += ',';
        points += fmt(y, 1);
        marks += marker(op, x, y);
      }
      const std::string_view colour = game::operationByIndex(op).lineColour;
      if (!points.empty()) {
        out += "<polyline class=\"series\" fill=\"none\" stroke=\"" + std::string(colour) +
               "\" stroke-width=\"2\" points=\"" + points + "\"/>\n" + marks + "\n";
      }
      out += marker(op, legendX + 5, H - 10) + "<text x=\"" + fmt(legendX + 14) + "\" y=\"" + fmt(H - 6) +
             "\" font-size=\"12\">" + esc(operationLabel(op)) + "</text>\n";
      legendX += 110;
    }
    out += "</svg>\n</section>\n";
  }

  void progressCharts() {
    std::int64_t bestMax = 0;
    for (const auto& [op, perDay] : days)
      for (const auto& [day, f] : perDay) bestMax = std::max(bestMax, f.best.value_or(0));
    // A round top for the scale: 1, 2 or 5 times a power of ten.
    double top = 1;
    while (top < static_cast<double>(bestMax)) {
      if (top * 2 >= static_cast<double>(bestMax)) top *= 2;
      else if (top * 5 >= static_cast<double>(bestMax)) top *= 5;
      else top *= 10;
    }
    lineChart("Best score per day", "best-chart", top, "",
              [](const DayFigures& f) { return f.best ? std::optional<double>(static_cast<double>(*f.best)) : std::nullopt; });
    lineChart("Accuracy per day", "accuracy-chart", 100, "%", [](const DayFigures& f) -> std::optional<double> {
      if (f.answers.asked == 0) return std::nullopt;
      return 100.0 * f.answers.right / f.answers.asked;
    });
  }

  void legend() {
    out += "<svg class=\"legend\" viewBox=\"0 0 640 44\" role=\"img\" aria-label=\"Colour scale of accuracy\">\n"
           "<defs><linearGradient id=\"viridis\">";
    for (std::size_t i = 0; i < kViridis.size(); ++i) {
      out += "<stop offset=\"" + fmt(100.0 * i / (kViridis.size() - 1)) + "%\" stop-color=\"" + hex(kViridis[i]) + "\"/>";
    }
    out += "</linearGradient></defs>\n<text x=\"0\" y=\"14\" font-size=\"12\">Accuracy</text>\n"
           "<rect x=\"70\" y=\"2\" width=\"400\" height=\"16\" fill=\"url(#viridis)\" stroke=\"#666\"/>\n";
    for (int i = 0; i <= 4; ++i) {
      const double x = 70 + 100.0 * i;
      out += "<line x1=\"" + fmt(x) + "\" x2=\"" + fmt(x) + "\" y1=\"18\" y2=\"23\" stroke=\"#333\"/><text x=\"" + fmt(x) +
             "\" y=\"36\" font-size=\"11\" text-anchor=\"middle\">" + std::to_string(25 * i) + "%</text>\n";
    }
    out += "<rect x=\"500\" y=\"2\" width=\"16\" height=\"16\" fill=\"#f2f2f2\" stroke=\"#999\"/>"
           "<text x=\"522\" y=\"14\" font-size=\"11\">not asked</text>\n</svg>\n";
  }

  void factMap(int op, const std::vector<const AnswerRow*>& rows) {
    std::int64_t rowLo = INT64_MAX, rowHi = 0, colLo = INT64_MAX, colHi = 0;
    for (const AnswerRow* r : rows) {
      const auto [y, x] = factCell(*r);
      rowLo = std::min(rowLo, y);
      rowHi = std::max(rowHi, y);
      colLo = std::min(colLo, x);
      colHi = std::max(colHi, x);
    }
    const bool table = game::operationByIndex(op).tableAxes;
    const Axis ya = axisFor(rowLo, rowHi, table ? 20 : 12, table ? 16 : 12);
    const Axis xa = axisFor(colLo, colHi, table ? 20 : 12, table ? 16 : 12);
    std::map<std::pair<int, int>, Tally> cells;
    for (const AnswerRow* r : rows) {
      const auto [y, x] = factCell(*r);
      cells[{ya.index(y), xa.index(x)}].add(*r);
    }
    const std::string rowName = op == 1 || op == 2 ? "first number" : op == 3 ? "first factor" : "divisor";
    const std::string colName = op == 1 || op == 2 ? "second number" : op == 3 ? "second factor" : "quotient";
    const double labelW = xa.width == 1 && ya.width == 1 ? 40 : 80;
    const double cell = std::min(44.0, (640 - labelW) / xa.count);
    const double W = labelW + cell * xa.count, top = 34, H = top + cell * ya.count + 4;
    const std::string sign = esc(signOf(op));
    out += "<section>\n<h2>Fact map: " + esc(operationLabel(op)) + "</h2>\n<p class=\"meta\">Rows: " + rowName +
           "; columns: " + colName + ". Each square shows how many questions were asked";
    out += game::operationByIndex(op).divisorRows ? " (a &divide; b = n sits at row b, column n)" : "";
    out += "; its colour is the share answered right.</p>\n<svg class=\"factmap\" id=\"facts-" +
           std::to_string(op) + "\" viewBox=\"0 0 " + fmt(W, 1) + " " + fmt(H, 1) + "\" role=\"img\" aria-label=\"Fact map " +
           esc(operationLabel(op)) + "\">\n";
    const double fontLabel = std::min(12.0, cell * 0.45 + 2);
    for (int c = 0; c < xa.count; ++c) {
      const double x = labelW + cell * (c + 0.5);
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
        const auto it = cells.find({rr, c});
        const std::string box = "x=\"" + fmt(x, 1) + "\" y=\"" + fmt(y, 1) + "\" width=\"" + fmt(cell - 1, 1) +
                                "\" height=\"" + fmt(cell - 1, 1) + "\"";
        if (it == cells.end()) {
          out += "<rect " + box + " fill=\"#f2f2f2\"/>\n";
          continue;
        }
        const Tally& t = it->second;
        const Rgb colour = viridis(static_cast<double>(t.right) / t.asked);
        out += "<g class=\"cell\" data-row=\"" + ya.label(rr) + "\" data-col=\"" + xa.label(c) + "\" data-asked=\"" +
               std::to_string(t.asked) + "\" data-right=\"" + std::to_string(t.right) + "\"><title>" + ya.label(rr) +
               " " + sign + " " + xa.label(c) + ": " + std::to_string(t.right) + " of " + std::to_string(t.asked) +
               " right</title><rect " + box + " fill=\"" + hex(colour) + "\"/><text x=\"" + fmt(x + cell / 2, 1) +
               "\" y=\"" + fmt(y + cell / 2 + 4, 1) + "\" font-size=\"" + fmt(std::min(13.0, cell * 0.42), 1) +
               "\" text-anchor=\"middle\" fill=\"" + inkOn(colour) + "\">" + std::to_string(t.asked) +
               "</text></g>\n";
      }
    }
    out += "</svg>\n";
    legend();
    out += "</section>\n";
  }

  void practise() {
    struct Fact {
      int op;
      std::int64_t a, b, answer;
      Tally t;
    };
    std::map<std::tuple<int, std::int64_t, std::int64_t>, Fact> facts;
    for (const AnswerRow& r : data.answers) {
      auto [it, fresh] = facts.try_emplace({r.operation, r.a, r.b}, Fact{r.operation, r.a, r.b, r.answer, {}});
      it->second.t.add(r);
    }
    std::vector<Fact*> list;
    for (auto& [key, f] : facts) list.push_back(&f);
    // Most missed first; among as many misses, the slowest.
    const auto missed = [](const Fact* f) { return f->t.asked - f->t.right; };
    const auto slowness = [](const Fact* f) {
      const double m = median(f->t.times);
      return std::isnan(m) ? -1.0 : m;
    };
    std::stable_sort(list.begin(), list.end(), [&](const Fact* x, const Fact* y) {
      if (missed(x) != missed(y)) return missed(x) > missed(y);
      return slowness(x) > slowness(y);
    });
    if (list.size() > 10) list.resize(10);
    out += "<section>\n<h2>Practise these</h2>\n<table id=\"practise\">\n<tr><th class=\"l\">Question</th>"
           "<th>Asked</th><th>Right</th><th>Missed</th><th>Median time</th></tr>\n";
    for (const Fact* f : list) {
      const double m = median(f->t.times);
      out += "<tr><td class=\"l\">" + std::to_string(f->a) + " " + esc(signOf(f->op)) + " " + std::to_string(f->b) +
             " = " + std::to_string(f->answer) + "</td><td>" + std::to_string(f->t.asked) + "</td><td>" +
             std::to_string(f->t.right) + "</td><td>" + std::to_string(missed(f)) + "</td><td>" +
             (std::isnan(m) ? std::string("&ndash;") : seconds(m)) + "</td></tr>\n";
    }
    out += "</table>\n</section>\n";
  }

  std::string page() {
    head("Zorbel progress report");
    out += "<h1>Zorbel progress report</h1>\n";
    if (data.answers.empty()) {
      out += "<p id=\"nothing\">Nothing yet: no answers have been kept. Play a game, then make the report "
             "again.</p>\n</body>\n</html>\n";
      return out;
    }
    const int from = localDay(data.answers.front().askedMs), to = localDay(data.answers.back().askedMs);
    out += "<p class=\"meta\" id=\"range\">" + std::to_string(data.answers.size()) + " answers in " +
           std::to_string(data.games.size()) + " games, from " + dayText(from) + " to " + dayText(to) + ".</p>\n";
    summary();
    progressCharts();
    for (const auto& [op, rows] : byOperation) factMap(op, rows);
    practise();
    out += "</body>\n</html>\n";
    return out;
  }
};

}  // namespace

std::string htmlReport(const ProgressData& data) { return Report(data).page(); }

}  // namespace zorbel::report
