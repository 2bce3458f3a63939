// The seeded touch monkey, its invariant checker, replays and shrinking.
#pragma once
// A seeded touch monkey: random touches of every phase through every scene of the real
// program, with the game's invariants checked after every step. A failing run is kept as
// the recording the program made of it, a script that `--script` plays back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "node_walk.hpp"
#include "engine/display/rect.hpp"
#include "engine/display/stage.hpp"
#include "harness.hpp"
#include "play/effects.hpp"
#include "play/level.hpp"
#include "shell/recorder.hpp"

namespace zorbel::testing {

// ---- the invariant checker ----

// An invariant that did not hold: a short name that stays the same for the same fault,
// and what was seen.
struct MonkeyFailure {
  std::string invariant;
  std::string detail;
  std::string text() const { return invariant + ": " + detail; }
};

// One build of a scene: its group, told apart from a later group that happens to get
// the same address.
class SceneBuild {
 public:
  SceneBuild() = default;
  explicit SceneBuild(const engine::Group* g)
      : group_(g), life_(g != nullptr ? g->lifeToken() : std::weak_ptr<void>()) {}
  bool is(const engine::Group* g) const { return g == group_ && (g == nullptr || !life_.expired()); }

 private:
  const engine::Group* group_ = nullptr;
  std::weak_ptr<void> life_;
};

// Formats milliseconds as whole microseconds, the way recordings write waits.
inline std::string msText(double ms) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", ms);
  return buf;
}

// The game's invariants, checked against the running program. It is told of every touch,
// so it knows when the program has been left alone long enough for a left scene's timers
// and transitions to have had to end.
class InvariantChecker {
 public:
  using json = nlohmann::json;
  // Quiet time after the last touch and the last scene change before live counts are judged.
  static constexpr engine::TimeUs kQuietUs = 1'000'000;

  explicit InvariantChecker(Harness& h) : h_(h) {}

  // Tells the checker that a touch was just delivered.
  void touched() { lastTouch_ = engine().clock.now(); }

  // The checks cheap enough for every step: widget names, the marked fill and the score
  // as the screen shows them, live timers and transitions once quiet, and the saved boxes.
  std::optional<MonkeyFailure> check() {
    if (auto f = checkWidgets()) return f;
    if (auto f = checkBoard()) return f;
    if (auto f = checkLive()) return f;
    auto boxes = h_.app().startup().store().snapshot();
    if (auto f = checkBoxes(boxes)) return f;
    for (const auto& [name, values] : boxes)
      if (auto it = lastBoxes_.find(name); !lastBoxes_.empty() && (it == lastBoxes_.end() || it->second != values))
        ++boxChanges_[name];
    lastBoxes_ = std::move(boxes);
    return std::nullopt;
  }

  // The game's own record as well: the `isSelected` flags and the score itself. Dearer,
  // so run every few steps and at every scene change.
  std::optional<MonkeyFailure> checkGame() { return checkGame(game()); }

