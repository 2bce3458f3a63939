// What the report reads back from the tables of answers.
#pragma once
// What the report reads back from the tables of answers.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "progress/answers.hpp"

namespace zorbel::report {

struct AnswerRow {
  std::int64_t game = 0;
  int turn = 0;
  std::int64_t askedMs = 0;
  int operation = 1;  // 1 Add, 2 Subtract, 3 Multiply, 4 Division
  int level = 1;
  std::int64_t a = 0, b = 0, answer = 0;
  std::optional<std::int64_t> marked;
  progress::Result result = progress::Result::None;
  std::optional<std::int64_t> answerMs;
};

struct GameRow {
  std::int64_t id = 0;
  int number = 0;  // 1, 2, 3 ... in start order over the whole store: a spreadsheet keeps it exactly
  int operation = 1;
  int level = 1;
  std::int64_t startedMs = 0;
  std::optional<std::int64_t> endedMs;
  std::optional<progress::Outcome> outcome;  // none: the program ended while it was played
  std::optional<std::int64_t> score;
};

struct BonusRow {
  std::int64_t game = 0;
  std::int64_t askedMs = 0;
  int operation = 1;  // the question's own sign
  std::int64_t a = 0, b = 0;
  std::int64_t answer = 0;
  std::array<std::int64_t, 4> offered{};
  std::int64_t chosen = 0;  // the value on the button pressed
  bool correct = false;
};

struct ProgressData {
  std::vector<AnswerRow> answers;  // by time asked, then game and turn
  std::vector<GameRow> games;      // by start
  std::vector<BonusRow> bonuses;
  // Rows skipped because a value is out of range (a hand-edited table), by table.
  int skippedAnswers = 0, skippedGames = 0, skippedBonuses = 0;
  int skipped() const { return skippedAnswers + skippedGames + skippedBonuses; }
};

// The local days a report covers, both ends included; none: from the first, to the last.
struct Span {
  std::optional<int> since, until;
  bool holds(std::int64_t ms) const;
  bool limited() const { return since || until; }
};

// The games within the span by their start, with their questions and bonus questions; questions of
// a game the store does not list fall in or out by their own time.
ProgressData within(const ProgressData& data, const Span& span);

// Reads the tables of answers of a store file without changing it; the reason when the file cannot
// be read or has no tables of answers (a store made before they were kept).
std::variant<ProgressData, std::string> loadProgress(const std::filesystem::path& storeFile);

// The sign of operation 1 to 4 ("+", "-", "x", "÷").
std::string_view signOf(int operation);
// "Add", "Subtract", "Multiply" or "Division".
std::string_view operationLabel(int operation);

}  // namespace zorbel::report
