// The game network facility with its Game Center and OpenFeint providers.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/recent.hpp"
#include "engine/scope.hpp"

namespace zorbel::engine {

class Engine;
class Store;
namespace gui {
class Gui;
}

// The game network facility with its two providers, Game Center and OpenFeint. On the desktop
// no network stands behind them: the login result comes from the mode, each player's best per
// board is kept in the store's own table and the views are windows of the GUI layer.
class GameNetwork {
 public:
  // What the desktop Game Center reports after initialisation: logged in, not, or nothing at all.
  enum class Mode { Ok, Fail, Silent };
  // "ok", "fail" or "silent"; nothing for anything else.
  static std::optional<Mode> parseMode(std::string_view text);

  // Told true when the player is logged in.
  using LoginCallback = std::function<void(bool loggedIn)>;

  static constexpr double kLoginDelayMs = 500;
  static constexpr int kLeaderboardRows = 10;
  static constexpr const char* kLeaderboardWindow = "gamenet_leaderboard";
  static constexpr const char* kDashboardWindow = "gamenet_dashboard";

  // Borrows the engine, the store and the GUI, which must outlive it; `theme` draws its windows.
  GameNetwork(Engine& engine, Store& store, gui::Gui& gui, Mode mode, std::string theme);
  ~GameNetwork();
  GameNetwork(const GameNetwork&) = delete;
  GameNetwork& operator=(const GameNetwork&) = delete;

  // Initialises Game Center; the callback is told the login result kLoginDelayMs later (never when silent).
  // The provider is initialised once per run: a second initialisation is refused with one line.
  void initGameCenter(LoginCallback callback);
  // Initialises OpenFeint with its account settings; only their names are ever recorded or printed.
  void initOpenFeint(const std::string& productKey, const std::string& productSecret, const std::string& displayName,
                     const std::string& gameId);

  // Game Center: keeps the score as the logged-in player's best on the leaderboard when it beats
  // the player's best there; one line when nobody is logged in.
  void postScore(const std::string& leaderboardId, double score);
  // Game Center: opens the leaderboard's window with each player's best (only all time is kept).
  // A window already open is built again with the scores of now.
  void showLeaderboard(const std::string& leaderboardId, bool allTime);
  // The title a leaderboard's window shows for the board; without one it shows the board's id.
  void setBoardCaption(const std::string& leaderboardId, std::string caption);
  // The words of the network's windows, in the game's language; the game hands them in.
  struct Texts {
    std::string noScores = "No scores yet";
    std::string close = "Close";
    std::string leaderboards = "Leaderboards";
  };
  void setTexts(Texts texts) { texts_ = std::move(texts); }
  // Another account signs in on the device: the posts from now on are `player`'s. The desktop's
  // own player is Store::kLocalPlayer.
  void setPlayer(std::string player);
  // OpenFeint: opens the provider's own dashboard window, with or without a login.
  void showOpenFeintDashboard();

  // provider ("none", "GameCenter", "OpenFeint"), login ("none", "pending", "in", "failed"),
  // account (names of the OpenFeint settings given), player, and posts (each with whether it was
  // kept and the player's best after it) and views since the last drain.
  nlohmann::json snapshot() const;
  // The snapshot, then forgets its posts and views.
  nlohmann::json drainEvents();

  bool loggedIn() const { return login_ == Login::In; }

 private:
  enum class Provider { None, GameCenter, OpenFeint };
  enum class Login { None, Pending, In, Failed };
  bool claimProvider(Provider p);
  void report(bool loggedIn);
  bool buildLeaderboard(const std::string& leaderboardId);
  bool buildDashboard();

  Engine& engine_;
  Store& store_;
  gui::Gui& gui_;
  Mode mode_;
  std::string theme_;
  Provider provider_ = Provider::None;
  Login login_ = Login::None;
  LoginCallback callback_;
  nlohmann::json account_ = nlohmann::json::array();
  std::string player_;
  std::map<std::string, std::string> captions_;
  Texts texts_;
  Recent<nlohmann::json> posts_, views_;
  Scope scope_;
};

}  // namespace zorbel::engine
