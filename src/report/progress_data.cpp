// Reading the tables of answers back from a store file without changing it.
#include "report/progress_data.hpp"

#include <algorithm>
#include <set>

#include "engine/store/store_reader.hpp"
#include "report/local_time.hpp"

namespace zorbel::report {

using engine::StoreReader;

// Loads games, answers and bonus answers from a store file into checked rows, and narrows them to
// a span of days. loadProgress queries the three tables in one transaction and passes each row to
// its reader, which returns nothing if a column is unusable; such rows are counted and the load
// goes on. within then filters loaded data by local day. Operation numbers start at 1, and signOf
// and operationLabel index the table without a check, so they need a number already validated.
std::string_view signOf(int operation) { return game::kOperations[operation - 1].sign; }
std::string_view operationLabel(int operation) { return game::kOperations[operation - 1].name; }

namespace {

// Both bounds are inclusive. A column that yields no integer and one outside the bounds give the
// same empty result, so callers need a single test.
std::optional<std::int64_t> inRange(const StoreReader::Row& r, int col, std::int64_t lo, std::int64_t hi) {
  auto v = r.integer(col);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

// A column that may be null; nothing inside means out of range.
std::optional<std::optional<std::int64_t>> nullableInRange(const StoreReader::Row& r, int col, std::int64_t lo,
                                                           std::int64_t hi) {
  // The outer optional says whether the column is acceptable, the inner one whether it holds a
  // value. A null therefore returns a filled outer with an empty inner, and passes a caller's
  // !value test.
  if (r.isNull(col)) return std::optional<std::int64_t>();
  auto v = inRange(r, col, lo, hi);
  if (!v) return std::nullopt;
  return std::optional<std::int64_t>(*v);
}

std::optional<int> operationAt(const StoreReader::Row& r, int col) {
  auto t = r.text(col);
  return t ? progress::operationIndexOf(*t) : std::nullopt;
}

using progress::kMaxAnswerMs;
using progress::kMaxLevel;
using progress::kMaxOperand;
using progress::kMaxTimeMs;
constexpr std::int64_t kMaxId = std::int64_t{1} << 62;
constexpr std::int64_t kMaxScore = kMaxOperand * 1000;

// Columns are read by position, so the numbers here must follow the SELECT on answers in
// loadProgress. The same holds for the other two readers and their queries.
std::optional<AnswerRow> readAnswer(const StoreReader::Row& r) {
  AnswerRow row;
  auto game = r.integer(0);
  auto turn = inRange(r, 1, 1, 100000);
  auto asked = inRange(r, 2, 0, kMaxTimeMs);
  auto op = operationAt(r, 3);
  auto level = inRange(r, 4, 1, kMaxLevel);
  auto a = inRange(r, 5, 0, kMaxOperand);
  auto sign = r.text(6);
  auto b = inRange(r, 7, 0, kMaxOperand);
  auto answer = inRange(r, 8, 0, kMaxOperand);
  auto marked = nullableInRange(r, 9, 0, kMaxOperand);
  auto resultText = r.text(10);
  auto result = resultText ? progress::resultFromName(*resultText) : std::nullopt;
  auto ms = nullableInRange(r, 11, 0, kMaxAnswerMs);
  // One unusable column rejects the whole row. For marked and ms this tests only the outer
  // optional, so nulls there are kept as empty fields.
  if (!game || !turn || !asked || !op || !level || !a || !sign || !b || !answer || !marked || !result || !ms)
    return std::nullopt;
  // The sign is stored beside the operation, and a row where the two disagree is dropped.
  if (*sign != signOf(*op)) return std::nullopt;
  row.game = *game;
  row.turn = static_cast<int>(*turn);
  row.askedMs = *asked;
  row.operation = *op;
  row.level = static_cast<int>(*level);
  row.a = *a;
  row.b = *b;
  row.answer = *answer;
  row.marked = *marked;
  row.result = *result;
  row.answerMs = *ms;
  return row;
}

std::optional<GameRow> readGame(const StoreReader::Row& r) {
  GameRow g;
  auto id = inRange(r, 0, -kMaxId, kMaxId);
  auto op = operationAt(r, 1);
  auto level = inRange(r, 2, 1, kMaxLevel);
  auto started = inRange(r, 3, 0, kMaxTimeMs);
  auto ended = nullableInRange(r, 4, 0, kMaxTimeMs);
  auto score = nullableInRange(r, 6, 0, kMaxScore);
  if (!id || !op || !level || !started || !ended || !score) return std::nullopt;
  // A null outcome is accepted and leaves the field unset, while a name that outcomeFromName does
  // not know rejects the game.
  if (!r.isNull(5)) {
    auto t = r.text(5);
    g.outcome = t ? progress::outcomeFromName(*t) : std::nullopt;
    if (!g.outcome) return std::nullopt;
  }
  g.id = *id;
  g.operation = *op;
  g.level = static_cast<int>(*level);
  g.startedMs = *started;
  g.endedMs = *ended;
  g.score = *score;
  return g;
}

std::optional<BonusRow> readBonus(const StoreReader::Row& r) {
  BonusRow row;
  auto game = r.integer(0);
  auto asked = inRange(r, 1, 0, kMaxTimeMs);
  auto answer = inRange(r, 2, 0, kMaxOperand);
  auto chosen = inRange(r, 7, 0, kMaxOperand * 2);
  auto correct = inRange(r, 8, 0, 1);
  auto a = inRange(r, 9, 0, kMaxOperand);
  auto sign = r.text(10);
  auto second = inRange(r, 11, 0, kMaxOperand);
  if (!game || !asked || !answer || !chosen || !correct || !a || !sign || !second) return std::nullopt;
  // The bonus query selects no operation, so it is found by matching the sign against the table.
  // An unknown sign rejects the row.
  std::optional<int> op;
  for (const game::OperationInfo& info : game::kOperations)
    if (info.sign == *sign) op = info.index;
  if (!op) return std::nullopt;
  row.operation = *op;
  row.a = *a;
  row.b = *second;
  // The four offered values sit in columns 3 to 6, and one bad value rejects the row.
  for (int i = 0; i < 4; ++i) {
    auto v = inRange(r, 3 + i, 0, kMaxOperand * 2);
    if (!v) return std::nullopt;
    row.offered[static_cast<std::size_t>(i)] = *v;
  }
  row.game = *game;
  row.askedMs = *asked;
  row.answer = *answer;
  // The chosen value must be one of the four offered, so this has to come after the loop that
  // fills them.
  if (std::find(row.offered.begin(), row.offered.end(), *chosen) == row.offered.end()) return std::nullopt;
  row.chosen = *chosen;
  row.correct = *correct == 1;
  return row;
}

}  // namespace

// Returns either the data or a message for the reader. Unusable rows do not cause a message, but a
// failure to open the file, a missing table or a failed query does.
std::variant<ProgressData, std::string> loadProgress(const std::filesystem::path& storeFile) {
  std::string why;
  auto reader = StoreReader::open(storeFile, why);
  if (!reader) return why;
  // All three tables are checked before any query, so an older store gets a helpful message
  // instead of an SQL error.
  for (const char* table : {"games", "answers", "bonus_answers"}) {
    if (!reader->hasTable(table)) {
      return storeFile.string() + " keeps no answers yet (it was made before answers were kept); "
                                  "play a game with this version first";
    }
  }
  ProgressData data;
  // One read transaction, so a game writing meanwhile never shows half a turn.
  if (auto err = reader->query("BEGIN", {}, [](const StoreReader::Row&) {})) return storeFile.string() + ": " + *err;
  auto err = reader->query(
      "SELECT game, turn, asked_ms, operation, level, a, sign, b, answer, marked, result, answer_ms"
      " FROM answers ORDER BY asked_ms, game, turn",
      {}, [&](const StoreReader::Row& r) {
        if (auto row = readAnswer(r)) data.answers.push_back(*row);
        else ++data.skippedAnswers;
      });
  // Each later query runs only if the ones before succeeded, so err keeps the first failure.
  if (!err) {
    err = reader->query("SELECT id, operation, level, started_ms, ended_ms, outcome, score FROM games"
                        " ORDER BY started_ms, id",
                        {}, [&](const StoreReader::Row& r) {
                          if (auto row = readGame(r)) {
                            // Numbers count accepted games in order of their start. If the second
                            // of three is skipped, the others become 1 and 2, without a gap.
                            row->number = static_cast<int>(data.games.size()) + 1;
                            data.games.push_back(*row);
                          }
                          else ++data.skippedGames;
                        });
  }
  if (!err) {
    err = reader->query("SELECT game, asked_ms, answer, offered1, offered2, offered3, offered4, chosen, correct, a, sign, b"
                        " FROM bonus_answers ORDER BY asked_ms, game",
                        {}, [&](const StoreReader::Row& r) {
                          if (auto row = readBonus(r)) data.bonuses.push_back(*row);
                          else ++data.skippedBonuses;
                        });
  }
  // This runs after a failed query too, so the transaction opened above is ended on both paths.
  // Its own result is ignored.
  reader->query("COMMIT", {}, [](const StoreReader::Row&) {});
  // On an error the rows gathered so far are discarded, so a caller never gets a partly loaded
  // set.
  if (err) return storeFile.string() + " cannot be read: " + *err;
  return data;
}

bool Span::holds(std::int64_t ms) const {
  const int day = localDay(ms);
  // Both end days are included, and a missing bound leaves that side open.
  return (!since || day >= *since) && (!until || day <= *until);
}

// Keeps the order of the rows, and kept games retain the number loadProgress gave them, so the
// first may be numbered above 1.
ProgressData within(const ProgressData& data, const Span& span) {
  if (!span.limited()) return data;
  ProgressData out;
  // Skipped rows were never stored and have no time to test, so their counts carry over whole,
  // whatever the span.
  out.skippedAnswers = data.skippedAnswers;
  out.skippedGames = data.skippedGames;
  out.skippedBonuses = data.skippedBonuses;
  // Two sets are needed to tell a game outside the span from one that is not in the list, such as
  // a game whose row was skipped.
  std::set<std::int64_t> listed, kept;
  for (const GameRow& g : data.games) {
    listed.insert(g.id);
    if (span.holds(g.startedMs)) {
      kept.insert(g.id);
      out.games.push_back(g);
    }
  }
  // A game played across midnight stays whole, on the day it began.
  const auto in = [&](std::int64_t game, std::int64_t ms) {
    // With a span ending on day 10, an answer given at 00:10 on day 11 stays if its game began at
    // 23:50 on day 10. An answer whose game is not listed is judged by its own time.
    return listed.count(game) != 0 ? kept.count(game) != 0 : span.holds(ms);
  };
  for (const AnswerRow& r : data.answers)
    if (in(r.game, r.askedMs)) out.answers.push_back(r);
  for (const BonusRow& b : data.bonuses)
    if (in(b.game, b.askedMs)) out.bonuses.push_back(b);
  return out;
}

}  // namespace zorbel::report
