// The recorder of every answer, as the turn engine judges it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/clock.hpp"
#include "engine/store/store.hpp"
#include "progress/answers.hpp"

namespace zorbel::progress {

// Keeps every question, bonus question and game in the store's tables of answers, as the turn
// engine sees them. Rows go into the store's queue and are written with the next box save of the
// same turn, or at the end of the handler that made them; a failed write stays queued.
class Recorder {
 public:
  // Both are borrowed and must outlive the recorder; makes the tables when they are missing.
  Recorder(engine::Store& store, const engine::Clock& clock);

  // The tables of answers on a store; run at start-up so the first start of a game makes them.
  static bool createTables(engine::Store& store);

  // A game of operation ("Add" ...) and level starts: its row is written at once.
  void beginGame(std::string_view operation, int level);
  // The question a sign b = answer is shown; marking opens.
  void questionShown(std::int64_t a, std::string_view sign, std::int64_t b, std::int64_t answer);
  // The player marked a space showing value.
  void marked(std::int64_t value);
  // The landing judged the question shown; its row is written at once.
  void judged(Result result);
  // The bonus question is shown with its four offered values.
  void bonusShown(std::int64_t a, std::string_view sign, std::int64_t b, std::int64_t answer,
                  const std::array<std::int64_t, 4>& offered);
  // Bonus button chosen (1 to 4) was pressed; its value is queued for the game's end.
  void bonusAnswered(int chosen, bool correct);
  // The game ends with its score; queued, so a box save that follows carries it. Call flush() after.
  void endGame(Outcome outcome, std::int64_t score);
  // Writes what is queued and not yet written by a box save.
  void flush();

  // Whether a game is under way.
  bool playing() const { return game_ != 0; }

  // The questions of the current (or last) game, as judged: for the automation.
  nlohmann::json turnsJson() const;
  // The bonus question of the current (or last) game, or null.
  nlohmann::json bonusJson() const;

 private:
  struct Question {
    std::int64_t askedMs = 0;
    engine::TimeUs shownAt = 0;
    std::int64_t a = 0, b = 0, answer = 0;
    std::string sign;
    std::optional<std::int64_t> marked;
    std::optional<std::int64_t> answerMs;
  };
  struct Turn {
    Question q;
    Result result = Result::None;
  };
  struct Bonus {
    Question q;
    std::array<std::int64_t, 4> offered{};
    int chosen = 0;
    bool correct = false;
  };

  std::int64_t wallMs() const;
  Question makeQuestion(std::int64_t a, std::string_view sign, std::int64_t b, std::int64_t answer) const;

  engine::Store& store_;
  const engine::Clock& clock_;
  std::mt19937_64 ids_;
  std::int64_t game_ = 0;  // 0: none under way
  std::string operation_;
  int level_ = 0;
  std::optional<Question> open_;
  std::vector<Turn> turns_;
  std::optional<Bonus> bonus_;
};

}  // namespace zorbel::progress
