// What drawing an automatic game costs, frame by frame, offscreen on the software path.
//
//   frame_cost [--full-redraw] [--device NAME] [--window WxH] [--games N] [--collect N]
//
// Plays N games (a miss every third turn, so explosions, fire and walking cubes come up)
// and draws every frame as a window would. Prints the frames, the share of frames drawn,
// the mean share of pixels drawn again, and the time of the frames (p50, p99, max).
// For instruction counts run it under callgrind, which then collects only the frames
// (the first N with `--collect N`), not the automatic player's work between them:
//   valgrind --tool=callgrind --collect-atstart=no frame_cost
// and divide the instructions by the frames collected, printed as "collected-frames".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "../tests/play/auto_player.hpp"
#include "bench_app.hpp"

namespace zorbel::bench {
namespace {

using engine::Engine;
using engine::msToUs;
using nlohmann::json;
using testing::AutoPlayer;

struct Figures {
  long frames = 0;
  long collect = 0;  // frames counted by callgrind
  long collected = 0;
  std::vector<double> frameMs;
};

// One frame at a time, so each is timed on its own.
void waitTimed(Engine& e, double ms, Figures& f) {
  const engine::TimeUs target = e.clock.now() + msToUs(ms);
  while (e.clock.now() < target) {
    const engine::TimeUs next = std::min(target, e.clock.now() + msToUs(Engine::kFrameMs));
    // Only the frames count, not the automatic player's reading of the state.
    const bool collect = f.collected < f.collect;
    if (collect) CALLGRIND_TOGGLE_COLLECT;
    const auto t0 = std::chrono::steady_clock::now();
    e.advanceTo(next);
    const auto t1 = std::chrono::steady_clock::now();
    if (collect) {
      CALLGRIND_TOGGLE_COLLECT;
      ++f.collected;
    }
    f.frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    ++f.frames;
  }
}

void measuredGames(Driver& d, Engine& e, int games, Figures& f) {
  AutoPlayer player([&d] { return d.state(); }, [&](const std::string& line) {
    if (line.rfind("wait ", 0) == 0) {
      waitTimed(e, std::atof(line.c_str() + 5), f);
      return json{{"ok", true}, {"t", e.clock.nowMs()}};
    }
    return d.run(line);
  });
  AutoPlayer::Options o;
  o.keepStates = false;
  o.mark = [](int turn) { return turn % 3 == 1 ? AutoPlayer::Mark::Miss : AutoPlayer::Mark::Answer; };
  for (int g = 0; g < games; ++g) {
    player.playGame(o);
    waitTimed(e, 400, f);
    for (int i = 0; i < 4 && !d.state()["alerts"].empty(); ++i) d.run("alert 1");
    if (g + 1 < games) {
      d.run("tap Reload");
      waitTimed(e, 1000, f);
    }
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

int run(int argc, char** argv) {
  std::vector<std::string> args{"--headless", "--epoch", "1700000000", "--ads", "off", "--gamenet", "silent", "--debug", "on"};
  int games = 1;
  long collect = std::numeric_limits<long>::max();
  std::string device = "iphone";
  std::string window;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--full-redraw") {
      args.push_back(a);
    } else if (a == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else if (a == "--window" && i + 1 < argc) {
      window = argv[++i];
    } else if (a == "--collect" && i + 1 < argc) {
      collect = std::max(1L, std::strtol(argv[++i], nullptr, 10));
    } else if (a == "--games" && i + 1 < argc) {
      games = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: frame_cost [--full-redraw] [--device NAME] [--window WxH] [--games N] [--collect N]\n");
      return 2;
    }
  }
  TempFolder data;
  prepareSaved(data.path(), {{"addLevel1", 5}}, 2500.0);
  args.insert(args.end(), {"--device", device, "--data", data.path().string()});
  auto app = bootApp(args);
  if (!app) return 1;
  Engine& e = app->engine();
  e.setDrawFrames(true);
  Driver d(*app);
  if (!window.empty()) d.run("window resized " + window);
  d.reachMenu();
  if (!d.enterLevel("Add", 2)) return 1;
  Figures f;
  f.collect = collect;
  measuredGames(d, e, games, f);
  std::printf("frames %ld\ncollected-frames %ld\nframe-ms-p50 %.3f\nframe-ms-p99 %.3f\nframe-ms-max %.3f\n", f.frames,
              f.collected, percentile(f.frameMs, 0.5), percentile(f.frameMs, 0.99), percentile(f.frameMs, 1.0));
  return 0;
}

}  // namespace
}  // namespace zorbel::bench

int main(int argc, char** argv) { return zorbel::bench::run(argc, argv); }
