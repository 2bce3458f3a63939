// The tables that keep every answer, shared by the recording and the report.
#pragma once
// The tables that keep every answer, shared by the recording and the report.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/operations.hpp"

namespace zorbel::progress {

// Each game, each question of a game and each bonus question; times are wall-clock ms since 1970.
inline constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY, operation TEXT NOT NULL, level INTEGER NOT NULL,"
    " started_ms INTEGER NOT NULL, ended_ms INTEGER, outcome TEXT, score INTEGER);"
    "CREATE TABLE IF NOT EXISTS answers ("
    " game INTEGER NOT NULL, turn INTEGER NOT NULL, asked_ms INTEGER NOT NULL,"
    " operation TEXT NOT NULL, level INTEGER NOT NULL,"
    " a INTEGER NOT NULL, sign TEXT NOT NULL, b INTEGER NOT NULL, answer INTEGER NOT NULL,"
    " marked INTEGER, result TEXT NOT NULL, answer_ms INTEGER,"
    " PRIMARY KEY (game, turn)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS bonus_answers ("
    " game INTEGER PRIMARY KEY, asked_ms INTEGER NOT NULL,"
    " a INTEGER NOT NULL, sign TEXT NOT NULL, b INTEGER NOT NULL, answer INTEGER NOT NULL,"
    " offered1 INTEGER NOT NULL, offered2 INTEGER NOT NULL, offered3 INTEGER NOT NULL, offered4 INTEGER NOT NULL,"
    " chosen INTEGER NOT NULL, correct INTEGER NOT NULL);";

// How the turn engine judged a question at the landing.
enum class Result { Hit, Miss, None };
// How a game ended; a game still open when the program ended has none.
enum class Outcome { Finished, Failed, Left };

constexpr std::string_view resultName(Result r) {
  return r == Result::Hit ? "hit" : r == Result::Miss ? "miss" : "none";
}
constexpr std::string_view outcomeName(Outcome o) {
  return o == Outcome::Finished ? "finished" : o == Outcome::Failed ? "failed" : "left";
}
std::optional<Result> resultFromName(std::string_view name);
std::optional<Outcome> outcomeFromName(std::string_view name);

// The tables name an operation as the table of the operations does (game::OperationInfo::name).
// 1 to 4, or nothing for a name the game never writes.
std::optional<int> operationIndexOf(std::string_view name);

// What a row may hold; anything else was not written by the game.
inline constexpr int kMaxLevel = 15;
inline constexpr std::int64_t kMaxOperand = 1'000'000'000;
inline constexpr std::int64_t kMaxAnswerMs = 3'600'000;
inline constexpr std::int64_t kMaxTimeMs = 253'402'300'799'999;  // the end of year 9999

}  // namespace zorbel::progress
