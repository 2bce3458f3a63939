// Stores with known answers for the report's tests, made through the game's recorder.
#pragma once
// Stores with known answers, made through the same recorder the game uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "progress/recorder.hpp"
#include "report/report.hpp"
#include "temp_dir.hpp"

namespace zorbel::testing {

// One question of a made-up game: a sign b = answer, marked with value (or not) after ms.
struct MadeTurn {
  std::int64_t a, b, answer;
  std::optional<std::int64_t> marked;
  progress::Result result;
  engine::TimeUs ms = 1'500'000;
};

// The bonus question of a made-up game: a sign b = answer, offered four values, button chosen (1-4).
struct MadeBonus {
  std::int64_t a, b, answer;
  std::array<std::int64_t, 4> offered;
  int chosen;
  bool correct;
};

// Plays games into a store file on a clock of its own, as the play screen would report them.
class MadeStore {
 public:
  MadeStore(const std::filesystem::path& file, std::int64_t epochSeconds)
      : epoch_(epochSeconds), clock_(epochSeconds), store_(engine::Store::open(file, log_)), recorder_(*store_, clock_) {
    log_.setSink({});
  }
  void game(std::string_view operation, int level, const std::vector<MadeTurn>& turns, progress::Outcome outcome,
            std::int64_t score, std::string_view sign, const std::optional<MadeBonus>& bonus = std::nullopt) {
    recorder_.beginGame(operation, level);
    for (const MadeTurn& t : turns) {
      recorder_.questionShown(t.a, sign, t.b, t.answer);
      clock_.advanceTo(clock_.now() + t.ms);
      if (t.marked) recorder_.marked(*t.marked);
      clock_.advanceTo(clock_.now() + 500'000);
      recorder_.judged(t.result);
    }
    if (bonus) {
      recorder_.bonusShown(bonus->a, sign, bonus->b, bonus->answer, bonus->offered);
      clock_.advanceTo(clock_.now() + 2'000'000);
      recorder_.bonusAnswered(bonus->chosen, bonus->correct);
    }
    recorder_.endGame(outcome, score);
    recorder_.flush();
    clock_.advanceTo(clock_.now() + 1'000'000);
  }
  void nextDay() { clock_.advanceTo(clock_.now() + 86'400'000'000); }
  // On to a wall-clock second; the next game begins then.
  void waitUntil(std::int64_t epochSeconds) { clock_.advanceTo((epochSeconds - epoch_) * 1'000'000); }
  engine::Store& store() { return *store_; }

 private:
  std::int64_t epoch_;
  engine::Log log_;
  engine::Clock clock_;
  std::unique_ptr<engine::Store> store_;
  progress::Recorder recorder_;
};

inline std::string readWhole(const std::filesystem::path& file) { return fileText(file); }

// Splits CSV text into records and fields; no field of ours holds a quote, a comma or a break.
inline std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    std::vector<std::string> fields;
    std::stringstream line(text.substr(start, end - start));
    std::string f;
    while (std::getline(line, f, ',')) fields.push_back(f);
    if (end > start && text[end - 1] == ',') fields.emplace_back();
    out.push_back(fields);
    start = end + 2;
  }
  return out;
}

// ---- headless Chromium ----

inline std::optional<std::filesystem::path> findChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path p = std::filesystem::path(d) / name;
      if (::access(p.c_str(), X_OK) == 0) return p;
    }
  }
  return std::nullopt;
}

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs headless Chromium on a page with extra options; what it printed, both streams.
inline std::string chromium(const std::filesystem::path& exe, const std::filesystem::path& page,
                            const std::string& options, const std::filesystem::path& work) {
  TempDir profile("chromium");
  std::string cmd = shellQuote(exe.string()) +
                    " --headless --disable-gpu --no-first-run --disable-background-networking"
                    " --disable-component-update --disable-sync --user-data-dir=" +
                    shellQuote(profile.path().string()) + (::geteuid() == 0 ? " --no-sandbox" : "") + " " + options +
                    " " + shellQuote("file://" + page.string()) + " > " + shellQuote((work / "out.txt").string()) +
                    " 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd << "\n" << readWhole(work / "out.txt");
  return readWhole(work / "out.txt");
}

}  // namespace zorbel::testing
