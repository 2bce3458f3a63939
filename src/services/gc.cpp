// The game network module: login at start, operation totals, posting scores, opening boards.
#include "services/gc.hpp"

#include "data/boxes.hpp"
#include "engine/alerts.hpp"
#include "engine/engine.hpp"
#include "engine/gamenet/game_network.hpp"
#include "engine/number_text.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "engine/text/text.hpp"
#include "game/globals.hpp"
#include "game/operations.hpp"

namespace zorbel::services {

// The order matters here: board ids and totals are filled first and the event subscription comes
// last, so the start event finds both ready for the login result.
gc::gc(engine::Engine& engine, engine::Store& store, engine::GameNetwork& network, engine::Alerts& alerts,
       const engine::Settings& settings, const game::Globals& globals, engine::SystemEvents& events)
    : engine_(engine), store_(store), network_(network), alerts_(alerts), settings_(settings), globals_(globals) {
  loggedIntoGC_ = false;
  engine_.log.line("called gc ");
  if (globals_.gc_or_else) {
    // Slot i belongs to the operation at position i of kOperations; later lookups take a 1-based
    // operation index and subtract one.
    for (std::size_t i = 0; i < leaderboardIds_.size(); ++i) {
      leaderboardIds_[i] = game::kOperations[i].leaderboardId;
      // The player reads the board's operation, not its id.
      network_.setBoardCaption(leaderboardIds_[i], engine::tr(game::kOperations[i].caption));
    }
  }

  engine::Box scores = store_.openBox(data::scoresBox);
  // Each total is the sum of an operation's best scores over levels 1 to levelCount, a level
  // without a stored best counting as 0: bests of 40, none and 25 give 65.
  for (int level = 1; level <= globals_.levelCount; ++level)
    for (const auto& op : game::kOperations)
      totals_[op.index - 1] += data::readBest(scores, data::levelKey(op.levelPrefix, level)).value_or(0);
  // The totals are worked out afresh from the level bests at each construction and replace the
  // stored ones.
  for (const auto& op : game::kOperations) scores.store(op.totalKey, totals_[op.index - 1]);
  scores.save();

  subscription_ = events.listen([this](const std::string& name) { return onSystemEvent(name); });
}

gc::~gc() = default;

// Claims only the application start event; the result is false for other names.
bool gc::onSystemEvent(const std::string& event) {
  if (event != kApplicationStart) return false;
  if (globals_.gc_or_else) {
    // The login result may arrive after this object is gone. The callback holds a weak reference,
    // so it doesn't prolong life_, and it checks that before touching this.
    std::weak_ptr<int> alive = life_;
    network_.initGameCenter([this, alive](bool loggedIn) {
      if (!alive.expired()) onLoginResult(loggedIn);
    });
  } else {
    // Each missing account setting is named once; without all of them the provider is not initialised.
    const auto productKey = settings_.require("openFeintProductKey");
    const auto productSecret = settings_.require("openFeintProductSecret");
    const auto gameId = settings_.require("openFeintGameId");
    // All three settings are read before this test, since chaining the calls with && would stop at
    // the first missing one and leave the others unnamed.
    if (productKey && productSecret && gameId)
      network_.initOpenFeint(*productKey, *productSecret, "Zorbel", *gameId);
    else
      engine_.log.line("game network: OpenFeint is not initialised");
  }
  return true;
}

void gc::onLoginResult(bool loggedIn) {
  if (loggedIn) {
    loggedIntoGC_ = true;
    // Totals of 0 or 1 are not posted; 2 is the smallest whole total that is.
    for (std::size_t i = 0; i < totals_.size(); ++i)
      if (totals_[i] > 1) network_.postScore(leaderboardIds_[i], totals_[i]);
    alerts_.show(engine::tr("Success!"), engine::tr("Logged into Game Network"), {engine::tr("OK")});
  } else {
    loggedIntoGC_ = false;
    // TRANSLATORS: the title of the alert saying the game network's login failed.
    alerts_.show(engine::trc("login", "Fail"), engine::tr("Not Logged into Game Network"), {engine::tr("OK")});
  }
}

void gc::showOfflineAlert() {
  if (!globals_.debug) 
    alerts_.show(engine::tr("Game Network Offline"), engine::tr("Please check your internet connection."),
                 {engine::tr("OK")});
}

// Guards the leaderboardIds_ lookups, which would otherwise index outside the array; a refused
// index is logged with the caller's name.
bool gc::validIndex(int operationIndex, const char* what) const {
  if (game::validOperationIndex(operationIndex)) return true;
  engine_.log.line(std::string("gc: ") + what + ": no operation " + std::to_string(operationIndex));
  return false;
}

void gc::leaderboards_button(int operationIndex) {
  if (globals_.gc_or_else) {
    if (!validIndex(operationIndex, "leaderboards_button")) return;
    if (loggedIntoGC_)
      network_.showLeaderboard(leaderboardIds_[operationIndex - 1], true);
    else
      showOfflineAlert();
  } else {
    network_.showOpenFeintDashboard();
  }
}

// Logs every score, but posts only those above 1 and only with gc_or_else set. The index is
// checked after that, so a score of 1 with a bad index logs no index complaint.
void gc::updateHighScore(double score, int operationIndex) {
  engine_.log.line(" score " + engine::numberText(score) + " to leaderboards id = " + std::to_string(operationIndex));
  if (score > 1 && globals_.gc_or_else) {
    if (!validIndex(operationIndex, "updateHighScore")) return;
    if (loggedIntoGC_)
      network_.postScore(leaderboardIds_[operationIndex - 1], score);
    else
      showOfflineAlert();
  }
}

}  // namespace zorbel::services
