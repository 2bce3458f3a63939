// An automatic player that reads each question off the screen and taps the answer.
#pragma once
// An automatic player: reads the question off the screen, works out the answer, finds
// the space that shows it and taps it, so that whole games run headless. It talks to
// the game only through `state` snapshots and automation commands ("tap NAME",
// "tapspace ID", "wait MS"), so it serves the in-process tests, the scenario tests
// and the benchmarks alike.
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorbel::testing {

class AutoPlayer {
 public:
  using json = nlohmann::json;
  using StateFn = std::function<json()>;
  using RunFn = std::function<json(const std::string&)>;

  // What the player does with a question.
  enum class Mark { Answer, Miss, None };

  struct Options {
    // The choice for turn n (from 0); every question is answered when unset.
    std::function<Mark(int turn)> mark;
    // Milliseconds to think before marking on turn n (from 0); none when unset.
    std::function<int(int turn)> thinkMs;
    // Whether the bonus question gets its correct button.
    bool bonusCorrect = true;
    // Leaves the bonus question open (Game::bonusQuestion is set, finished stays false).
    bool stopAtBonus = false;
    // A safety stop: a game never has more turns than 6 cubes times 7 moves, plus the fatal pick.
    int maxTurns = 60;
    // Whether every state read is kept in Game::states (the benchmarks leave them out).
    bool keepStates = true;
  };

  struct Turn {
    double t = 0;               // clock time when the question was read, ms
    std::string question;       // LBL's caption
    std::int64_t answer = 0;    // what the player worked out
    int target = 0;             // the space showing it
    int tapped = 0;             // the space marked, 0 for none
    std::int64_t scoreBefore = 0;
    std::int64_t scoreAfter = 0;  // at the next question, the bonus or the end
  };

  struct Game {
    bool finished = false;  // ended through the bonus question
    bool failed = false;    // ended with "Fail"
    std::vector<Turn> turns;
    double beginT = 0;
    double endT = 0;
    std::string bonusQuestion;
    std::int64_t bonusAnswer = 0;
    int bonusButton = 0;
    std::int64_t score = 0;  // at the end
    std::vector<json> states;  // every state read, in order (log lines included)
  };

  AutoPlayer(StateFn state, RunFn run) : state_(std::move(state)), run_(std::move(run)) {}

  // The answer of "a op b = ?" for the four signs ("+", "-", "x", "÷"); nothing for any other text.
  static std::optional<std::int64_t> solve(const std::string& question) {
    std::istringstream in(question);
    std::int64_t a = 0, b = 0;
    std::string sign, eq, mark;
    if (!(in >> a >> sign >> b >> eq >> mark) || eq != "=" || mark != "?") return std::nullopt;
    if (sign == "+") return a + b;
    if (sign == "-") return a - b;
    if (sign == "x") return a * b;
    if (sign == "\xC3\xB7" && b != 0 && a % b == 0) return a / b;
    return std::nullopt;
  }

  // The id of the space of `game` (a state.game object) whose value is v.
  static std::optional<int> spaceWithValue(const json& game, std::int64_t v) {
    for (const auto& sp : game["spaces"])
      if (sp["value"].get<std::int64_t>() == v) return sp["id"].get<int>();
    return std::nullopt;
  }

  static bool widgetVisible(const json& state, const std::string& name) {
    const auto& w = state["widgets"];
    return w.contains(name) && w[name]["visible"].get<bool>();
  }

  static std::string caption(const json& state, const std::string& name) {
    const auto& w = state["widgets"];
    return w.contains(name) ? w[name]["caption"].get<std::string>() : std::string();
  }

  // Marks space id. A window in the way (the question, or one still fading out) takes
  // the tap and, for the question, hides; the player taps again a little later.
  bool tapSpace(int id) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (attempt > 0) run_("wait " + std::to_string(kRetryMs));
      json answer = run_("tapspace " + std::to_string(id));
      if (answer.value("hit", json()) == json("space" + std::to_string(id))) return true;
    }
    return false;
  }

  // Presses "Begin" and plays until the game ends or maxTurns questions were seen.
  Game playGame() { return playGame(Options()); }
  Game playGame(const Options& options) {
    Game g;
    keep_ = options.keepStates;
    json s = read(g);
    const double T = s["game"]["T"].get<double>();
    g.beginT = s["t"].get<double>();
    run_("tap beginGame");
    for (int turn = 0; turn <= options.maxTurns; ++turn) {
      s = read(g);
      if (!g.turns.empty()) g.turns.back().scoreAfter = s["game"]["score"].get<std::int64_t>();
      if (widgetVisible(s, "Bonus")) return answerBonus(g, s, options);
      if (widgetVisible(s, "WIN2") || !s["game"]["canMark"].get<bool>()) {
        g.failed = caption(s, "Current_score") == "Fail";
        g.endT = s["t"].get<double>();
        g.score = s["game"]["score"].get<std::int64_t>();
        return g;
      }
      Turn t;
      t.t = s["t"].get<double>();
      t.question = caption(s, "LBL");
      t.scoreBefore = s["game"]["score"].get<std::int64_t>();
      const Mark mark = options.mark ? options.mark(turn) : Mark::Answer;
      if (const int think = options.thinkMs ? options.thinkMs(turn) : 0; think > 0 && mark != Mark::None) {
        run_("wait " + std::to_string(think));
      }
      if (auto answer = solve(t.question)) {
        t.answer = *answer;
        if (auto id = spaceWithValue(s["game"], *answer)) t.target = *id;
      }
      if (mark == Mark::Answer && t.target != 0) {
        if (tapSpace(t.target)) t.tapped = t.target;
      } else if (mark == Mark::Miss) {
        const int other = missFor(s["game"], t.target);
        if (tapSpace(other)) t.tapped = other;
      }
      g.turns.push_back(t);
      // The next turn starts one period after this one.
      const double now = read(g)["t"].get<double>();
      run_("wait " + std::to_string(static_cast<long long>(t.t + T - now)));
    }
    return g;
  }

 private:
  // A space other than the target: the top-left one, or its neighbour when that is the target.
  static int missFor(const json& game, int target) {
    const int first = game["levelStepper"].get<int>();
    return target == first ? first + 1 : first;
  }

  json read(Game& g) {
    json s = state_();
    if (keep_) g.states.push_back(s);
    return s;
  }

  Game& answerBonus(Game& g, const json& s, const Options& options) {
    g.bonusQuestion = caption(s, "Bonus_Q");
    const auto answer = solve(g.bonusQuestion);
    g.bonusAnswer = answer.value_or(0);
    if (options.stopAtBonus) {
      g.endT = s["t"].get<double>();
      g.score = s["game"]["score"].get<std::int64_t>();
      return g;
    }
    int pick = 0;
    for (int i = 1; i <= 4; ++i) {
      const std::string c = caption(s, "bonus_Button" + std::to_string(i));
      const bool right = answer && c == std::to_string(*answer);
      if (right == options.bonusCorrect) {
        pick = i;
        break;
      }
    }
    g.bonusButton = pick;
    if (pick != 0) run_("tap bonus_Button" + std::to_string(pick));
    json end = read(g);
    g.finished = true;
    g.endT = end["t"].get<double>();
    g.score = end["game"]["score"].get<std::int64_t>();
    return g;
  }

  static constexpr int kRetryMs = 100;

  StateFn state_;
  RunFn run_;
  bool keep_ = true;
};

}  // namespace zorbel::testing
