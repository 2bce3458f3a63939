// Scenario tests: the saved data survives a killed game.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "harness.hpp"

namespace zorbel::testing {
namespace {

// Starts the game headless on `script` with its data in `data`; returns the child's pid.
pid_t startGame(const std::filesystem::path& script, const std::filesystem::path& data) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // dup2, not freopen: only async-signal-safe calls between fork and exec, each checked.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0 || dup2(devNull, STDERR_FILENO) < 0) _exit(126);
    execl(ZORBEL_BINARY, ZORBEL_BINARY, "--headless", "--script", script.c_str(), "--data", data.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A session that saves over and over: start-up seeds both boxes and the totals, then
// the sound switch stores and saves `settings` on every tap.
std::filesystem::path writeSavingScript(const std::filesystem::path& dir) {
  auto file = dir / "saves.txt";
  std::ofstream out(file);
  out << "wait 4500\nalert 1\ntap Play\nwait 400\ntap settings\nwait 400\n";
  for (int i = 0; i < 4000; ++i) out << "tap SWITCH\n";
  return file;
}

// What a box may hold after any save, finished or not: exactly its keys, each readable.
void expectWholeBoxes(const std::filesystem::path& data, int round) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  auto snap = store->snapshot();
  if (snap.count("settings") != 0) {
    const auto& s = snap["settings"];
    // Seeded together in one save: all six keys or none of them.
    EXPECT_EQ(s.size(), 6u) << "round " << round;
    EXPECT_TRUE(std::holds_alternative<bool>(s.at("OnOff"))) << "round " << round;
    EXPECT_EQ(std::get<double>(s.at("volume")), 1.0) << "round " << round;
    EXPECT_EQ(std::get<double>(s.at("timer")), 5000.0) << "round " << round;
    EXPECT_EQ(std::get<bool>(s.at("untimed")), false) << "round " << round;
    EXPECT_EQ(std::get<bool>(s.at("motion")), true) << "round " << round;
    EXPECT_EQ(std::get<bool>(s.at("largeText")), false) << "round " << round;
  }
  if (snap.count("scores") != 0) {
    const auto& s = snap["scores"];
    EXPECT_EQ(s.size(), 64u) << "round " << round;
    for (const auto& [key, value] : s) EXPECT_EQ(std::get<double>(value), 0.0) << key << " round " << round;
  }
  for (const auto& line : log.history())
    EXPECT_EQ(line.find("moved aside"), std::string::npos) << line << " round " << round;
}

TEST(CrashSafety, KilledDuringSavesEveryBoxIsBeforeOrAfterASave) {
  TempDir dir;
  const auto script = writeSavingScript(dir.path());
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 120'000);
  int kills = 0;
  for (int round = 0; round < 200; ++round) {
    // Every fourth round starts from nothing, so kills also land in the first seeding.
    const auto data = dir.path() / ("data" + std::to_string(round % 4 == 0 ? round : round - round % 4));
    std::filesystem::create_directories(data);
    const pid_t pid = startGame(script, data);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    if (kill(pid, SIGKILL) == 0) ++kills;
    int status = 0;
    waitpid(pid, &status, 0);
    expectWholeBoxes(data, round);
    if (HasFailure()) break;
  }
  EXPECT_GE(kills, 150);
}

}  // namespace
}  // namespace zorbel::testing
