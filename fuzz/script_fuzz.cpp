// Automation scripts as anyone may write them: every line gets one well-formed answer or none,
// and nothing a script says can crash the engine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automation.hpp"
#include "engine/engine.hpp"

namespace {

using zorbel::engine::Automation;
using zorbel::engine::Engine;
using zorbel::engine::EngineOptions;
using zorbel::engine::Point;

// Virtual time one input may ask for, in milliseconds: a day of frames would only measure the
// frame loop, which the script does not change.
constexpr double kWaitCapMs = 10'000;
constexpr double kInputCapMs = 60'000;

[[noreturn]] void fail(const std::string& what, const std::string& line) {
  std::fprintf(stderr, "script_fuzz: %s\n  line: %s\n", what.c_str(), line.c_str());
  std::abort();
}

void checkSplit(const std::string& line) {
  for (const auto& word : Automation::split(line)) {
    if (word.empty()) fail("split gave an empty word", line);
    if (word.find_first_of(" \t\r") != std::string::npos) fail("split left a blank in a word", line);
  }
}

void checkNumber(const std::string& word) {
  const auto n = Automation::number(word);
  if (n && !std::isfinite(*n)) fail("number gave a value that is not finite", word);
  // The conversion that tapspace and alert make: any word, also 1e10 or nan, gives an int or nothing.
  const auto whole = Automation::wholeNumber(word, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (whole && (!n || static_cast<double>(*whole) != *n)) fail("wholeNumber gave another value than number", word);
  if (!whole && n && *n == std::trunc(*n) && std::fabs(*n) < 2e9) fail("wholeNumber refused a whole number", word);
  const auto button = Automation::wholeNumber(word, 1, 8);
  if (button && (*button < 1 || *button > 8)) fail("wholeNumber gave a value out of its range", word);
}

// Virtual milliseconds the line would run, when it is a wait the harness lets through.
std::optional<double> waitMs(const std::string& line) {
  const auto words = Automation::split(line);
  if (words.size() != 2 || words[0] != "wait") return 0.0;
  const auto ms = Automation::number(words[1]);
  if (!ms || *ms <= 0) return 0.0;
  if (*ms > kWaitCapMs) return std::nullopt;
  return *ms;
}

void checkAnswer(const nlohmann::json& answer, const std::string& line) {
  if (!answer.is_object()) fail("an answer that is not an object", line);
  const auto words = Automation::split(line);
  if (!words.empty() && words[0] == "state") {
    if (!answer.contains("t") || !answer.contains("log")) fail("a state without its time or log", line);
    return;
  }
  if (!answer.contains("ok") || !answer["ok"].is_boolean()) fail("an answer without its ok", line);
  if (!answer["ok"].get<bool>() && !(answer.contains("error") && answer["error"].is_string())) {
    fail("a refusal without its error", line);
  }
  // The same form run() prints: odd bytes from the script are replaced, never thrown on.
  (void)answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  Engine engine{EngineOptions{}};
  engine.log.setSink(nullptr);
  Automation automation(engine);
  // Names of one letter are widgets, so tap and drag reach the stage.
  automation.setLocator([](const std::string& name) -> std::optional<Point> {
    if (name.size() != 1) return std::nullopt;
    const auto c = static_cast<unsigned char>(name[0]);
    return Point{static_cast<double>(c % 16) * 40.0, static_cast<double>(c / 16) * 60.0};
  });

  std::string kept;
  double budgetMs = kInputCapMs;
  for (const auto& line : lines) {
    checkSplit(line);
    for (const auto& word : Automation::split(line)) checkNumber(word);
    const auto ms = waitMs(line);
    if (!ms || *ms > budgetMs) continue;
    budgetMs -= *ms;
    kept += line;
    kept += '\n';
    if (engine.quitRequested()) continue;
    if (const auto answer = automation.execute(line)) checkAnswer(*answer, line);
  }

  // The whole script once more through the loop the game runs, on a fresh engine.
  Engine fresh{EngineOptions{}};
  fresh.log.setSink(nullptr);
  Automation again(fresh);
  std::istringstream script(kept);
  std::ostringstream answers;
  again.run(script, answers);
  return 0;
}