  // The same invariants read off a full `state` snapshot, as a script would see them.
  std::optional<MonkeyFailure> checkState(const json& s) {
    if (!s.is_object() || !s.contains("widgets")) return MonkeyFailure{"automation", "state is not a snapshot"};
    const json& widgets = s["widgets"];
    if (widgets.size() != gui().count())
      return MonkeyFailure{"widget names", "state lists " + std::to_string(widgets.size()) +
                                               " widgets, the GUI holds " + std::to_string(gui().count())};
    for (auto it = widgets.begin(); it != widgets.end(); ++it) {
      const json& parent = it.value()["parent"];
      if (!parent.is_null() && !widgets.contains(parent.get<std::string>()))
        return MonkeyFailure{"widget names", it.key() + " has the parent " + parent.dump() + ", which is not live"};
    }
    if (auto f = checkGame(s["game"])) return f;
    const json& boxes = s["boxes"];
    std::map<std::string, std::map<std::string, engine::Value>> asValues;
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
      for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
        if (kv.value().is_boolean())
          asValues[it.key()][kv.key()] = kv.value().get<bool>();
        else if (kv.value().is_number())
          asValues[it.key()][kv.key()] = kv.value().get<double>();
        else
          return MonkeyFailure{"boxes", it.key() + "/" + kv.key() + " holds " + kv.value().dump()};
      }
    return checkBoxes(asValues);
  }

  // The game now, null outside the play screen.
  json game() {
    play::level* l = level();
    return l != nullptr && l->showing() ? l->stateJson() : json(nullptr);
  }
  // Whether a quiet menu has shown what the menu owns.
  bool baselineTaken() const { return baseline_.has_value(); }
  // How often each box was seen to change.
  const std::map<std::string, long>& boxChanges() const { return boxChanges_; }
  // How often the live counts were judged.
  long quietChecks() const { return quietChecks_; }

 private:
  struct Live {
    std::size_t timers, transitions, frames;
  };
  struct PhaseRead {
    engine::TimeUs at, touch;
    SceneBuild build;
    bool waiting, neverBegun;
  };

  engine::Engine& engine() { return h_.app().engine(); }
  engine::gui::Gui& gui() { return h_.app().startup().gui(); }
  play::level* level() { return dynamic_cast<play::level*>(engine().scenes.module("level")); }

  // Names are unique when the registry's count, its list and its lookups agree, and
  // every control's window is itself live under its name.
  std::optional<MonkeyFailure> checkWidgets() {
    const auto names = gui().names();
    if (names.size() != gui().count())
      return MonkeyFailure{"widget names",
                           std::to_string(names.size()) + " names for " + std::to_string(gui().count()) + " widgets"};
    std::set<std::string> seen;
    for (const auto& n : names) {
      if (!seen.insert(n).second) return MonkeyFailure{"widget names", n + " is listed twice"};
      const engine::gui::Widget* w = gui().find(n);
      if (w == nullptr || w->name() != n) return MonkeyFailure{"widget names", n + " is listed but not found under it"};
      if (const engine::gui::Widget* p = w->parent()) {
        if (gui().find(p->name()) != p)
          return MonkeyFailure{"widget names", n + " has the window " + p->name() + ", which is not live"};
        if (std::find(p->children().begin(), p->children().end(), w) == p->children().end())
          return MonkeyFailure{"widget names", n + " is not among the controls of its window " + p->name()};
      }
      for (const engine::gui::Widget* c : w->children())
        if (c->parent() != w)
          return MonkeyFailure{"widget names", c->name() + " is held by " + n + " but names another window"};
    }
    return std::nullopt;
  }

  // The board as the player sees it: at most one space with the marked fill, and the
  // score shown in the bottom bar and the New Game window never below 0.
  std::optional<MonkeyFailure> checkBoard() {
    engine::Engine& e = engine();
    if (e.scenes.current() != "level" || level() == nullptr || !level()->showing()) return std::nullopt;
    const engine::Group* g = e.scenes.currentGroup();
    int filled = 0;
    std::string which;
    eachNode(*g, [&](engine::DisplayObject& n) {
      const auto* r = dynamic_cast<const engine::Rect*>(&n);
      if (r != nullptr && r->bottom() == play::kMarkedFillBottom && r->name().rfind("space", 0) == 0) {
        ++filled;
        which += " " + r->name();
      }
    });
    if (filled > 1)
      return MonkeyFailure{"marked spaces", std::to_string(filled) + " spaces show the marked fill:" + which};
    for (const auto& [name, prefix] : {std::pair<const char*, std::string>{"Score", "IQ = "},
                                       std::pair<const char*, std::string>{"Current_score", "Current IQ = "}}) {
      const engine::gui::Widget* w = gui().find(name);
      if (w == nullptr || w->caption().rfind(prefix, 0) != 0) continue;
      const std::string n = w->caption().substr(prefix.size());
      if (!n.empty() && n[0] == '-') return MonkeyFailure{"score", std::string(name) + " reads " + w->caption()};
    }
    return std::nullopt;
  }

  // At most one marked space, by flag and by fill; the score never below 0.
  static std::optional<MonkeyFailure> checkGame(const json& game) {
    if (game.is_null()) return std::nullopt;
    int selected = 0, filled = 0;
    std::string which;
    for (const auto& sp : game["spaces"]) {
      if (sp["isSelected"].get<bool>()) {
        ++selected;
        which += " " + sp["id"].dump();
      }
      if (sp.value("marked", false)) ++filled;
    }
    if (selected > 1) return MonkeyFailure{"marked spaces", std::to_string(selected) + " spaces are marked:" + which};
    if (filled > 1) return MonkeyFailure{"marked spaces", std::to_string(filled) + " spaces show the marked fill"};
    if (game["score"].get<double>() < 0) return MonkeyFailure{"score", "the score is " + game["score"].dump()};
    return std::nullopt;
  }

  // Once the program has been left alone for a second at the menu, only what the menu
  // owns may be live: the counts of the first quiet menu, before any play screen. A play
  // screen waiting for "Begin" owns no timer at all, and one never begun no transition.
  std::optional<MonkeyFailure> checkLive() {
    engine::Engine& e = engine();
    const engine::TimeUs now = e.clock.now();
    const auto* group = e.scenes.currentGroup();
    if (!sceneBuild_.is(group)) {
      sceneBuild_ = SceneBuild(group);
      sceneSeen_ = now;
      if (e.scenes.current() == "level") levelSeen_ = true;
    }
    if (e.scenes.transitioning() || now - std::max(lastTouch_, sceneSeen_) < kQuietUs) return std::nullopt;
    const Live live{e.timers.liveCount(), e.transitions.liveCount(), e.frames.liveCount()};
    const std::string& scene = e.scenes.current();
    if (scene == "menu") {
      if (!baseline_) {
        if (!levelSeen_) baseline_ = live;
        return std::nullopt;
      }
      ++quietChecks_;
      auto over = [&](std::size_t have, std::size_t base, const char* what) -> std::optional<MonkeyFailure> {
        if (have <= base) return std::nullopt;
        return MonkeyFailure{"left scene", std::to_string(have) + " " + what + " live at the quiet menu, " +
                                               std::to_string(base) + " at the first one"};
      };
      if (auto f = over(live.timers, baseline_->timers, "timers")) return f;
      if (auto f = over(live.transitions, baseline_->transitions, "transitions")) return f;
      if (auto f = over(live.frames, baseline_->frames, "frame listeners")) return f;
    } else if (scene == "level" && baseline_) {
      // Between games the New Game window shows; only then is the phase read, and again
      // now and then, since a screen left alone stays waiting.
      const engine::gui::Widget* win2 = gui().find("WIN2");
      if (win2 == nullptr || !win2->visible()) return std::nullopt;
      if (!phaseRead_ || now - phaseRead_->at >= 500'000 || phaseRead_->touch != lastTouch_ ||
          !phaseRead_->build.is(group)) {
        const json game = this->game();
        phaseRead_ =
            PhaseRead{now, lastTouch_, SceneBuild(group), game.is_object() && game.value("phase", "") == "Waiting",
                      game.is_object() && game["cubes"].empty()};
      }
      if (!phaseRead_->waiting) return std::nullopt;
      ++quietChecks_;
      if (live.timers > baseline_->timers)
        return MonkeyFailure{"left scene", std::to_string(live.timers) +
                                               " timers live on a play screen waiting for Begin, " +
                                               std::to_string(baseline_->timers) + " at the quiet menu"};
      if (phaseRead_->neverBegun && live.transitions > baseline_->transitions)
        return MonkeyFailure{"left scene", std::to_string(live.transitions) +
                                               " transitions live on a play screen never begun, " +
                                               std::to_string(baseline_->transitions) + " at the quiet menu"};
    }
    return std::nullopt;
  }

  // Every box holds only its keys, each of its type and range.
  static std::optional<MonkeyFailure> checkBoxes(
      const std::map<std::string, std::map<std::string, engine::Value>>& boxes) {
    auto number = [](const engine::Value& v) -> std::optional<double> {
      if (const double* d = std::get_if<double>(&v)) return *d;
      return std::nullopt;
    };
    auto bad = [](const std::string& box, const std::string& key, const engine::Value& v) {
      return MonkeyFailure{"boxes", box + "/" + key + " holds " + engine::toJson(v).dump()};
    };
    for (const auto& [box, values] : boxes) {
      if (box == "settings") {
        for (const auto& [key, v] : values) {
          if (key == "OnOff" || key == "untimed" || key == "motion" || key == "largeText") {
            if (!std::holds_alternative<bool>(v)) return bad(box, key, v);
          } else if (key == "volume") {
            auto d = number(v);
            if (!d || *d < 0 || *d > 1 || std::fabs(*d * 100 - std::round(*d * 100)) > 1e-6) return bad(box, key, v);
          } else if (key == "timer") {
            auto d = number(v);
            if (!d || *d < 5000 || *d > 15000 || std::fmod(*d, 1000) != 0) return bad(box, key, v);
          } else {
            return bad(box, key, v);
          }
        }
      } else if (box == "scores") {
        static const std::set<std::string> keys = [] {
          std::set<std::string> k{"addition_Best", "minus_Best", "multiply_Best", "dvision_Best"};
          for (const char* prefix : {"addLevel", "subLevel", "multLevel", "divLevel"})
            for (int l = 1; l <= 15; ++l) k.insert(prefix + std::to_string(l));
          return k;
        }();
        if (values.size() != keys.size())
          return MonkeyFailure{"boxes", "scores holds " + std::to_string(values.size()) + " keys"};
        for (const auto& [key, v] : values) {
          auto d = number(v);
          if (keys.count(key) == 0 || !d || *d < 0 || *d != std::floor(*d)) return bad(box, key, v);
        }
      } else if (box == "myRate") {
        for (const auto& [key, v] : values) {
          auto d = number(v);
          if (key != "time" || !d || (*d != 1 && *d != 2 && *d != 3 && *d != 5)) return bad(box, key, v);
        }
      } else {
        return MonkeyFailure{"boxes", "an unknown box " + box};
      }
    }
    return std::nullopt;
  }

  Harness& h_;
  engine::TimeUs lastTouch_ = 0;
  SceneBuild sceneBuild_;
  std::map<std::string, std::map<std::string, engine::Value>> lastBoxes_;
  std::map<std::string, long> boxChanges_;
  engine::TimeUs sceneSeen_ = 0;
  bool levelSeen_ = false;
  std::optional<Live> baseline_;
  long quietChecks_ = 0;
  std::optional<PhaseRead> phaseRead_;
};

