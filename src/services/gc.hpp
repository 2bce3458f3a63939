#pragma once
#include <array>
#include <string>

namespace zorbel::engine {
class Engine;
class Store;
class Settings;
class Alerts;
class GameNetwork;
}  // namespace zorbel::engine

namespace zorbel::shell {
struct Globals;
}

namespace zorbel::services {

// The game network module: logs in at application start, posts scores and opens
// the leaderboards. Its constructor is its load-time work.
class gc {
 public:
  gc(engine::Engine& engine, engine::Store& store, engine::GameNetwork& network, engine::Alerts& alerts,
     const engine::Settings& settings, const shell::Globals& globals);

  // Opens the leaderboard view of the operation (1 Add .. 4 Division).
  void leaderboards_button(int operationIndex);
  // Posts a finished game's score to the operation's leaderboard.
  void updateHighScore(double score, int operationIndex);

  bool loggedIntoGC() const { return loggedIntoGC_; }
  // The operation totals computed at load, by operation index - 1.
  const std::array<double, 4>& totals() const { return totals_; }

 private:
  void onSystemEvent(const std::string& event);
  void onLoginResult(bool loggedIn);
  void showOfflineAlert();

  engine::Engine& engine_;
  engine::Store& store_;
  engine::GameNetwork& network_;
  engine::Alerts& alerts_;
  const engine::Settings& settings_;
  const shell::Globals& globals_;
  bool loggedIntoGC_ = false;
  std::array<std::string, 4> leaderboardIds_{};
  std::array<double, 4> totals_{};
};

}  // namespace zorbel::services
