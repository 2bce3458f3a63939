// Scenario tests of --record and replaying a recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "harness.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// The last JSON line a run wrote.
json lastLine(const std::filesystem::path& file) {
  // Blank lines are skipped. An output without any text gives a null value, which the callers'
  // is_object checks turn into a plain test failure instead of a parse error.
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.empty() ? json() : json::parse(last);
}

int runGame(const std::string& args) {
  // The dummy drivers let the program run without a display or sound device. The text goes through
  // the shell, which is why callers can pass redirections and quotes.
  const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + ZORBEL_BINARY + " " + args;
  return std::system(cmd.c_str());
}

TEST(Replay, ARecordingPlaysBackToTheSameState) {
  TempDir dir;
  const auto script = dir.path() / "session.txt";
  // The closing "state" makes the state the last line of output, where lastLine finds it. The
  // unnamed stream is closed at the end of this statement, before the program reads the script.
  std::ofstream(script) << "wait 4500\nalert 1\ntap Play\nwait 400\ntap Multiply\nwait 400\ntap Level1\nwait 1000\n"
                           "tap beginGame\nwait 700\ntapspace 10\nwait 2000\ntapspace 20\nwait 9000\nstate\n";
  const auto rec = dir.path() / "rec.txt";
  ASSERT_EQ(runGame("--headless --epoch 1700000123 --device android --script " + script.string() + " --data " +
                    (dir.path() / "a").string() + " --record " + rec.string() + " > " +
                    (dir.path() / "out1.txt").string() + " 2>/dev/null"),
            0);
  // The recording carries its own options: epoch and device come from its first line.
  ASSERT_EQ(runGame("--headless --script " + rec.string() + " --data " + (dir.path() / "b").string() + " > " +
                    (dir.path() / "out2.txt").string() + " 2>/dev/null"),
            0);
  // Each run had its own data folder, so nothing saved by the first could help the second.
  json first = lastLine(dir.path() / "out1.txt");
  json second = lastLine(dir.path() / "out2.txt");
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(first["scene"], "level");
  EXPECT_EQ(first["device"], second["device"]);
  for (const char* key : {"t", "scene", "game", "menu", "boxes", "widgets", "globals"})
    EXPECT_EQ(first[key], second[key]) << key;
}

// A run of `script` with `options` that records itself, and the recording played back on a
// fresh folder: the last state of each, and the value the recording's first line gives `option`.
struct RecordedRun {
  json first, second;
  std::string carried;
};

RecordedRun recordAndReplay(const std::string& options, const std::string& script, const std::string& option) {
  TempDir dir;
  const auto file = dir.path() / "session.txt";
  std::ofstream(file) << script;
  const auto rec = dir.path() / "rec.txt";
  RecordedRun run;
  EXPECT_EQ(runGame("--headless --epoch 1700000123 " + options + " --script " + file.string() + " --data " +
                    (dir.path() / "a").string() + " --record " + rec.string() + " > " +
                    (dir.path() / "out1.txt").string() + " 2>/dev/null"),
            0);
  const auto header = shell::scriptHeaderOptions(rec);
  if (auto it = std::find(header.begin(), header.end(), option); it != header.end() && it + 1 != header.end())
    run.carried = *(it + 1);
  EXPECT_EQ(runGame("--headless --script " + rec.string() + " --data " + (dir.path() / "b").string() + " > " +
                    (dir.path() / "out2.txt").string() + " 2>/dev/null"),
            0);
  run.first = lastLine(dir.path() / "out1.txt");
  run.second = lastLine(dir.path() / "out2.txt");
  EXPECT_TRUE(run.first.is_object());
  EXPECT_TRUE(run.second.is_object());
  return run;
}

// Developer mode opens level 10 on a fresh profile: a playback without it would stay in the menu.
TEST(Replay, TheRecordingCarriesDeveloperMode) {
  const RecordedRun r = recordAndReplay("--gamenet silent --debug on",
                                        "wait 4500\ntap Play\nwait 400\ntap Add\nwait 400\ntap Level10\nwait 1000\nstate\n",
                                        "--debug");
  EXPECT_EQ(r.carried, "on");
  EXPECT_EQ(r.first["scene"], "level");
  EXPECT_EQ(r.first["game"]["level"], 10);
  for (const char* key : {"scene", "game", "globals"}) EXPECT_EQ(r.first[key], r.second[key]) << key;
}

// A phone of today counts as a phone by its ratio: played back without it, it would be a tablet.
TEST(Replay, TheRecordingCarriesThePixelRatio) {
  const RecordedRun r = recordAndReplay("--device iphone --screen 1170x2532 --pixel-ratio 2.625", "wait 4500\nstate\n",
                                        "--pixel-ratio");
  EXPECT_EQ(r.carried, "2.625");
  EXPECT_EQ(r.first["globals"]["isTablet"], false);
  EXPECT_EQ(r.first["globals"], r.second["globals"]);
  EXPECT_EQ(r.first["device"], r.second["device"]);
}

TEST(Replay, RecordingHeaderKeepsBlanksInsideValues) {
  TempDir dir;
  const auto script = dir.path() / "s.txt";
  std::ofstream(script) << "wait 10\n";
  const auto rec = dir.path() / "rec.txt";
  // The single quotes carry the blank through the shell as part of one argument.
  ASSERT_EQ(runGame("--headless --platform 'iPhone OS' --script " + script.string() + " --data " +
                    (dir.path() / "a").string() + " --record " + rec.string() + " >/dev/null 2>&1"),
            0);
  auto options = shell::scriptHeaderOptions(rec);
  auto it = std::find(options.begin(), options.end(), "--platform");
  ASSERT_NE(it, options.end());
  // The value follows its option in the list, so this must hold before it + 1 is read.
  ASSERT_NE(it + 1, options.end());
  EXPECT_EQ(*(it + 1), "iPhone OS");
}

}  // namespace
}  // namespace zorbel::testing