// ---- the monkey ----

struct MonkeyConfig {
  std::uint64_t seed = 1;
  long touches = 10'000;              // touch events to send, over all runs
  int runs = 1;                       // launches of the program on the same saved data, one after another
  std::filesystem::path recordDir;    // where the recordings are written (a temporary folder when empty)
  int gameEvery = 16;                 // steps between checks on the game's own record
  int fullStateEvery = 64;            // steps between checks on a full `state`
  bool keepPassingRecording = false;  // a failing seed's recordings are always kept
  bool quiet = false;                 // no line on standard error when the seed fails
  // Runs after every step, before the checks: lets a test plant a fault for the monkey to find.
  std::function<void(Harness&)> afterStep;
};

struct MonkeyReport {
  std::uint64_t seed = 0;
  long steps = 0;
  long touches = 0;
  double virtualSeconds = 0;
  double wallSeconds = 0;
  std::vector<std::string> options;  // the options of every run: device, adverts, game network, debug
  std::optional<MonkeyFailure> failure;
  long failingStep = 0;
  // The recordings of the runs so far, in order: each run starts from the data the ones
  // before it left, so a replay plays them one after another on one empty data folder.
  std::vector<std::filesystem::path> scripts;
  // What was reached, to show that every scene was driven.
  std::map<std::string, long> sceneSteps;
  int gamesBegun = 0, gamesFinished = 0, gamesFailed = 0, highestLevel = 0, quietChecks = 0;
  std::set<std::string> operations;
  std::map<std::string, long> phases;      // phases of the game as the periodic checks saw them
  std::map<std::string, long> boxChanges;  // saves that changed a box, by box
  long alertsPressed = 0, advertsClosed = 0;
  std::map<std::string, long> leftBy;  // what the touches that left a play screen hit, by name
  nlohmann::json finalState;  // `state` at the end of the last run

