// Recording each game, question and bonus question into the store's tables of answers.
#include "progress/recorder.hpp"

namespace zorbel::progress {

using engine::SqlValue;
using engine::SqlWrite;

std::optional<Result> resultFromName(std::string_view name) {
  // Names are read back through resultName itself, so reading and writing share one spelling. The
  // match is exact: "hit" gives Hit, while "Hit" or an empty name gives nothing.
  for (Result r : {Result::Hit, Result::Miss, Result::None})
    if (resultName(r) == name) return r;
  return std::nullopt;
}

std::optional<Outcome> outcomeFromName(std::string_view name) {
  for (Outcome o : {Outcome::Finished, Outcome::Failed, Outcome::Left})
    if (outcomeName(o) == name) return o;
  return std::nullopt;
}

std::optional<int> operationIndexOf(std::string_view name) {
  // The value returned is the entry's own index field, not its position in kOperations.
  for (const game::OperationInfo& op : game::kOperations)
    if (op.name == name) return op.index;
  return std::nullopt;
}

namespace {

SqlValue orNull(const std::optional<std::int64_t>& v) { return v ? SqlValue(*v) : SqlValue(nullptr); }

nlohmann::json jsonOrNull(const std::optional<std::int64_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

}  // namespace

namespace {

// 256 bits from the system: one 32-bit word would let two runs draw the same run of ids.
std::mt19937_64 idSource() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

}  // namespace

// Game ids are drawn at random, so two runs on one data folder (or two at once) never share one.
Recorder::Recorder(engine::Store& store, const engine::Clock& clock)
    : store_(store), clock_(clock), ids_(idSource()) {
  createTables(store_);
}

bool Recorder::createTables(engine::Store& store) { return store.addTables(kSchema); }

// now() counts microseconds, hence the division; the sum takes epochSeconds() as the wall time at
// which now() read zero.
std::int64_t Recorder::wallMs() const { return clock_.epochSeconds() * 1000 + clock_.now() / 1000; }

Recorder::Question Recorder::makeQuestion(std::int64_t a, std::string_view sign, std::int64_t b,
                                          std::int64_t answer) const {
  // Two times are kept: askedMs is the wall time that goes into the tables, shownAt the raw clock
  // reading that the answer time is later measured from.
  Question q;
  q.askedMs = wallMs();
  q.shownAt = clock_.now();
  q.a = a;
  q.b = b;
  q.answer = answer;
  q.sign = std::string(sign);
  return q;
}

void Recorder::beginGame(std::string_view operation, int level) {
  // Positive and within 2^53, so the id reads the same in JSON and in a spreadsheet.
  game_ = static_cast<std::int64_t>(ids_() >> 11) + 1;
  operation_ = std::string(operation);
  level_ = level;
  // Turns and the bonus question outlive endGame() so that the JSON can still show the last game;
  // they are dropped here, when the next one starts.
  open_.reset();
  turns_.clear();
  bonus_.reset();
  // The end time, outcome and score stay NULL until endGame() fills them, so a game that was cut
  // off can be told from one that ended.
  store_.queueWrite(SqlWrite{"INSERT INTO games (id, operation, level, started_ms) VALUES (?1, ?2, ?3, ?4)",
                             {game_, operation_, std::int64_t{level_}, wallMs()}});
  flush();
}

void Recorder::questionShown(std::int64_t a, std::string_view sign, std::int64_t b, std::int64_t answer) {
  if (!playing()) return;
  open_ = makeQuestion(a, sign, b, answer);
}

void Recorder::marked(std::int64_t value) {
  // A further mark before the landing replaces the value and the time, so the last one counts.
  // Shown at 2,000,000 us and marked at 5,400,000 us gives 3400 ms.
  if (!open_) return;
  open_->marked = value;
  open_->answerMs = (clock_.now() - open_->shownAt) / 1000;
}

void Recorder::judged(Result result) {
  if (!playing() || !open_) return;
  Turn t{*open_, result};
  // Closing the question makes a second call for the same landing do nothing, so one question
  // cannot take two turn numbers.
  open_.reset();
  // Turns count from 1 and must be numbered before the push below. With game_ the number forms the
  // primary key of the row, and turnsJson() counts the same way.
  const int turn = static_cast<int>(turns_.size()) + 1;
  store_.queueWrite(SqlWrite{
      "INSERT INTO answers (game, turn, asked_ms, operation, level, a, sign, b, answer, marked, result, answer_ms)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      {game_, std::int64_t{turn}, t.q.askedMs, operation_, std::int64_t{level_}, t.q.a, t.q.sign, t.q.b, t.q.answer,
       orNull(t.q.marked), std::string(resultName(result)), orNull(t.q.answerMs)}});
  // The move empties t, so it has to follow the write that reads from it.
  turns_.push_back(std::move(t));
  flush();
}

void Recorder::bonusShown(std::int64_t a, std::string_view sign, std::int64_t b, std::int64_t answer,
                          const std::array<std::int64_t, 4>& offered) {
  if (!playing()) return;
  // A question still open is dropped without a row, and a later judged() finds nothing to record.
  open_.reset();
  bonus_ = Bonus{makeQuestion(a, sign, b, answer), offered, 0, false};
}

void Recorder::bonusAnswered(int chosen, bool correct) {
  // The first press counts and later ones are ignored, as the table holds one bonus row per game.
  // The range check also guards the index chosen - 1 below.
  if (!playing() || !bonus_ || bonus_->chosen != 0 || chosen < 1 || chosen > 4) return;
  Bonus& bq = *bonus_;
  bq.chosen = chosen;
  bq.correct = correct;
  bq.q.marked = bq.offered[static_cast<std::size_t>(chosen - 1)];
  bq.q.answerMs = (clock_.now() - bq.q.shownAt) / 1000;
  // The chosen column takes the value on the button, whereas bonusJson() gives the button's
  // number: button 3 of 12, 14, 16, 18 is stored as 16 and reported as 3. Nothing is flushed here.
  store_.queueWrite(SqlWrite{
      "INSERT INTO bonus_answers (game, asked_ms, a, sign, b, answer, offered1, offered2, offered3, offered4,"
      " chosen, correct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      {game_, bq.q.askedMs, bq.q.a, bq.q.sign, bq.q.b, bq.q.answer, bq.offered[0], bq.offered[1], bq.offered[2],
       bq.offered[3], *bq.q.marked, std::int64_t{correct ? 1 : 0}}});
}

