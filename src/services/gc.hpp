// The game network module, the game's leaderboard over the engine's game network.
#pragma once
#include <memory>
#include <string>

#include "engine/system_events.hpp"
#include "game/leaderboard.hpp"
#include "game/operations.hpp"

namespace zorbel::engine {
class Engine;
class Store;
class Settings;
class Alerts;
class GameNetwork;
}  // namespace zorbel::engine

namespace zorbel::game {
struct Globals;
}

namespace zorbel::services {

// The game network module: logs in at application start, posts scores and opens
// the leaderboards. Its constructor is its load-time work.
class gc : public game::Leaderboard {
 public:
  static constexpr const char* kApplicationStart = "applicationStart";

  // Load-time work: names each leaderboard after its operation, sums, stores and saves the
  // operation totals of `scores` and listens for the application start. Everything borrowed must
  // outlive the module.
  gc(engine::Engine& engine, engine::Store& store, engine::GameNetwork& network, engine::Alerts& alerts,
     const engine::Settings& settings, const game::Globals& globals, engine::SystemEvents& events);
  ~gc() override;
  gc(const gc&) = delete;
  gc& operator=(const gc&) = delete;

  // Opens the leaderboard view of the operation (1 Add .. 4 Division).
  void leaderboards_button(int operationIndex) override;
  // Posts a finished game's score to the operation's leaderboard.
  void updateHighScore(double score, int operationIndex) override;

  bool loggedIntoGC() const { return loggedIntoGC_; }
  // The operation totals computed at load, by operation index - 1.
  const game::PerOperation<double>& totals() const { return totals_; }
  // The leaderboard ids chosen at load (empty with OpenFeint), by operation index - 1.
  const game::PerOperation<std::string>& leaderboardIds() const { return leaderboardIds_; }

 private:
  bool onSystemEvent(const std::string& event);
  void onLoginResult(bool loggedIn);
  void showOfflineAlert();
  bool validIndex(int operationIndex, const char* what) const;

  engine::Engine& engine_;
  engine::Store& store_;
  engine::GameNetwork& network_;
  engine::Alerts& alerts_;
  const engine::Settings& settings_;
  const game::Globals& globals_;
  bool loggedIntoGC_ = false;
  game::PerOperation<std::string> leaderboardIds_{};
  game::PerOperation<double> totals_{};
  // Ends with the module, so no login result or notification reaches it once it is gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  engine::SystemEvents::Subscription subscription_;
};

}  // namespace zorbel::services
