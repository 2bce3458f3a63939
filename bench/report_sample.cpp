// Plays scripted games over a week into a data folder, for a sample progress report:
//   report_sample DATA_DIR   then   zorbel --data DATA_DIR --report report.html
// A second argument, a child's number from 1, plays another child of its own pace into the folder,
// for a class report: zorbel --report class.html --data Ana=DIR1 --data Ben=DIR2 ...
// Each day is one headless run of the real program with its own --epoch; the player grows
// surer day by day, so the charts have something to show.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "play/auto_player.hpp"
#include "shell/app.hpp"
#include "shell/cli.hpp"

namespace {

using zorbel::testing::AutoPlayer;
using nlohmann::json;

constexpr std::int64_t kFirstDay = 1'733'040'000;  // 2024-12-01 08:00 UTC
constexpr int kDays = 7;

bool playDay(const std::string& data, int day, int child, std::mt19937& random) {
  std::vector<std::string> args{"--headless", "--ads", "off", "--epoch", std::to_string(kFirstDay + day * 86400),
                                "--data", data};
  auto parsed = zorbel::shell::parseCli(args);
  zorbel::shell::App app(std::get<zorbel::shell::CliOptions>(parsed));
  app.engine().log.setSink({});
  if (app.boot() != 0) return false;
  const auto run = [&](const std::string& line) {
    auto answer = app.automation().execute(line);
    return answer ? *answer : json();
  };
  run("wait 4400");
  for (int i = 0; i < 4 && !run("state")["alerts"].empty(); ++i) run("alert 1");
  AutoPlayer player([&] { return run("state"); }, run);
  // Misses fall from about one in three on the first day to one in twelve on the last.
  // Each further child misses a little more, and some play fewer games.
  const double missRate = 0.35 - 0.04 * day + (child == 0 ? 0.0 : 0.05 * ((child - 1) % 3));
  const int games = child == 0 ? 3 : 1 + (day + child) % 3;
  for (const char* operation : {"Add", "Subtract", "Multiply", "Division"}) {
    for (const std::string& line : {std::string("tap Play"), std::string("wait 400"), std::string("tap ") + operation,
                                    std::string("wait 400"), std::string("tap Level1"), std::string("wait 1000")}) {
      if (!run(line).value("ok", false)) {
        std::fprintf(stderr, "report_sample: day %d: %s failed\n", day + 1, line.c_str());
        return false;
      }
    }
    for (int game = 0; game < games; ++game) {
      AutoPlayer::Options options;
      options.keepStates = false;
      options.mark = [&](int) {
        const double roll = std::uniform_real_distribution<double>(0, 1)(random);
        return roll < missRate * 0.6 ? AutoPlayer::Mark::Miss
               : roll < missRate    ? AutoPlayer::Mark::None
                                    : AutoPlayer::Mark::Answer;
      };
      // Answers come quicker as the week goes on.
      options.thinkMs = [&, day](int) { return std::uniform_int_distribution<int>(600, 3400 - 250 * day)(random); };
      player.playGame(options);
      run("wait 1000");
    }
    run("tap Go_menu");
    run("wait 1500");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int child = argc == 3 ? std::atoi(argv[2]) : 0;
  if (argc < 2 || argc > 3 || child < 0 || child > 99) {
    std::fprintf(stderr, "usage: report_sample DATA_DIR [CHILD]\n");
    return 2;
  }
  std::mt19937 random(static_cast<std::mt19937::result_type>(2024 + child));
  for (int day = 0; day < kDays; ++day) {
    if (!playDay(argv[1], day, child, random)) return 1;
  }
  return 0;
}