void Recorder::endGame(Outcome outcome, std::int64_t score) {
  if (!playing()) return;
  store_.queueWrite(SqlWrite{"UPDATE games SET ended_ms = ?2, outcome = ?3, score = ?4 WHERE id = ?1",
                             {game_, wallMs(), std::string(outcomeName(outcome)), score}});
  // Cleared after the update has taken the id; from here playing() is false and a second endGame()
  // does nothing.
  game_ = 0;
  open_.reset();
}

void Recorder::flush() { store_.flushWrites(); }

nlohmann::json Recorder::turnsJson() const {
  nlohmann::json out = nlohmann::json::array();
  int n = 0;
  for (const Turn& t : turns_) {
    out.push_back({{"turn", ++n},
                   {"a", t.q.a},
                   {"sign", t.q.sign},
                   {"b", t.q.b},
                   {"answer", t.q.answer},
                   {"marked", jsonOrNull(t.q.marked)},
                   {"result", std::string(resultName(t.result))},
                   {"answerMs", jsonOrNull(t.q.answerMs)},
                   {"time", t.q.askedMs}});
  }
  return out;
}

nlohmann::json Recorder::bonusJson() const {
  if (!bonus_) return nullptr;
  // A chosen of 0 means no button was pressed yet, so both chosen and correct become null rather
  // than a wrong answer.
  return {{"a", bonus_->q.a},
          {"sign", bonus_->q.sign},
          {"b", bonus_->q.b},
          {"answer", bonus_->q.answer},
          {"offered", bonus_->offered},
          {"chosen", bonus_->chosen == 0 ? nlohmann::json() : nlohmann::json(bonus_->chosen)},
          {"correct", bonus_->chosen == 0 ? nlohmann::json() : nlohmann::json(bonus_->correct)}};
}

}  // namespace zorbel::progress
