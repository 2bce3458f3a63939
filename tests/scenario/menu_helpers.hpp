// Helpers for the menu scenarios: link settings, saved bests and reaching the Game Menu.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "harness.hpp"

namespace zorbel::testing {

// Product settings for the store and social links, in a file of `dir`.
inline std::filesystem::path writeLinkConfig(const TempDir& dir) {
  auto file = dir.path() / "links.json";
  std::ofstream(file) << R"({"storeAppHost": "apps.example.test", "storeWebHost": "store.example.test",
    "socialWebHost": "social.example.test", "socialPageId": "123456789012345"})";
  return file;
}

// Options of a run on `device` with the link settings and no login alert in the way.
inline std::vector<std::string> menuArgs(const std::string& device, const std::filesystem::path& config,
                                         std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--device", device, "--gamenet", "silent", "--config", config.string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Writes bests into `scores` of a data folder before a run, as earlier games would have.
inline void prepareBests(const std::filesystem::path& data, std::string_view prefix,
                         const std::map<int, double>& bests) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  auto box = store->openBox(data::scoresBox);
  for (auto [level, best] : bests) box.store(data::levelKey(prefix, level), best);
  box.save();
}

// Runs lines in order; fails the test on any answer that is not ok.
inline void runAll(Harness& h, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    auto answer = h.run(line);
    EXPECT_EQ(answer.value("ok", false), true) << line << " -> " << answer.dump();
  }
}

// From launch to the menu with its fades over.
inline void reachMenu(Harness& h) { runAll(h, {"wait 4400"}); }

// From the menu to the Game Menu.
inline void openGameMenu(Harness& h) { runAll(h, {"tap Play", "wait 400"}); }

}  // namespace zorbel::testing