  // The shell commands that play the recordings back.
  std::string replayCommand() const {
    std::string cmd = "D=$(mktemp -d)";
    for (const auto& s : scripts) cmd += " && zorbel --headless --data $D --script " + s.string();
    return cmd;
  }

  std::string summary() const {
    std::ostringstream o;
    o << "seed " << seed << " (";
    for (std::size_t i = 0; i < options.size(); ++i) o << (i ? " " : "") << options[i];
    o << "): " << touches << " touches in " << steps << " steps and " << scripts.size() << " run(s), " << virtualSeconds
      << " s of game time, " << wallSeconds << " s of wall time;";
    for (const auto& [scene, n] : sceneSteps) o << " " << scene << " " << n;
    o << "; operations";
    for (const auto& op : operations) o << " " << op;
    o << "; phases";
    for (const auto& [p, n] : phases) o << " " << p << " " << n;
    o << "; box changes";
    for (const auto& [b, n] : boxChanges) o << " " << b << " " << n;
    o << "; alerts pressed " << alertsPressed << ", adverts closed " << advertsClosed;
    o << "; left by";
    for (const auto& [b, n] : leftBy) o << " " << b << " " << n;
    o << "; games " << gamesBegun << " begun, " << gamesFinished << " finished, " << gamesFailed
      << " failed; highest level " << highestLevel << "; quiet checks " << quietChecks;
    if (failure)
      o << "\n  FAILED at step " << failingStep << ": " << failure->text() << "\n  replay: " << replayCommand();
    return o.str();
  }
};

// Drives one seed. Every touch goes through the automation interface as a real touch,
// so the program's own recorder writes it; nothing but the seed decides a run.
class Monkey {
 public:
  using json = nlohmann::json;

  explicit Monkey(MonkeyConfig cfg) : cfg_(std::move(cfg)), rng_(cfg_.seed) {
    if (cfg_.recordDir.empty()) {
      ownDir_ = std::make_unique<TempDir>();
      cfg_.recordDir = ownDir_->path();
    }
    std::filesystem::create_directories(cfg_.recordDir);
    report_.seed = cfg_.seed;
    static const char* devices[] = {"iphone", "ipad", "android", "android-tablet", "desktop", "simulator"};
    static const char* gamenet[] = {"ok", "ok", "fail", "silent"};
    // Developer mode, so that a fresh profile's monkey reaches levels 10 and 15 as it always did.
    report_.options = {"--device",  devices[pick(6)], "--ads",   coin(0.7) ? "on" : "off",
                       "--gamenet", gamenet[pick(4)], "--debug", "on"};
  }

  // Runs the seed to its number of touches or to the first broken invariant.
  MonkeyReport run() {
    const auto wallStart = std::chrono::steady_clock::now();
    TempDir data;
    double virtualMs = 0;
    for (int k = 1; k <= std::max(1, cfg_.runs) && !report_.failure; ++k) {
      const auto script =
          cfg_.recordDir / ("monkey-seed-" + std::to_string(cfg_.seed) + "-run-" + std::to_string(k) + ".txt");
      report_.scripts.push_back(script);
      const long until = cfg_.touches * k / std::max(1, cfg_.runs);
      engine::TimeUs end = 0;
      {
        std::vector<std::string> args = report_.options;
        args.insert(args.end(), {"--record", script.string()});
        Harness h(args, data.path());
        h_ = &h;
        InvariantChecker checker(h);
        checker_ = &checker;
        lastTouchAt_ = 0;
        lastBuild_ = SceneBuild();
        spacesOf_ = SceneBuild();
        seen_ = Seen{};
        if (h.bootStatus() != 0)
          fail(MonkeyFailure{"boot", "the program did not start"});
        else
          drive(until);
        if (h.bootStatus() == 0) report_.finalState = h.state();
        end = h.app().engine().clock.now();
        virtualMs += h.app().engine().clock.nowMs();
        report_.quietChecks += static_cast<int>(checker.quietChecks());
        for (const auto& [b, n] : checker.boxChanges()) report_.boxChanges[b] += n;
        h_ = nullptr;
        checker_ = nullptr;
      }
      // The recording ends at the last touch; the run went on waiting after it.
      std::ofstream(script, std::ios::app) << "wait " << msText(engine::usToMs(end - lastTouchAt_)) << "\nstate\n";
    }
    report_.virtualSeconds = virtualMs / 1000.0;
    report_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (report_.failure) {
      if (!cfg_.quiet)
        std::fprintf(stderr, "monkey: seed %llu step %ld: %s\nmonkey: replay with: %s\n",
                     static_cast<unsigned long long>(report_.seed), report_.failingStep,
                     report_.failure->text().c_str(), report_.replayCommand().c_str());
    } else if (!cfg_.keepPassingRecording) {
      std::error_code ec;
      for (const auto& s : report_.scripts) std::filesystem::remove(s, ec);
    }
    return report_;
  }

