// The game in a real window for the side-by-side figures that need one.
//
//   window_driver gallery [--frames N] [--window WxH]   the gallery, redrawn every frame
//   window_driver play    [--frames N] [--window WxH]   the busiest play frame, updated and drawn
//   window_driver game    [--seconds S] [--window WxH] [--idle]  automatic games in real time
//                         (--idle: nobody answers)
//   window_driver frames  [--frames N] [--window WxH] [--dump-frames]
//                         an automatic game on the virtual clock, for callgrind
//
// gallery and play pace their frames at 60 Hz, as the reference program does, and print
// "first-timed-frame" on stderr after the first timed frame, so that the caller can take
// the process's CPU time there and at the exit. game prints "game-start" and, S seconds
// later, "game-end" on stdout, then idles until it is ended. frames draws N changed 60 Hz
// frames of automatic games as fast as it can, every drawing inside drawnFrame(), so that
// `valgrind --tool=callgrind --toggle-collect='*drawnFrame*'` counts just those. With
// --dump-frames each of them is dumped on its own, named by what moves in it ("game",
// "question window", "start window", "end window"), and so is each frame of a scene
// change on the way to the level ("menu transition", inside menuTransitionFrame()).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "../tests/play/auto_player.hpp"
#include "bench_app.hpp"
#include "engine/display/text.hpp"
#include "engine/gui/gui.hpp"
#include "engine/scope.hpp"
#include "play/effects.hpp"
#include "play/level_scene.hpp"
#include "shell/gallery.hpp"

namespace zorbel::bench {
namespace {

using engine::Engine;
using engine::msToUs;
using engine::usToMs;
using nlohmann::json;
using testing::AutoPlayer;

// ---- options ----

// The window was closed or the program was asked to end (SDL turns SIGTERM into a quit).
struct Stop {};

struct Options {
  std::string mode;
  long frames = 240;
  double seconds = 30;
  std::string window = "640x960";
  bool idle = false;
  bool sdlBlits = false;  // SDL's own loops instead of the compositor, to compare the two
  bool dumpFrames = false;  // one callgrind dump per counted frame
};

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      o.frames = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--seconds" && i + 1 < argc) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--window" && i + 1 < argc) {
      o.window = argv[++i];
    } else if (a == "--idle") {
      o.idle = true;
    } else if (a == "--sdl-blits") {
      o.sdlBlits = true;
    } else if (a == "--dump-frames") {
      o.dumpFrames = true;
    } else {
      return false;
    }
  }
  return (o.mode == "gallery" || o.mode == "play" || o.mode == "game" || o.mode == "frames") && o.frames > 0 &&
         o.seconds > 0;
}

std::vector<std::string> windowArgs(const Options& o, const std::filesystem::path& data) {
  // Developer mode, as the figures were first taken: a player's game with the network silent
  // stops at its offline alert after each game, where the automatic player has nothing to tap.
  std::vector<std::string> args{"--window", o.window, "--software", "--epoch", "1700000000", "--data", data.string(),
                                "--ads",    "off",    "--gamenet",  "silent", "--debug", "on"};
  if (o.sdlBlits) args.push_back("--sdl-blits");
  return args;
}

// ---- the gallery ----

// The gallery as a scene of its own, in place of the loading screen.
class GalleryScene : public engine::SceneModule {
 public:
  explicit GalleryScene(shell::App& app) : app_(app) {}
  std::unique_ptr<engine::Group> newScene(engine::Scope&) override {
    return shell::buildGallery(app_.engine(), app_.startup().gui(), app_.startup().globals().GUIScale);
  }

 private:
  shell::App& app_;
};

// Frames on the virtual clock, each drawn in full, paced at 60 Hz in real time.
class FramePacer {
 public:
  explicit FramePacer(Engine& e) : e_(e), next_(Clock::now()) {}

