// The progress report as CSV: one line per question, or one per game.
#include <map>

#include "report/local_time.hpp"
#include "report/report.hpp"

namespace zorbel::report {

namespace {

// A field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line break.
void field(std::string& out, std::string_view text) {
  // A cell with none of these four characters is copied as it is, so an empty cell comes out as
  // nothing between two commas.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // A quote inside is doubled so that it does not end the field: 5" x is written as "5"" x".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Taking the array by reference keeps its length N, so the rows of 13 and of 15 cells share this
// one writer.
template <std::size_t N>
void record(std::string& out, const std::string (&cells)[N]) {
  bool first = true;
  for (const std::string& c : cells) {
    if (!first) out += ',';
    first = false;
    field(out, c);
  }
  out += "\r\n";
}

// An empty cell keeps a missing value apart from a real 0.
std::string orEmpty(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string(); }

// The game's number for its player; a question whose game the store does not list has none.
std::map<std::int64_t, const GameRow*> gamesById(const ProgressData& data) {
  // The pointers lead into data.games, so the map holds only while data lives unchanged. emplace
  // keeps the first row if an id comes twice.
  std::map<std::int64_t, const GameRow*> out;
  for (const GameRow& g : data.games) out.emplace(g.id, &g);
  return out;
}

// The cells stand in the order of the 13 column names in csvReport(); a column added or moved here
// must change there too.
void answerLines(std::string& out, const Child& child) {
  const auto games = gamesById(child.data);
  for (const AnswerRow& r : child.data.answers) {
    const auto g = games.find(r.game);
    const std::string cells[] = {child.name,
                                 g != games.end() ? std::to_string(g->second->number) : std::string(),
                                 std::to_string(r.turn),
                                 isoLocal(r.askedMs),
                                 std::string(operationLabel(r.operation)),
                                 std::to_string(r.level),
                                 std::to_string(r.a),
                                 std::string(signOf(r.operation)),
                                 std::to_string(r.b),
                                 std::to_string(r.answer),
                                 orEmpty(r.marked),
                                 std::string(progress::resultName(r.result)),
                                 orEmpty(r.answerMs)};
    record(out, cells);
  }
}

void gameLines(std::string& out, const Child& child) {
  // Questions asked and hits, per game id; operator[] starts a new pair at 0 and 0, which the
  // counting relies on.
  std::map<std::int64_t, std::pair<int, int>> askedRight;
  for (const AnswerRow& r : child.data.answers) {
    auto& [asked, right] = askedRight[r.game];
    ++asked;
    right += r.result == progress::Result::Hit ? 1 : 0;
  }
  std::map<std::int64_t, const BonusRow*> bonuses;
  for (const BonusRow& b : child.data.bonuses) bonuses.emplace(b.game, &b);
  for (const GameRow& g : child.data.games) {
    // A game without a question gets 0 and 0 from this lookup, which makes the missing entry.
    const auto [asked, right] = askedRight[g.id];
    const auto b = bonuses.find(g.id);
    const BonusRow* bonus = b != bonuses.end() ? b->second : nullptr;
    std::string offered;
    // The offered values are joined by spaces, as in "12 15 18 21", so the cell needs no quoting.
    // Without a bonus row it stays empty, like the other bonus cells.
    if (bonus != nullptr) {
      for (std::int64_t v : bonus->offered) {
        if (!offered.empty()) offered += " ";
        offered += std::to_string(v);
      }
    }
    // These 15 cells follow the order of the header that csvReport() writes for options.games.
    const std::string cells[] = {
        child.name,
        std::to_string(g.number),
        isoLocal(g.startedMs),
        g.endedMs ? isoLocal(*g.endedMs) : std::string(),
        std::string(operationLabel(g.operation)),
        std::to_string(g.level),
        std::to_string(asked),
        std::to_string(right),
        orEmpty(g.score),
        g.outcome ? std::string(progress::outcomeName(*g.outcome)) : std::string(),
        bonus == nullptr ? std::string() : bonus->correct ? "right" : "wrong",
        bonus == nullptr ? std::string()
                         : std::to_string(bonus->a) + " " + std::string(signOf(bonus->operation)) + " " +
                               std::to_string(bonus->b),
        bonus == nullptr ? std::string() : std::to_string(bonus->answer),
        offered,
        bonus == nullptr ? std::string() : std::to_string(bonus->chosen)};
    record(out, cells);
  }
}

}  // namespace

std::string csvReport(const std::vector<Child>& children, const ReportOptions& options) {
  // Excel reads a file without the mark in the system's code page, so "÷" would come out garbled.
  std::string out = options.excel ? "\xEF\xBB\xBF" : "";
  out += options.games ? "player,game,started,ended,operation,level,questions,right,score,outcome,bonus,"
                         "bonus_question,bonus_answer,bonus_offered,bonus_chosen\r\n"
                       : "player,game,turn,time,operation,level,a,sign,b,answer,marked,result,answer_ms\r\n";
  for (const Child& child : children) {
    // A guess of 100 bytes a line that only saves regrowth; longer text still fits.
    out.reserve(out.size() + child.data.answers.size() * 100);
    if (options.games) gameLines(out, child);
    else answerLines(out, child);
  }
  return out;
}

// The child has no name here, so the player column stays empty.
std::string csvReport(const ProgressData& data) { return csvReport({Child{{}, data}}, ReportOptions{}); }

}  // namespace zorbel::report
