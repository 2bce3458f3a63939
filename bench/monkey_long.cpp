// The long touch monkey: at least a million random touches over many seeds, each seed
// in a child process so that a crash is caught and reported like a broken invariant.
// A failing seed's recording is shrunk to a short script that still fails the same way.
//
//   monkey_long [--touches N] [--seeds N] [--first-seed S] [--runs N] [--jobs N] [--out DIR] [--shrink-seconds S]
//   monkey_long --replay SCRIPT...   (plays scripts one after another on one data folder, checking every line)
//   monkey_long --measure            (what each check costs, on a play screen in a game)
//   monkey_long --window-minutes M [--first-seed S]  (random touches in a real window for M minutes,
//                                    nothing reading `state`; resident memory every second, with and
//                                    without mapped files)
// Each seed also reports its resident memory at the start, middle and end of its touches, so a
// run of many touches per seed (e.g. --seeds 4 --jobs 4 --runs 1) shows whether memory stays flat.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_app.hpp"
#include "engine/gui/gui.hpp"
#include "scenario/monkey.hpp"
#include "shell/startup.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using zorbel::testing::Monkey;
using zorbel::testing::MonkeyConfig;
using zorbel::testing::MonkeyReport;

// ---- options ----

struct Options {
  long touches = 1'000'000;
  int seeds = 40;
  std::uint64_t firstSeed = 1;
  int jobs = 4;
  std::filesystem::path out = std::filesystem::temp_directory_path() / "zorbel-monkey-long";
  double shrinkSeconds = 300;
  int runs = 4;
  std::vector<std::filesystem::path> replay;
  bool measure = false;
  double windowMinutes = 0;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--touches" && (v = next()))
      o.touches = std::atol(v);
    else if (a == "--seeds" && (v = next()))
      o.seeds = std::atoi(v);
    else if (a == "--first-seed" && (v = next()))
      o.firstSeed = std::strtoull(v, nullptr, 10);
    else if (a == "--jobs" && (v = next()))
      o.jobs = std::max(1, std::atoi(v));
    else if (a == "--out" && (v = next()))
      o.out = v;
    else if (a == "--shrink-seconds" && (v = next()))
      o.shrinkSeconds = std::atof(v);
    else if (a == "--runs" && (v = next()))
      o.runs = std::max(1, std::atoi(v));
    else if (a == "--measure")
      o.measure = true;
    else if (a == "--window-minutes" && (v = next()))
      o.windowMinutes = std::atof(v);
    else if (a == "--replay") {
      while (i + 1 < argc) o.replay.emplace_back(argv[++i]);
      return !o.replay.empty();
    } else {
      std::fprintf(stderr,
                   "usage: monkey_long [--touches N] [--seeds N] [--first-seed S] [--runs N] [--jobs N] [--out DIR] "
                   "[--shrink-seconds S]\n       monkey_long --replay SCRIPT...\n       monkey_long --measure\n"
                   "       monkey_long --window-minutes M [--first-seed S]\n");
      return false;
    }
  }
  return o.touches > 0 && o.seeds > 0;
}

// How a run ended, as one word a child can hand back through its exit status.
enum Outcome : int { kPassed = 0, kOther = 3, kLeak = 4 };
const char* kInvariants[] = {"marked spaces", "score", "widget names", "left scene", "boxes", "automation", "boot"};
constexpr int kFirstInvariantCode = 10;

// ---- running and describing a seed ----

int codeOf(const std::string& invariant) {
  for (int i = 0; i < static_cast<int>(std::size(kInvariants)); ++i)
    if (invariant == kInvariants[i]) return kFirstInvariantCode + i;
  return kOther;
}

// "crash: SIGSEGV", "invariant: score", "passed".
std::string describe(int status) {
  if (WIFSIGNALED(status)) return std::string("crash: ") + sigabbrev_np(WTERMSIG(status));
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == kPassed) return "passed";
  if (code == kLeak) return "leak";
  if (code >= kFirstInvariantCode && code < kFirstInvariantCode + static_cast<int>(std::size(kInvariants)))
    return std::string("invariant: ") + kInvariants[code - kFirstInvariantCode];
  // Sanitizers end with their own exit code after their report.
  return "exit " + std::to_string(code);
}

// Replays earlier runs' scripts, then lines, on one data folder in a child; how it ended.
std::string replayInChild(const std::vector<std::filesystem::path>& before, const std::vector<std::string>& options,
                          const std::vector<std::string>& lines) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Quiet: the parent says what matters.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(kOther);
    int code = kPassed;
    {
      zorbel::testing::TempDir data;
      for (const auto& script : before) {
        std::vector<std::string> o;
        const auto earlier = zorbel::testing::readScript(script, o);
        const auto r = zorbel::testing::replayLines(o, earlier, data.path());
        if (r.failure) code = kOther;
      }
      if (code == kPassed) {
        const auto r = zorbel::testing::replayLines(options, lines, data.path());
        if (r.failure) code = codeOf(r.failure->invariant);
      }
    }
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return describe(status);
}