 private:
  // ---- randomness ----
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool coin(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  // Thousandths, so the recording's decimals give back the very same point.
  static double exact(double v) { return std::round(v * 1000) / 1000; }

  // ---- the program ----
  engine::Engine& engine() { return h_->app().engine(); }
  engine::gui::Gui& gui() { return h_->app().startup().gui(); }
  play::level* level() {
    auto* l = dynamic_cast<play::level*>(engine().scenes.module("level"));
    return l != nullptr && l->showing() ? l : nullptr;
  }
  json game() {
    auto* l = level();
    return l != nullptr ? l->stateJson() : json(nullptr);
  }

  json run(const std::string& line, bool mustBeOk = true) {
    json answer = h_->run(line);
    if (!answer.is_object())
      fail(MonkeyFailure{"automation", "no answer to " + line});
    else if (mustBeOk && !answer.value("ok", false))
      fail(MonkeyFailure{"automation", line + " -> " + answer.dump()});
    return answer;
  }
  void touch(const char* phase, double x, double y) {
    std::ostringstream line;
    line.precision(3);
    line << std::fixed << "touch " << phase << " " << exact(x) << " " << exact(y);
    const bool inLevel = engine().scenes.current() == "level";
    const json answer = run(line.str());
    countTouches(1);
    if (inLevel && engine().scenes.current() != "level" && answer.contains("hit"))
      ++report_.leftBy[answer["hit"].dump()];
  }
  void tapAt(double x, double y) {
    touch("began", x, y);
    touch("ended", x, y);
  }
  void countTouches(int n) {
    report_.touches += n;
    lastTouchAt_ = engine().clock.now();
    checker_->touched();
  }
  void wait(double ms) { run("wait " + msText(ms)); }

  bool sceneChanged() {
    const auto* g = engine().scenes.currentGroup();
    if (lastBuild_.is(g)) return false;
    lastBuild_ = SceneBuild(g);
    return true;
  }

  // Live widgets, the visible ones (all windows above them shown) first among equals.
  std::vector<std::string> widgets(bool visibleOnly) {
    std::vector<std::string> out;
    for (const auto& n : gui().names()) {
      const engine::gui::Widget* w = gui().find(n);
      bool shown = w != nullptr && w->visible();
      for (const engine::gui::Widget* p = w != nullptr ? w->parent() : nullptr; shown && p; p = p->parent())
        shown = p->visible();
      if (!visibleOnly || shown) out.push_back(n);
    }
    return out;
  }
  bool shown(const std::string& name) {
    const engine::gui::Widget* w = gui().find(name);
    return w != nullptr && w->visible() && (w->parent() == nullptr || w->parent()->visible());
  }
  std::optional<engine::Point> centreOf(const std::string& name) {
    engine().sampleNow();
    return gui().centre(name);
  }

  // ---- the run ----
  // Out of the loading screen to a quiet menu, so the checker learns what the menu owns.
  void prologue() {
    wait(4400);
    if (auto f = checker_->check()) return fail(*f);
    for (int i = 0; i < 4 && h_->app().startup().alerts().openCount() > 0; ++i) pressAlert(false);
    wait(1200);
    if (!report_.failure)
      if (auto f = checker_->check()) fail(*f);
  }

  // Steps with checks until the touches reach `until` or an invariant breaks.
  void drive(long until) {
    prologue();
    while (!report_.failure && report_.touches < until) {
      ++report_.steps;
      step();
      if (report_.failure) break;
      if (cfg_.afterStep) cfg_.afterStep(*h_);
      if (auto f = checker_->check()) {
        fail(*f);
        break;
      }
      observeScreen();
      const bool changed = sceneChanged();
      if (report_.steps % cfg_.gameEvery == 0 || changed) {
        json g = checker_->game();
        observe(g);
        if (g.is_object()) ++report_.phases[g.value("phase", "?")];
        if (auto f = checker_->checkGame()) fail(*f);
      }
      if (!report_.failure && (report_.steps % cfg_.fullStateEvery == 0 || changed)) {
        if (auto f = checker_->checkState(h_->state())) fail(*f);
      }
    }
  }

  void step() {
    const std::string scene = engine().scenes.current();
    ++report_.sceneSteps[scene];
    auto& alerts = h_->app().startup().alerts();
    auto& ads = h_->app().startup().ads();
    if (alerts.openCount() > 0 && coin(0.3)) return pressAlert();
    if (auto close = ads.fullScreenCloseCentre(); close && coin(0.3)) {
      ++report_.advertsClosed;
      return tapAt(close->first, close->second);
    }
    if (scene == "level" && coin(0.55)) return guideLevel();
    if (scene == "menu" && coin(0.25)) return guideMenu();
    const double r = uniform(0, 1);
    if (r < 0.22) return randomWait();
    if (r < 0.42) return tapWidget(coin(0.85));
    if (r < 0.54) return tapSpace();
    if (r < 0.68) return rawTouch();
    if (r < 0.86) return gesture();
    if (r < 0.92) return byName();
    return randomWait();
  }

  void pressAlert(bool maybeWrong = true) {
    auto& alerts = h_->app().startup().alerts();
    const json open = alerts.snapshot();
    const int buttons = static_cast<int>(open.back()["buttons"].size());
    if (maybeWrong && coin(0.1)) {
      // A button that is not there is refused and changes nothing.
      run("alert " + std::to_string(buttons + 1), false);
      return;
    }
    run("alert " + std::to_string(1 + static_cast<int>(pick(static_cast<std::size_t>(std::max(1, buttons))))));
    countTouches(2);
    ++report_.alertsPressed;
  }

  void randomWait() {
    const double r = uniform(0, 1);
    if (r < 0.3) {
      // Exactly up to the next thing the clock will run, or a microsecond short of it or past it.
      const engine::TimeUs due = engine().clock.nextDue();
      if (due >= 0) {
        const engine::TimeUs now = engine().clock.now();
        const engine::TimeUs nudge = static_cast<engine::TimeUs>(pick(3)) - 1;
        const engine::TimeUs target = std::max(now, due + nudge);
        if (target - now <= 20'000'000) return wait(engine::usToMs(target - now));
      }
    }
    if (r < 0.45) return wait(engine::Engine::kFrameMs);
    if (r < 0.55) return wait(0);
    if (r < 0.9) return wait(static_cast<double>(pick(1500)));
    // Now and then the player looks away for a while: whole games run out on their own.
    if (r > 0.985) return wait(static_cast<double>(5000 + pick(120000)));
    wait(static_cast<double>(1500 + pick(3500)));
  }

  void tapWidget(bool visibleOnly) {
    auto names = widgets(visibleOnly);
    if (names.empty()) return rawTouch();
    auto c = centreOf(names[pick(names.size())]);
    if (!c) return rawTouch();
    // Mostly the centre, sometimes near it.
    const double jitter = coin(0.7) ? 0 : 12;
    tapAt(c->x + uniform(-jitter, jitter + 1e-9), c->y + uniform(-jitter, jitter + 1e-9));
  }

  // The ids of the board showing now, read once per play screen.
  std::pair<int, int> spaceIds() {
    const auto* g = engine().scenes.currentGroup();
    if (!spacesOf_.is(g)) {
      spacesOf_ = SceneBuild(g);
      spaces_ = {0, -1};
      json game = this->game();
      if (game.is_object() && !game["spaces"].empty())
        spaces_ = {game["spaces"].front()["id"].get<int>(), game["spaces"].back()["id"].get<int>()};
    }
    return spaces_;
  }
  std::optional<int> randomSpace() {
    if (level() == nullptr) return std::nullopt;
    auto [first, last] = spaceIds();
    if (last < first) return std::nullopt;
    return first + static_cast<int>(pick(static_cast<std::size_t>(last - first + 1)));
  }

  void tapSpace() {
    auto id = randomSpace();
    auto c = id ? level()->spaceCentre(*id) : std::nullopt;
    if (!c) return rawTouch();
    tapAt(c->x, c->y);
  }

  void rawTouch() {
    static const char* phases[] = {"began", "moved", "ended", "cancelled"};
    // Somewhat past the edges too.
    touch(phases[pick(4)], uniform(-20, engine::Stage::kContentWidth + 20),
          uniform(-20, engine::Stage::kContentHeight + 20));
  }

  // Began, moves a frame or so apart, then ended, cancelled or nothing at all.
  void gesture() {
    double x, y;
    std::optional<engine::Point> c;
    if (coin(0.7)) {
      auto names = widgets(true);
      if (!names.empty()) c = centreOf(names[pick(names.size())]);
    }
    if (c) {
      x = c->x;
      y = c->y;
    } else {
      x = uniform(0, engine::Stage::kContentWidth);
      y = uniform(0, engine::Stage::kContentHeight);
    }
    touch("began", x, y);
    const int moves = static_cast<int>(pick(12));
    const double dx = uniform(-25, 25), dy = uniform(-25, 25);
    for (int i = 0; i < moves && !report_.failure; ++i) {
      if (coin(0.8)) wait(coin(0.7) ? engine::Engine::kFrameMs : static_cast<double>(pick(120)));
      x += dx + uniform(-6, 6);
      y += dy + uniform(-6, 6);
      touch("moved", x, y);
    }
    if (report_.failure) return;
    if (coin(0.4)) wait(static_cast<double>(pick(200)));
    const double r = uniform(0, 1);
    if (r < 0.8)
      touch("ended", x, y);
    else if (r < 0.95)
      touch("cancelled", x, y);
  }

  // The automation's own commands that touch: tap, tapspace, drag.
  void byName() {
    const double r = uniform(0, 1);
    if (r < 0.45) {
      auto names = widgets(coin(0.8));
      if (names.empty()) return rawTouch();
      run("tap " + names[pick(names.size())]);
      countTouches(2);
    } else if (r < 0.7) {
      auto id = randomSpace();
      if (!id) return byNameUnknown();
      run("tapspace " + std::to_string(*id));
      countTouches(2);
    } else if (r < 0.9) {
      auto names = widgets(true);
      if (names.empty()) return rawTouch();
      run("drag " + names[pick(names.size())] + " " + std::to_string(static_cast<int>(pick(161)) - 80) + " " +
          std::to_string(static_cast<int>(pick(161)) - 80));
      countTouches(12);
    } else {
      byNameUnknown();
    }
  }
  // Names that are not there are refused and touch nothing.
  void byNameUnknown() {
    if (coin(0.5)) {
      run("tap noSuchWidget", false);
    } else if (level() == nullptr) {
      // No board shows: every space is refused.
      run("tapspace " + std::to_string(1 + pick(720)), false);
    } else {
      run("tapspace " + std::to_string(-static_cast<int>(pick(100))), false);
    }
  }

  // Plays the game, so that every state of it is reached: Begin, the target, the bonus.
  void guideLevel() {
    // Between the moments that matter, let the turns run.
    if (coin(0.3)) return randomWait();
    // Between games the New Game window shows, the bonus question has its own.
    if (shown("WIN2")) {
      if (shown("beginGame") && coin(0.5)) return tapNamed("beginGame");
      if (shown("Next") && coin(0.3)) return tapNamed("Next");
      return coin(0.5) ? randomWait() : tapWidget(true);
    }
    if (shown("Bonus")) {
      std::string chosen = "bonus_Button" + std::to_string(1 + pick(4));
      if (coin(0.7))
        for (int i = 1; i <= 4; ++i)
          if (gui().property("bonus_Button" + std::to_string(i), "correct").value_or(false))
            chosen = "bonus_Button" + std::to_string(i);
      return tapNamed(chosen);
    }
    const json g = game();
    if (!g.is_object()) return randomWait();
    observe(g);
    if (g["canMark"].get<bool>() && coin(0.75)) {
      // The space that shows the answer, on the row below a cube.
      for (const auto& sp : g["spaces"])
        if (sp["value"] == g["answer"] && coin(0.9)) {
          auto c = level()->spaceCentre(sp["id"].get<int>());
          if (c) return tapAt(c->x, c->y);
        }
      return tapSpace();
    }
    if (coin(0.5)) return randomWait();
    tapSpace();
  }

  // Through the menu to a level: Play, an operation, the highest open level.
  void guideMenu() {
    static const char* operations[] = {"Add", "Subtract", "Multiply", "Division"};
    if (shown("LVL_MENU") && coin(0.8)) {
      std::vector<std::string> open;
      for (int n = 1; n <= 15; ++n) {
        const engine::gui::Widget* w = gui().find("Level" + std::to_string(n));
        if (w != nullptr && w->enabled()) open.push_back(w->name());
      }
      if (!open.empty()) return tapNamed(coin(0.6) ? open.back() : open[pick(open.size())]);
    }
    if (shown("WIN1") && coin(0.7)) return tapNamed(operations[pick(4)]);
    if (shown("Play") && coin(0.8)) return tapNamed("Play");
    randomWait();
  }

  void tapNamed(const std::string& name) {
    auto c = centreOf(name);
    if (!c) return randomWait();
    tapAt(c->x, c->y);
  }

  void fail(MonkeyFailure f) {
    if (report_.failure) return;
    report_.failure = std::move(f);
    report_.failingStep = report_.steps;
  }

  // Counts the games from what the screen shows after each step: "Begin" hides the New
  // Game window, an answered bonus hides its window, a failed game writes "Fail".
  void observeScreen() {
    const bool win2 = shown("WIN2"), bonus = shown("Bonus");
    const engine::gui::Widget* current = gui().find("Current_score");
    const bool failed = current != nullptr && current->caption() == "Fail";
    if (level() != nullptr && seen_.build.is(engine().scenes.currentGroup())) {
      if (seen_.win2 && !win2) ++report_.gamesBegun;
      if (seen_.bonus && !bonus && win2) ++report_.gamesFinished;
      if (!seen_.failed && failed) ++report_.gamesFailed;
    }
    seen_ = Seen{SceneBuild(engine().scenes.currentGroup()), win2, bonus, failed};
  }
  // The level and operation, from the game's record when it is read.
  void observe(const json& g) {
    if (!g.is_object()) return;
    report_.highestLevel = std::max(report_.highestLevel, g["level"].get<int>());
    report_.operations.insert(g["operation"].get<std::string>());
  }

  MonkeyConfig cfg_;
  std::mt19937_64 rng_;
  std::unique_ptr<TempDir> ownDir_;
  MonkeyReport report_;
  Harness* h_ = nullptr;
  InvariantChecker* checker_ = nullptr;
  engine::TimeUs lastTouchAt_ = 0;
  SceneBuild lastBuild_;
  SceneBuild spacesOf_;
  std::pair<int, int> spaces_{0, -1};
  struct Seen {
    SceneBuild build;
    bool win2 = false, bonus = false, failed = false;
  } seen_;
};

// ---- replay ----

struct ReplayResult {
  std::optional<MonkeyFailure> failure;
  long line = 0;        // the script line (from 1, the header included) after which it was seen
  nlohmann::json last;  // the last `state` answer
};

// A script as its lines, without the header; the header's options go to `options`.
inline std::vector<std::string> readScript(const std::filesystem::path& script, std::vector<std::string>& options) {
  options = shell::scriptHeaderOptions(script);
  std::ifstream in(script);
  std::vector<std::string> lines;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind(shell::Recorder::kHeader, 0) == 0) {
      first = false;
      continue;
    }
    first = false;
    lines.push_back(line);
  }
  return lines;
}

