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
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.empty() ? json() : json::parse(last);
}

int runGame(const std::string& args) {
  const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + ZORBEL_BINARY + " " + args;
  return std::system(cmd.c_str());
}

TEST(Replay, ARecordingPlaysBackToTheSameState) {
  TempDir dir;
  const auto script = dir.path() / "session.txt";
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
  json first = lastLine(dir.path() / "out1.txt");
  json second = lastLine(dir.path() / "out2.txt");
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(first["scene"], "level");
  EXPECT_EQ(first["device"], second["device"]);
  for (const char* key : {"t", "scene", "game", "menu", "boxes", "widgets", "globals"})
    EXPECT_EQ(first[key], second[key]) << key;
}

// Developer mode opens level 10 on a fresh profile: a playback without it would stay in the menu.
TEST(Replay, TheRecordingCarriesDeveloperMode) {
  TempDir dir;
  const auto script = dir.path() / "session.txt";
  std::ofstream(script) << "wait 4500\ntap Play\nwait 400\ntap Add\nwait 400\ntap Level10\nwait 1000\nstate\n";
  const auto rec = dir.path() / "rec.txt";
  ASSERT_EQ(runGame("--headless --epoch 1700000123 --gamenet silent --debug on --script " + script.string() +
                    " --data " + (dir.path() / "a").string() + " --record " + rec.string() + " > " +
                    (dir.path() / "out1.txt").string() + " 2>/dev/null"),
            0);
  const auto options = shell::scriptHeaderOptions(rec);
  const auto it = std::find(options.begin(), options.end(), "--debug");
  ASSERT_NE(it, options.end());
  ASSERT_NE(it + 1, options.end());
  EXPECT_EQ(*(it + 1), "on");
  ASSERT_EQ(runGame("--headless --script " + rec.string() + " --data " + (dir.path() / "b").string() + " > " +
                    (dir.path() / "out2.txt").string() + " 2>/dev/null"),
            0);
  const json first = lastLine(dir.path() / "out1.txt");
  const json second = lastLine(dir.path() / "out2.txt");
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(first["scene"], "level");
  EXPECT_EQ(first["game"]["level"], 10);
  for (const char* key : {"scene", "game", "globals"}) EXPECT_EQ(first[key], second[key]) << key;
}

// A phone of today counts as a phone by its ratio: played back without it, it would be a tablet.
TEST(Replay, TheRecordingCarriesThePixelRatio) {
  TempDir dir;
  const auto script = dir.path() / "session.txt";
  std::ofstream(script) << "wait 4500\nstate\n";
  const auto rec = dir.path() / "rec.txt";
  ASSERT_EQ(runGame("--headless --epoch 1700000123 --device iphone --screen 1170x2532 --pixel-ratio 2.625 --script " +
                    script.string() + " --data " + (dir.path() / "a").string() + " --record " + rec.string() +
                    " > " + (dir.path() / "out1.txt").string() + " 2>/dev/null"),
            0);
  const auto options = shell::scriptHeaderOptions(rec);
  const auto it = std::find(options.begin(), options.end(), "--pixel-ratio");
  ASSERT_NE(it, options.end());
  ASSERT_NE(it + 1, options.end());
  EXPECT_EQ(*(it + 1), "2.625");
  ASSERT_EQ(runGame("--headless --script " + rec.string() + " --data " + (dir.path() / "b").string() + " > " +
                    (dir.path() / "out2.txt").string() + " 2>/dev/null"),
            0);
  const json first = lastLine(dir.path() / "out1.txt");
  const json second = lastLine(dir.path() / "out2.txt");
  ASSERT_TRUE(first.is_object());
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(first["globals"]["isTablet"], false);
  EXPECT_EQ(first["globals"], second["globals"]);
  EXPECT_EQ(first["device"], second["device"]);
}

TEST(Replay, RecordingHeaderKeepsBlanksInsideValues) {
  TempDir dir;
  const auto script = dir.path() / "s.txt";
  std::ofstream(script) << "wait 10\n";
  const auto rec = dir.path() / "rec.txt";
  ASSERT_EQ(runGame("--headless --platform 'iPhone OS' --script " + script.string() + " --data " +
                    (dir.path() / "a").string() + " --record " + rec.string() + " >/dev/null 2>&1"),
            0);
  auto options = shell::scriptHeaderOptions(rec);
  auto it = std::find(options.begin(), options.end(), "--platform");
  ASSERT_NE(it, options.end());
  ASSERT_NE(it + 1, options.end());
  EXPECT_EQ(*(it + 1), "iPhone OS");
}

}  // namespace
}  // namespace zorbel::testing