// ---- shrinking ----

// The recordings a seed left, in the order of its runs.
std::vector<std::filesystem::path> scriptsOf(const Options& o, std::uint64_t seed) {
  std::vector<std::filesystem::path> out;
  for (int k = 1;; ++k) {
    auto p = o.out / ("monkey-seed-" + std::to_string(seed) + "-run-" + std::to_string(k) + ".txt");
    if (!std::filesystem::exists(p)) break;
    out.push_back(p);
  }
  return out;
}

void shrink(const Options& o, std::uint64_t seed, const std::string& how) {
  auto scripts = scriptsOf(o, seed);
  if (scripts.empty()) return;
  const auto last = scripts.back();
  scripts.pop_back();
  std::vector<std::string> options;
  auto lines = zorbel::testing::readScript(last, options);
  // A crash ends the recording at its last touch; what followed was waiting.
  if (lines.empty() || lines.back() != "state") lines.insert(lines.end(), {"wait 20000", "state"});
  const std::string again = replayInChild(scripts, options, lines);
  if (again != how) {
    std::printf("seed %llu: the recording replays as \"%s\", not \"%s\"; kept as it is\n",
                static_cast<unsigned long long>(seed), again.c_str(), how.c_str());
    return;
  }
  const std::size_t before = lines.size();
  long tries = 0;
  auto small = zorbel::testing::shrinkScript(
      lines,
      [&](const std::vector<std::string>& v) {
        ++tries;
        return replayInChild(scripts, options, v) == how;
      },
      o.shrinkSeconds);
  const auto file = o.out / (last.stem().string() + "-min.txt");
  zorbel::testing::writeScript(file, options, small, {"monkey seed " + std::to_string(seed) + ": " + how});
  std::printf("seed %llu: the last run shrunk from %zu to %zu lines in %ld replays: %s%s\n",
              static_cast<unsigned long long>(seed), before, small.size(), tries, file.c_str(),
              scripts.empty() ? "" : " (after the seed's earlier runs)");
}

// ---- leaks and cost ----

// A child ends with _exit, which skips the sanitizer's own leak check at exit.
int leakCheck(int code) {
#if defined(__SANITIZE_ADDRESS__)
  if (__lsan_do_recoverable_leak_check() != 0) return code == kPassed ? kLeak : code;
#endif
  return code;
}

// Resident memory of this process in MiB.
double residentMiB(bool ownOnly = false) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = 0, shared = 0;
  const int n = std::fscanf(f, "%ld %ld %ld", &size, &resident, &shared);
  std::fclose(f);
  // Own: less the pages of files (code, fonts) that the system may drop and read again.
  const long pages = ownOnly ? resident - shared : resident;
  return n == 3 ? static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Resident memory sampled while a seed runs: every kEvery steps, and once at the end.
struct RssSamples {
  static constexpr long kEvery = 256;
  std::vector<double> mib;
  long steps = 0;
  void step() {
    if (steps++ % kEvery == 0) mib.push_back(residentMiB());
  }
  std::string line() const {
    if (mib.empty()) return "resident memory: not sampled\n";
    char buf[160];
    std::snprintf(buf, sizeof buf, "resident memory: start %.1f MiB, middle %.1f MiB, end %.1f MiB, peak %.1f MiB\n",
                  mib.front(), mib[mib.size() / 2], mib.back(), *std::max_element(mib.begin(), mib.end()));
    return buf;
  }
};

// Microseconds per call of fn, over n calls.
template <class Fn>
double perCall(int n, Fn fn) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

int measure() {
  zorbel::testing::Harness h({"--ads", "off", "--gamenet", "silent", "--debug", "on"});
  zorbel::testing::InvariantChecker checker(h);
  for (const char* line : {"wait 4400", "tap Play", "wait 400", "tap Add", "wait 400", "tap Level1", "wait 1000",
                           "tap beginGame", "wait 1000"})
    h.run(line);
  if (h.state()["game"]["phase"] != "Question") {
    std::fprintf(stderr, "monkey: could not reach a question to measure on\n");
    return 1;
  }
  const int n = 2000;
  std::printf("per call, on a play screen during a question:\n");
  std::printf("  state (full snapshot)          %8.1f us\n", perCall(n, [&] { h.state(); }));
  std::printf("  game (the level's own record)  %8.1f us\n", perCall(n, [&] { (void)checker.game(); }));
  std::printf("  widgets snapshot               %8.1f us\n", perCall(n, [&] { h.app().startup().gui().snapshot(); }));
  std::printf("  saved boxes snapshot           %8.1f us\n", perCall(n, [&] { h.app().startup().store().snapshot(); }));
  std::printf("  cheap checks (every step)      %8.1f us\n", perCall(n, [&] { (void)checker.check(); }));
  std::printf("  touch moved (one event)        %8.1f us\n", perCall(n, [&] { h.run("touch moved 5 5"); }));
  std::printf("  wait one frame                 %8.1f us\n", perCall(n, [&] { h.run("wait 16.667"); }));
  return 0;
}