  // One 60 Hz step of the game, then the whole stage drawn and shown.
  void frame() {
    e_.advanceTo(e_.clock.now() + msToUs(Engine::kFrameMs));
    e_.stage.root().invalidate();
    e_.backend()->present(e_.stage);
    e_.stage.clearDirty();
  }
  // Takes the window's events, then sleeps out the rest of the frame.
  void pace() {
    next_ += std::chrono::microseconds(16'667);
    const auto now = Clock::now();
    const double left = next_ > now ? std::chrono::duration<double, std::milli>(next_ - now).count() : 0;
    events_.clear();
    e_.backend()->waitEvents(left, events_);
    for (const auto& ev : events_) {
      if (ev.kind == engine::InputEvent::Kind::Quit) throw Stop{};
      e_.dispatch(ev);
    }
    if (Clock::now() < next_) std::this_thread::sleep_until(next_);
    if (Clock::now() - next_ > std::chrono::milliseconds(67)) next_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;
  Engine& e_;
  Clock::time_point next_;
  std::vector<engine::InputEvent> events_;
};

// Runs the timed frames; `each` runs before every frame.
template <class Each>
void timedFrames(Engine& e, long frames, Each each) {
  FramePacer pacer(e);
  const double cpu0 = processCpuSeconds();
  for (long i = 0; i < frames; ++i) {
    each(i);
    pacer.frame();
    if (i == 0) {
      std::fprintf(stderr, "first-timed-frame\n");
      std::fflush(stderr);
    }
    pacer.pace();
  }
  const double cpu = processCpuSeconds() - cpu0;
  std::printf("frames %ld in-process-cpu-ms-per-frame %.4f\n", frames, cpu * 1000 / static_cast<double>(frames));
}

int galleryMode(const Options& o) {
  TempFolder data;
  auto app = bootApp(windowArgs(o, data.path()));
  if (!app) return 1;
  Engine& e = app->engine();
  e.scenes.registerScene("bench_gallery", [&app] { return std::make_unique<GalleryScene>(*app); });
  e.scenes.gotoScene("bench_gallery", engine::SceneEffect::None);
  e.scenes.processPending();
  FramePacer warm(e);
  for (int i = 0; i < 30; ++i) warm.frame();  // every texture and line of text made
  std::printf("widgets %zu\n", app->startup().gui().count());
  timedFrames(e, o.frames, [](long) {});
  return 0;
}

// ---- a level ----

// The first Text child of `g` whose name starts with `prefix`.
// The first text named from `prefix` anywhere below `g` (the board's numbers sit in its own group).
const engine::Text* findText(const engine::Group& g, const std::string& prefix) {
  for (const auto& c : g.children()) {
    if (c->name().rfind(prefix, 0) == 0)
      if (const auto* t = dynamic_cast<const engine::Text*>(c.get())) return t;
    if (const auto* sub = dynamic_cast<const engine::Group*>(c.get()))
      if (const engine::Text* t = findText(*sub, prefix)) return t;
  }
  return nullptr;
}

int playMode(const Options& o) {
  TempFolder data;
  // The longest turn delay: the first cube moves only after the timed frames.
  prepareSaved(data.path(), allLevelsOpen(), 15000.0);
  auto app = bootApp(windowArgs(o, data.path()));
  if (!app) return 1;
  Engine& e = app->engine();
  Driver d(*app);
  d.reachMenu();
  if (!d.enterLevel("Division", 15)) return 1;
  d.run("tap beginGame");
  d.run("wait 400");
  // The fire on the answer's space, as the player's mark shows it.
  json s = d.state();
  const auto answer = AutoPlayer::solve(AutoPlayer::caption(s, "LBL"));
  const auto id = answer ? AutoPlayer::spaceWithValue(s["game"], *answer) : std::nullopt;
  if (!id || d.run("tapspace " + std::to_string(*id)).value("hit", json()) != json("space" + std::to_string(*id))) {
    std::fprintf(stderr, "window_driver: could not mark the answer\n");
    return 1;
  }
  engine::gui::Gui& gui = app->startup().gui();
  for (const char* w : {"Bonus", "WIN", "WIN2", "WIN3"}) gui.show(w);

  // An explosion and a flying score kept going all along, from the game's own effects.
  engine::Group* group = e.scenes.currentGroup();
  const engine::Text* label = group != nullptr ? findText(*group, "label") : nullptr;
  if (group == nullptr || label == nullptr) {
    std::fprintf(stderr, "window_driver: the play screen has no labels\n");
    return 1;
  }
  engine::Scope scope;
  play::PlayEffects fx(app->startup().context());
  // A new explosion when the last has played out; a new flight when no score text is in the air.
  long sinceFlight = 0, explosions = 0, flights = 0;
  auto keepEffects = [&](long) {
    bool exploding = false, flying = false;
    for (const auto& c : group->children()) {
      exploding = exploding || c->name() == "explosion";
      flying = flying || (c->name() == "flyingScore" && c->alpha() > 0);
    }
    if (!exploding) {
      fx.explodeAni(*group, label->x(), label->y());
      ++explosions;
    }
    if (!flying && ++sinceFlight >= 10) {
      fx.flyScore(*group, *label, scope);
      ++flights;
      sinceFlight = 0;
    }
  };
  sinceFlight = 10;
  // Past the longest particle life, so the fire is in steady state; then every texture drawn once.
  for (int i = 0; i < 8 * 60; ++i) {
    keepEffects(i);
    e.advanceTo(e.clock.now() + msToUs(Engine::kFrameMs));
  }
  FramePacer warm(e);
  for (int i = 0; i < 30; ++i) {
    keepEffects(i);
    warm.frame();
  }
  engine::Particles& particles = app->startup().particles();
  std::size_t lo = SIZE_MAX, hi = 0;
  double sum = 0;
  explosions = flights = 0;
  timedFrames(e, o.frames, [&](long i) {
    keepEffects(i);
    const std::size_t n = particles.livingCount();
    lo = std::min(lo, n);
    hi = std::max(hi, n);
    sum += static_cast<double>(n);
  });
  std::printf("particles avg %.1f min %zu max %zu\n", sum / static_cast<double>(o.frames), lo, hi);
  int cubes = 0;
  const json last = d.state();
  for (const auto& c : last["game"]["cubes"]) cubes += c["visible"].get<bool>() ? 1 : 0;
  std::printf("cubes %d explosions %ld flights %ld scene-children %zu\n", cubes, explosions, flights,
              group->numChildren());
  scope.cancelAll();
  return 0;
}

// ---- a whole game in real time ----

// Real-time frames in the shape of the engine's own window loop: the clock follows real
// time, a frame is drawn only when something changed, and a still screen sleeps.
class RealTimeLoop {
 public:
  explicit RealTimeLoop(Engine& e)
      : e_(e), base_(e.clock.now()), start_(e.backend()->realTimeMs()), last_(start_) {}

  void runFor(double ms) {
    engine::Backend& b = *e_.backend();
    const double end = b.realTimeMs() + ms;
    while (true) {
      const double real = b.realTimeMs();
      e_.clock.advanceTo(base_ + msToUs(real - start_));
      e_.runFrame(std::min(100.0, real - last_));
      last_ = real;
      if (e_.stage.dirty()) {
        b.present(e_.stage);
        e_.stage.clearDirty();
        // A drawn frame's whole time: the game's step, the drawing and the present.
        frameMs_.push_back(b.realTimeMs() - real);
      }
      if (real >= end) break;
      double waitMs = Engine::kFrameMs - (b.realTimeMs() - real);
      if (!e_.animating()) {
        const engine::TimeUs due = e_.clock.nextDue();
        waitMs = due < 0 ? 500.0 : std::clamp(usToMs(due - e_.clock.now()), 0.0, 500.0);
      }
      waitMs = std::min(waitMs, end - b.realTimeMs());
      events_.clear();
      b.waitEvents(std::max(0.0, waitMs), events_);
      for (const auto& ev : events_) {
        if (ev.kind == engine::InputEvent::Kind::Quit) throw Stop{};
        e_.dispatch(ev);
      }
    }
  }

  // The drawn frames' times in ms, in the order drawn.
  const std::vector<double>& frameMs() const { return frameMs_; }

 private:
  Engine& e_;
  engine::TimeUs base_;
  double start_, last_;
  std::vector<engine::InputEvent> events_;
  std::vector<double> frameMs_;
};

// The p-th percentile (0..100) of `v`, nearest rank; 0 for none.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

// Ends the automatic player's game from inside a wait once the measured span is over.
struct TimeUp {};

// Automatic games one after another until the driver's clock says the time is up; the games finished.
template <class Runner>
int playUntilTimeUp(AutoPlayer& player, const AutoPlayer::Options& po, Runner& d) {
  int games = 0;
  try {
    for (;;) {
      player.playGame(po);
      ++games;
      d.run("wait 500");
    }
  } catch (const TimeUp&) {
  }
  return games;
}

int gameMode(const Options& o) {
  TempFolder data;
  prepareSaved(data.path(), allLevelsOpen());
  auto app = bootApp(windowArgs(o, data.path()));
  if (!app) return 1;
  Engine& e = app->engine();
  RealTimeLoop loop(e);
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> until;
  Driver d(*app, [&](double ms) {
    if (until) ms = std::min(ms, std::chrono::duration<double, std::milli>(*until - Clock::now()).count());
    loop.runFor(std::max(0.0, ms));
    if (until && Clock::now() >= *until) throw TimeUp{};
  });
  d.reachMenu();
  if (!d.enterLevel("Division", 15)) return 1;

  double playerCpu = 0;
  auto timed = [&](auto fn) {
    const double c = processCpuSeconds();
    auto r = fn();
    playerCpu += processCpuSeconds() - c;
    return r;
  };
  AutoPlayer player([&] { return timed([&] { return d.state(); }); },
                    [&](const std::string& line) {
                      if (line.rfind("wait ", 0) == 0) return d.run(line);
                      return timed([&] { return d.run(line); });
                    });
  AutoPlayer::Options po;
  po.keepStates = false;
  if (o.idle) po.mark = [](int) { return AutoPlayer::Mark::None; };
  int games = 0;
  const auto begin = Clock::now();
  const std::size_t framesBefore = loop.frameMs().size();
  const double cpu0 = processCpuSeconds();
  until = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::printf("game-start\n");
  std::fflush(stdout);
  games = playUntilTimeUp(player, po, d);
  const double took = std::chrono::duration<double>(Clock::now() - begin).count();
  const double cpu = processCpuSeconds() - cpu0;
  const std::vector<double> frames(loop.frameMs().begin() + static_cast<std::ptrdiff_t>(framesBefore),
                                   loop.frameMs().end());
  std::printf(
      "game-end seconds %.1f games-finished %d cpu-s-per-minute %.3f player-share %.3f peak-kb %ld frames-drawn %zu "
      "frame-ms-p99 %.3f frame-ms-max %.3f baked-kb %zu\n",
      took, games, cpu * 60 / took, cpu > 0 ? playerCpu / cpu : 0.0, statusKb("VmHWM"), frames.size(),
      percentile(frames, 99), frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()),
      e.backend()->bakedBytes() / 1024);
  std::fflush(stdout);
  // Still and silent until the caller has read the figures and ends the run.
  std::vector<engine::InputEvent> events;
  for (int i = 0; i < 600; ++i) {
    events.clear();
    e.backend()->waitEvents(100, events);
    for (const auto& ev : events)
      if (ev.kind == engine::InputEvent::Kind::Quit) return 0;
  }
  return 0;
}

// Out of line and unique in name, so that callgrind can count only what it runs; never folded
// with its twins below, whose code is the same (folded, they shared one address and callgrind
// counted the menus' frames as the game's).
[[gnu::noipa]] void drawnFrame(Engine& e) {
  e.backend()->present(e.stage);
  e.stage.clearDirty();
}

// The frames on the way to the level (menus, the scene change), which callgrind must not count.
[[gnu::noipa]] void frameBeforeTheGame(Engine& e) {
  e.backend()->present(e.stage);
  e.stage.clearDirty();
}

[[gnu::noipa]] void menuTransitionFrame(Engine& e) {
  e.backend()->present(e.stage);
  e.stage.clearDirty();
}

// What a play frame's dump is named by: the window fading in it, if any. The new-game
// window fading out is the start of a game, fading in its end; it is the larger, so it names
// a frame where the question window fades too.
const char* playFrameKind(const engine::gui::Gui& gui) {
  const engine::gui::Widget* newGame = gui.find(play::names::kNewGame);
  if (newGame != nullptr && newGame->fading()) return newGame->visible() ? "end window" : "start window";
  const engine::gui::Widget* question = gui.find(play::names::kQuestion);
  if (question != nullptr && question->fading()) return "question window";
  return "game";
}

int framesMode(const Options& o) {
  TempFolder data;
  prepareSaved(data.path(), allLevelsOpen());
  auto app = bootApp(windowArgs(o, data.path()));
  if (!app) return 1;
  Engine& e = app->engine();
  const engine::gui::Gui& gui = app->startup().gui();
  long drawn = 0, steps = 0;
  bool inGame = false;
  // Each wait becomes 60 Hz steps of the virtual clock, each drawn when something changed.
  Driver d(*app, [&](double ms) {
    const engine::TimeUs end = e.clock.now() + msToUs(ms);
    while (e.clock.now() < end) {
      e.advanceTo(std::min(end, e.clock.now() + msToUs(Engine::kFrameMs)));
      ++steps;
      if (!e.stage.dirty()) continue;
      if (!inGame) {
        if (o.dumpFrames && e.scenes.transitioning()) {
          menuTransitionFrame(e);
          CALLGRIND_DUMP_STATS_AT("menu transition");
        } else {
          frameBeforeTheGame(e);
        }
        continue;
      }
      const char* kind = playFrameKind(gui);
      drawnFrame(e);
      if (o.dumpFrames) CALLGRIND_DUMP_STATS_AT(kind);
      if (++drawn >= o.frames) throw TimeUp{};
    }
  });
  d.reachMenu();
  if (!d.enterLevel("Division", 15)) return 1;
  drawn = steps = 0;
  inGame = true;
  AutoPlayer player([&] { return d.state(); }, [&](const std::string& line) { return d.run(line); });
  AutoPlayer::Options po;
  po.keepStates = false;
  int games = 0;
  games = playUntilTimeUp(player, po, d);
  std::printf("frames-drawn %ld of %ld steps games-finished %d\n", drawn, steps, games);
  return 0;
}

}  // namespace
}  // namespace zorbel::bench

// ---- main ----

int main(int argc, char** argv) {
  zorbel::bench::Options o;
  if (!zorbel::bench::parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: window_driver gallery|play [--frames N] [--window WxH] [--sdl-blits]\n"
                 "       window_driver game [--seconds S] [--window WxH] [--idle] [--sdl-blits]\n"
                 "       window_driver frames [--frames N] [--window WxH] [--sdl-blits] [--dump-frames]\n");
    return 2;
  }
  try {
    if (o.mode == "gallery") return zorbel::bench::galleryMode(o);
    if (o.mode == "play") return zorbel::bench::playMode(o);
    if (o.mode == "frames") return zorbel::bench::framesMode(o);
    return zorbel::bench::gameMode(o);
  } catch (const zorbel::bench::Stop&) {
    return 0;
  }
}