// Writes a script with the recorder's header, so that `--script` plays it with its options.
inline void writeScript(const std::filesystem::path& file, const std::vector<std::string>& options,
                        const std::vector<std::string>& lines, const std::vector<std::string>& comments = {}) {
  std::ofstream out(file);
  out << shell::Recorder::kHeader;
  for (const auto& o : options) {
    std::string word;
    for (char ch : o) word += ch == ' ' ? std::string("%20") : ch == '%' ? std::string("%25") : std::string(1, ch);
    out << " " << word;
  }
  out << "\n";
  for (const auto& c : comments) out << "# " << c << "\n";
  for (const auto& l : lines) out << l << "\n";
}

// Plays lines in a run with these options on that data folder (a fresh one when empty),
// checking every invariant after every line; `afterLine` runs before the checks, as a
// monkey's `afterStep` did.
inline ReplayResult replayLines(const std::vector<std::string>& options, const std::vector<std::string>& lines,
                                const std::filesystem::path& data = {},
                                const std::function<void(Harness&)>& afterLine = {}) {
  ReplayResult r;
  Harness h(options, data);
  if (h.bootStatus() != 0) {
    r.failure = MonkeyFailure{"boot", "the program did not start"};
    return r;
  }
  InvariantChecker checker(h);
  SceneBuild build;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r.line = static_cast<long>(i) + 2;
    const auto words = engine::Automation::split(lines[i]);
    nlohmann::json answer = h.run(lines[i]);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& cmd = words[0];
    if (cmd == "touch" || cmd == "tap" || cmd == "tapspace" || cmd == "alert" || cmd == "drag") checker.touched();
    if (afterLine) afterLine(h);
    if (!answer.is_object()) r.failure = MonkeyFailure{"automation", "no answer to " + lines[i]};
    if (!r.failure) r.failure = checker.check();
    if (!r.failure) r.failure = checker.checkGame();
    const engine::Group* now = h.app().engine().scenes.currentGroup();
    if (!r.failure && (cmd == "state" || !build.is(now)))
      r.failure = checker.checkState(cmd == "state" ? answer : h.state());
    build = SceneBuild(now);
    if (cmd == "state") r.last = answer;
    if (r.failure) return r;
  }
  return r;
}