// ---- a window run that nobody reads ----

// The game in its real window loop for `minutes`, touched at random the way a player would
// (mostly on what a tap reaches now, sometimes anywhere), with nothing reading `state`: what
// only automation drains is never drained, as in a player's run. Prints resident memory
// at the start, after the first minute, in the middle, at the end, and its peak; then the
// same less the pages of mapped files, which rise and fall with the system's page cache.
int windowRun(double minutes, std::uint64_t seed) {
  zorbel::bench::TempFolder data;
  auto app = zorbel::bench::bootApp({"--data", data.path().string(), "--window", "320x480", "--software", "--ads",
                                     "on", "--gamenet", "ok", "--debug", "on", "--epoch", "1700000000"});
  if (!app) return 1;
  auto& e = app->engine();
  // Links are counted, not handed to the desktop's browser.
  e.urls.setOpener([](const std::string&) { return true; });
  auto& gui = app->startup().gui();
  std::mt19937_64 rng(seed);
  const double startMs = e.backend()->realTimeMs();
  const double endMs = startMs + minutes * 60'000.0;
  double nextTouchMs = startMs, nextSampleMs = startMs;
  std::vector<std::pair<double, double>> rss, own;  // (minutes since start, MiB)
  long touches = 0;
  e.addPoller([&] {
    const double now = e.backend()->realTimeMs();
    if (now >= nextSampleMs) {
      rss.emplace_back((now - startMs) / 60'000.0, residentMiB());
      own.emplace_back(rss.back().first, residentMiB(true));
      nextSampleMs += 1000;
    }
    if (now >= endMs) e.requestQuit();
    if (now < nextTouchMs) return true;
    nextTouchMs = now + 20 + static_cast<double>(rng() % 60);
    ++touches;
    if (rng() % 20 == 0) {
      app->automation().execute("alert 1");
      return true;
    }
    if (rng() % 4 != 0) {
      std::vector<std::string> live;
      for (const auto& name : gui.names())
        if (gui.reachable(name)) live.push_back(name);
      if (!live.empty()) {
        app->automation().execute("tap " + live[rng() % live.size()]);
        return true;
      }
    }
    const auto x = static_cast<double>(rng() % 320), y = static_cast<double>(rng() % 480);
    app->automation().execute("touch began " + std::to_string(x) + " " + std::to_string(y));
    app->automation().execute("touch ended " + std::to_string(x) + " " + std::to_string(y));
    return true;
  });
  const int status = e.runWindow();
  rss.emplace_back((e.backend()->realTimeMs() - startMs) / 60'000.0, residentMiB());
  own.emplace_back(rss.back().first, residentMiB(true));
  if (status != 0 || rss.size() < 2) return status != 0 ? status : 1;
  std::printf("window monkey: %.1f minutes, %ld touches, seed %llu\n", rss.back().first, touches,
              static_cast<unsigned long long>(seed));
  const auto report = [](const char* what, const std::vector<std::pair<double, double>>& series) {
    // Minute by minute, so that a slow climb shows apart from a step.
    std::printf("%s by the minute (MiB):", what);
    for (double next = 1; const auto& [at, mib] : series)
      if (at >= next) {
        std::printf(" %.1f", mib);
        next = std::floor(at) + 1;
      }
    std::printf("\n");
    const auto afterFirst =
        std::find_if(series.begin(), series.end(), [](const auto& r) { return r.first >= 1.0; });
    const double firstMinute = afterFirst == series.end() ? series.back().second : afterFirst->second;
    double peak = 0, laterLow = 1e18, laterHigh = 0;
    for (auto it = series.begin(); it != series.end(); ++it) {
      peak = std::max(peak, it->second);
      if (it >= afterFirst) laterLow = std::min(laterLow, it->second), laterHigh = std::max(laterHigh, it->second);
    }
    std::printf("%s: start %.1f MiB, after the first minute %.1f MiB, middle %.1f MiB, end %.1f MiB, "
                "peak %.1f MiB; range after the first minute %.2f MiB\n",
                what, series.front().second, firstMinute, series[series.size() / 2].second, series.back().second, peak,
                afterFirst == series.end() ? 0.0 : laterHigh - laterLow);
  };
  report("resident memory", rss);
  report("own resident memory (less mapped files)", own);
  return 0;
}

// ---- main ----

struct Child {
  pid_t pid;
  std::uint64_t seed;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (o.measure) return measure();
  if (o.windowMinutes > 0) return windowRun(o.windowMinutes, o.firstSeed);
  if (!o.replay.empty()) {
    const auto r = zorbel::testing::replayScripts(o.replay);
    if (r.failure)
      std::printf("line %ld: %s\n", r.line, r.failure->text().c_str());
    else
      std::printf("every invariant held\n");
    return r.failure ? 1 : 0;
  }
  std::filesystem::create_directories(o.out);
  const long perSeed = (o.touches + o.seeds - 1) / o.seeds;
  std::printf("monkey: %d seeds from %llu, %ld touches each, %d at a time; recordings in %s\n", o.seeds,
              static_cast<unsigned long long>(o.firstSeed), perSeed, o.jobs, o.out.c_str());
  const auto start = std::chrono::steady_clock::now();

  std::vector<Child> running;
  std::map<std::uint64_t, std::string> failed;
  long touches = 0;
  int done = 0;
  std::uint64_t next = o.firstSeed;
  const std::uint64_t end = o.firstSeed + static_cast<std::uint64_t>(o.seeds);
  // Each child writes its report's summary and touch count into a file of its own.
  auto reportFile = [&](std::uint64_t seed) { return o.out / ("report-" + std::to_string(seed) + ".txt"); };
  while (next < end || !running.empty()) {
    while (next < end && static_cast<int>(running.size()) < o.jobs) {
      const std::uint64_t seed = next++;
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        MonkeyConfig cfg;
        cfg.seed = seed;
        cfg.touches = perSeed;
        cfg.runs = o.runs;
        cfg.recordDir = o.out;
        RssSamples rss;
        cfg.afterStep = [&rss](zorbel::testing::Harness&) { rss.step(); };
        // The recording stays until the run passes, so a crash leaves it behind.
        const MonkeyReport r = Monkey(cfg).run();
        rss.mib.push_back(residentMiB());
        std::FILE* f = std::fopen(reportFile(seed).c_str(), "w");
        if (f != nullptr) {
          std::fprintf(f, "%ld\n%s\n        %s", r.touches, r.summary().c_str(), rss.line().c_str());
          std::fclose(f);
        }
        std::fflush(nullptr);
        _exit(leakCheck(r.failure ? codeOf(r.failure->invariant) : kPassed));
      }
      running.push_back(Child{pid, seed});
    }
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) break;
    auto it = std::find_if(running.begin(), running.end(), [&](const Child& c) { return c.pid == pid; });
    if (it == running.end()) continue;
    const std::uint64_t seed = it->seed;
    running.erase(it);
    ++done;
    const std::string how = describe(status);
    std::string summary;
    if (std::FILE* f = std::fopen(reportFile(seed).c_str(), "r")) {
      long n = 0;
      if (std::fscanf(f, "%ld\n", &n) == 1) touches += n;
      char buf[4096];
      while (std::fgets(buf, sizeof buf, f) != nullptr) summary += buf;
      std::fclose(f);
      std::filesystem::remove(reportFile(seed));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[%d/%d] %s%s", done, o.seeds, summary.empty() ? ("seed " + std::to_string(seed) + "\n").c_str() : "",
                summary.c_str());
    std::printf("        %ld touches so far, %.0f s, %.0f touches/s\n", touches, wall, touches / std::max(wall, 1e-9));
    if (how != "passed") {
      std::string replay = "D=$(mktemp -d)";
      for (const auto& p : scriptsOf(o, seed)) replay += " && zorbel --headless --data $D --script " + p.string();
      std::printf("FAILED seed %llu: %s; replay: %s\n", static_cast<unsigned long long>(seed), how.c_str(),
                  replay.c_str());
      failed[seed] = how;
    }
    std::fflush(stdout);
  }

  if (o.shrinkSeconds > 0)
    for (const auto& [seed, how] : failed) shrink(o, seed, how);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("monkey: %ld touches over %d seeds in %.0f s (%.0f touches/s); %zu failing seed(s)\n", touches, done,
              wall, touches / std::max(wall, 1e-9), failed.size());
  for (const auto& [seed, how] : failed)
    std::printf("  seed %llu: %s\n", static_cast<unsigned long long>(seed), how.c_str());
  return failed.empty() ? 0 : 1;
}
