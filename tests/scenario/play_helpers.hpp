// Reaching the play screen through the menu and playing it with the automatic player.
#pragma once
// Reaching the play screen through the menu, and playing it with the automatic player.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../play/auto_player.hpp"
#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "harness.hpp"

namespace zorbel::testing {

// Saved data of earlier runs, written into a data folder before the run.
inline void prepareSaved(const std::filesystem::path& data, const std::map<std::string, double>& scores,
                         std::optional<double> timer = std::nullopt) {
  engine::Log log;
  log.setSink({});
  auto store = engine::Store::open(data / "zorbel.db", log);
  engine::Box box = store->openBox(data::scoresBox);
  for (const auto& [key, value] : scores) box.store(key, value);
  box.save();
  if (timer) {
    engine::Box settings = store->openBox(data::settingsBox);
    settings.store(data::timerKey, *timer);
    settings.store(data::onOffKey, true);
    settings.store(data::volumeKey, 1.0);
    settings.save();
  }
}

// Presses "OK" on every alert open now (the login report, for one).
inline void closeAlerts(Harness& h) {
  for (int i = 0; i < 4; ++i) {
    if (h.state()["alerts"].empty()) return;
    h.run("alert 1");
  }
}

// From launch through the menu to the play screen of `operation` ("Add" ...) and level;
// `arrived` gets the first state read there.
inline void enterLevel(Harness& h, const std::string& operation, int level, nlohmann::json* arrived = nullptr) {
  h.run("wait 4400");
  closeAlerts(h);
  for (const std::string& line : {std::string("tap Play"), std::string("wait 400"), "tap " + operation,
                                 std::string("wait 400"), "tap Level" + std::to_string(level),
                                 std::string("wait 1000")}) {
    const auto answer = h.run(line);
    ASSERT_TRUE(answer.value("ok", false)) << line << " -> " << answer.dump();
  }
  nlohmann::json s = h.state();
  ASSERT_EQ(s["scene"], "level");
  if (arrived != nullptr) *arrived = std::move(s);
}

inline AutoPlayer autoPlayer(Harness& h) {
  return AutoPlayer([&h] { return h.state(); }, [&h](const std::string& l) { return h.run(l); });
}

inline int countLines(const nlohmann::json& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line ? 1 : 0;
  return n;
}

// Every log line a game's states carried, then those of `last`.
inline nlohmann::json gameLines(const AutoPlayer::Game& g, const nlohmann::json& last) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : g.states)
    for (const auto& l : s["log"]) out.push_back(l);
  for (const auto& l : last["log"]) out.push_back(l);
  return out;
}

}  // namespace zorbel::testing