// Plays recordings (or any scripts with the recorder's header) one after another on one
// data folder, as the runs of a seed were made, with the invariants checked; the first failure ends it.
inline ReplayResult replayScripts(const std::vector<std::filesystem::path>& scripts) {
  TempDir data;
  ReplayResult r;
  for (const auto& script : scripts) {
    std::vector<std::string> options;
    auto lines = readScript(script, options);
    r = replayLines(options, lines, data.path());
    if (r.failure) return r;
  }
  return r;
}
inline ReplayResult replayScript(const std::filesystem::path& script) { return replayScripts({script}); }

// Adjacent waits as one: the clock runs the same events and frames either way.
inline std::vector<std::string> mergeWaits(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  engine::TimeUs pending = 0;
  bool waiting = false;
  auto flush = [&] {
    if (waiting) out.push_back("wait " + msText(engine::usToMs(pending)));
    pending = 0;
    waiting = false;
  };
  for (const auto& l : lines) {
    const auto words = engine::Automation::split(l);
    if (words.size() == 2 && words[0] == "wait") {
      if (auto ms = engine::Automation::number(words[1])) {
        pending += engine::msToUs(*ms);
        waiting = true;
        continue;
      }
    }
    flush();
    out.push_back(l);
  }
  flush();
  return out;
}

