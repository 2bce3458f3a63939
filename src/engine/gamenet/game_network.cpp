// The desktop game network: login by mode, posted scores in the store, leaderboard windows.
#include "engine/gamenet/game_network.hpp"

#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/number_text.hpp"
#include "engine/store/store.hpp"

namespace zorbel::engine {

using nlohmann::json;

// The match is exact and case-sensitive, so "OK" or an empty text gives nullopt and the caller has
// to choose what happens then.
std::optional<GameNetwork::Mode> GameNetwork::parseMode(std::string_view text) {
  if (text == "ok") return Mode::Ok;
  if (text == "fail") return Mode::Fail;
  if (text == "silent") return Mode::Silent;
  return std::nullopt;
}

GameNetwork::GameNetwork(Engine& engine, Store& store, gui::Gui& gui, Mode mode, std::string theme)
    : engine_(engine), store_(store), gui_(gui), mode_(mode), theme_(std::move(theme)), player_(Store::kLocalPlayer) {}

GameNetwork::~GameNetwork() {
  // Cancelled first, so a login answer still waiting on its timer cannot call report() on an
  // object that is going away.
  scope_.cancelAll();
  // Our windows read nothing of ours, but they are ours to take down.
  for (const char* name : {kLeaderboardWindow, kDashboardWindow})
    if (gui_.exists(name)) gui_.destroy(name);
}

// The first provider to claim keeps the place for the life of this object, since nothing sets
// provider_ back to None. Both init methods call this before touching other state, so a refused
// call leaves the login, the callback and the account names as they were.
bool GameNetwork::claimProvider(Provider p) {
  if (provider_ == Provider::None) {
    provider_ = p;
    return true;
  }
  engine_.log.line(std::string("game network: already initialised with ") +
                   (provider_ == Provider::GameCenter ? "Game Center" : "OpenFeint") + "; ignored");
  return false;
}

void GameNetwork::initGameCenter(LoginCallback callback) {
  if (!claimProvider(Provider::GameCenter)) return;
  callback_ = std::move(callback);
  login_ = Login::Pending;
  // The login stays Pending for good here, so loggedIn() remains false and postScore() turns every
  // score away.
  if (mode_ == Mode::Silent) return;  // a network that never answers
  const bool ok = mode_ == Mode::Ok;
  // The lambda holds a bare this, which is why the timer is tied to scope_: the destructor cancels
  // that scope.
  engine_.timers.after(kLoginDelayMs, [this, ok] { report(ok); }, &scope_);
}

void GameNetwork::report(bool loggedIn) {
  // Set before the callback runs, so a callback that posts a score straight away already passes
  // the login check in postScore().
  login_ = loggedIn ? Login::In : Login::Failed;
  // A copy: the callback may do anything, including initialising again.
  LoginCallback cb = callback_;
  if (cb) cb(loggedIn);
}

void GameNetwork::initOpenFeint(const std::string& productKey, const std::string& productSecret,
                                const std::string& displayName, const std::string& gameId) {
  if (!claimProvider(Provider::OpenFeint)) return;
  // The values are the account's; only the names of those handed over are kept.
  std::string given, missing;
  const std::pair<const char*, const std::string*> fields[] = {
      {"productKey", &productKey}, {"productSecret", &productSecret}, {"displayName", &displayName}, {"gameId", &gameId}};
  for (const auto& [name, value] : fields) {
    // Each name goes to one of two lists. With only productKey and gameId filled in, the log line
    // reads "OpenFeint initialised with productKey, gameId; without productSecret, displayName",
    // and account_ holds the first two names. The login state is left alone.
    std::string& list = value->empty() ? missing : given;
    if (!list.empty()) list += ", ";
    list += name;
    if (!value->empty()) account_.push_back(name);
  }
  engine_.log.line("game network: OpenFeint initialised with " + (given.empty() ? std::string("nothing") : given) +
                   (missing.empty() ? std::string() : "; without " + missing));
}

void GameNetwork::postScore(const std::string& leaderboardId, double score) {
  // A pending or failed login is refused just like none at all. The score is logged and dropped,
  // not queued for a later login.
  if (provider_ != Provider::GameCenter || login_ != Login::In) {
    engine_.log.line("game network: no player logged in; score " + numberText(score) + " not posted");
    return;
  }
  if (leaderboardId.empty()) {
    engine_.log.line("game network: a score needs a leaderboard; not posted");
    return;
  }
  const Store::Post post = store_.postBest(leaderboardId, player_, score, engine_.clock.wallSeconds());
  // Read after postBest(), so the recorded "best" already takes this score into account. A score
  // that does not beat the old one is still recorded, with "stored" false.
  const auto best = store_.playerBest(leaderboardId, player_);
  posts_.push(json{{"leaderboard", leaderboardId},
                        {"score", score},
                        {"stored", post == Store::Post::Best},
                        {"best", best ? json(*best) : json(nullptr)}});
}

void GameNetwork::setBoardCaption(const std::string& leaderboardId, std::string caption) {
  // A later caption for the same board replaces the earlier one. A window already open keeps its
  // title until showLeaderboard() builds it again.
  captions_.insert_or_assign(leaderboardId, std::move(caption));
}

// Only the name used by later posts changes; the login state stays as it is.
void GameNetwork::setPlayer(std::string player) { player_ = std::move(player); }

void GameNetwork::showLeaderboard(const std::string& leaderboardId, bool allTime) {
  // Only all-time scores are kept, so every scope shows them.
  const bool shown = buildLeaderboard(leaderboardId);
  // The request is recorded even when the window could not be created; "shown" tells the two cases
  // apart.
  views_.push(json{{"kind", "leaderboard"},
                        {"leaderboard", leaderboardId},
                        {"scope", allTime ? "allTime" : "today"},
                        {"shown", shown}});
}

void GameNetwork::showOpenFeintDashboard() {
  const bool shown = buildDashboard();
  views_.push(json{{"kind", "dashboard"}, {"leaderboard", nullptr}, {"shown", shown}});
}

namespace {

// A dialog over the game, closed by its Close button or by its close control (Escape's).
gui::WindowDesc viewWindow(const std::string& name, const std::string& caption, const std::string& theme,
                           gui::Handler close) {
  gui::WindowDesc w;
  w.name = name;
  w.theme = theme;
  w.place = gui::Place::centredAt(gui::Length::percent(50), gui::Length::percent(50), gui::Length::units(260), {});
  w.caption = caption;
  // The close control only reports its release and the window stays, so the handler passed in has
  // to destroy it.
  w.onClose = std::move(close);
  w.closeButton = true;
  w.holdsFocus = true;
  return w;
}

gui::LabelDesc viewLabel(const std::string& name, const std::string& window, const std::string& caption,
                         double size, const std::string& theme) {
  gui::LabelDesc l;
  l.name = name;
  l.theme = theme;
  l.parent = window;
  l.place = gui::Place::stacked({}, gui::Length::units(22));
  l.caption = caption;
  l.textSize = size;
  return l;
}

}  // namespace

bool GameNetwork::buildLeaderboard(const std::string& leaderboardId) {
  const std::string win = kLeaderboardWindow;
  // Built again rather than raised, so it shows what was posted since.
  if (gui_.exists(win)) gui_.destroy(win);
  // The handler captures win by value because it runs long after this function has returned. The
  // labels and the button below name this window as their parent, so it has to exist first.
  if (!gui_.create(viewWindow(win, "Game Center", theme_, [this, win](gui::Widget&) { gui_.destroy(win); })))
    return false;
  const auto caption = captions_.find(leaderboardId);
  // These controls are stacked in creation order: board title, then the scores or the "no scores"
  // label, then the Close button.
  gui_.create(viewLabel(win + "_board", win, caption == captions_.end() ? leaderboardId : caption->second, 12, theme_));
  const auto rows = store_.bestScores(leaderboardId, kLeaderboardRows);
  if (rows.empty()) gui_.create(viewLabel(win + "_empty", win, texts_.noScores, 14, theme_));
  // Names and printed ranks count from 1, so rows[0] becomes "_row1" and starts with "1.".
  for (std::size_t i = 0; i < rows.size(); ++i)
    gui_.create(viewLabel(win + "_row" + std::to_string(i + 1), win,
                          std::to_string(i + 1) + ".  " + numberText(rows[i].score), 14, theme_));
  gui::ButtonDesc close;
  close.name = win + "_close";
  close.theme = theme_;
  close.parent = win;
  close.place = gui::Place::stacked(gui::Length::units(120), {});
  close.caption = texts_.close;
  close.onRelease = [this, win](gui::Widget&) { gui_.destroy(win); };
  gui_.create(close);
  // Laid out once, after the last control has been added.
  gui_.layout(win);
  return true;
}

// Unlike the leaderboard, this window reads nothing from the store: its labels are fixed texts,
// whatever scores exist.
bool GameNetwork::buildDashboard() {
  const std::string win = kDashboardWindow;
  if (gui_.exists(win)) gui_.destroy(win);
  if (!gui_.create(viewWindow(win, "OpenFeint", theme_, [this, win](gui::Widget&) { gui_.destroy(win); })))
    return false;
  gui_.create(viewLabel(win + "_title", win, texts_.leaderboards, 14, theme_));
  gui_.create(viewLabel(win + "_text", win, texts_.noScores, 12, theme_));
  gui::ButtonDesc close;
  close.name = win + "_close";
  close.theme = theme_;
  close.parent = win;
  close.place = gui::Place::stacked(gui::Length::units(120), {});
  close.caption = texts_.close;
  close.onRelease = [this, win](gui::Widget&) { gui_.destroy(win); };
  gui_.create(close);
  gui_.layout(win);
  return true;
}

json GameNetwork::snapshot() const {
  // Both tables are indexed by the enum's number, so their order must follow Provider and Login. A
  // new enumerator needs its name at the same position.
  static constexpr const char* providers[] = {"none", "GameCenter", "OpenFeint"};
  static constexpr const char* logins[] = {"none", "pending", "in", "failed"};
  return json{{"provider", providers[static_cast<int>(provider_)]},
              {"login", logins[static_cast<int>(login_)]},
              {"account", account_},
              {"player", player_},
              {"posts", posts_.peek()},
              {"views", views_.peek()}};
}

json GameNetwork::drainEvents() {
  // Taken before the drains, which would otherwise empty the lists first. Provider, login, account
  // and player survive a drain.
  json out = snapshot();
  posts_.drain();
  views_.drain();
  return out;
}

}  // namespace zorbel::engine