// Removes lines while `stillFails` holds (delta debugging), within a budget of wall time.
// The last line (the final `state`) always stays.
inline std::vector<std::string> shrinkScript(std::vector<std::string> lines,
                                             const std::function<bool(const std::vector<std::string>&)>& stillFails,
                                             double budgetSeconds) {
  const auto start = std::chrono::steady_clock::now();
  auto timeLeft = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budgetSeconds;
  };
  if (lines.empty()) return lines;
  const std::string last = lines.back();
  lines.pop_back();
  auto withLast = [&](std::vector<std::string> v) {
    v.push_back(last);
    return v;
  };
  std::size_t n = 2;
  while (lines.size() >= 1 && timeLeft()) {
    const std::size_t chunk = (lines.size() + n - 1) / n;
    bool reduced = false;
    for (std::size_t begin = 0; begin < lines.size() && timeLeft(); begin += chunk) {
      std::vector<std::string> rest(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(begin));
      rest.insert(rest.end(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), begin + chunk)),
                  lines.end());
      if (stillFails(withLast(rest))) {
        lines = std::move(rest);
        n = std::max<std::size_t>(n - 1, 2);
        reduced = true;
        break;
      }
    }
    if (!reduced) {
      if (n >= lines.size()) break;
      n = std::min(lines.size(), n * 2);
    }
  }
  auto merged = mergeWaits(withLast(lines));
  return stillFails(merged) ? merged : withLast(lines);
}

}  // namespace zorbel::testing
