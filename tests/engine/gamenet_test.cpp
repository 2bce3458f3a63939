// Tests of the game network facility: login modes, posted scores and leaderboard windows.
#include "temp_dir.hpp"
#include "engine/gamenet/game_network.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/store/store.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// The folder label is fixed here so the fixture can hold the directory as a plain member without
// arguments.
class TempDir : public zorbel::testing::TempDir {
 public:
  TempDir() : zorbel::testing::TempDir("gamenet") {}
};

// Real engine pieces: a headless engine, a store in a fresh folder, the widget toolkit with theme_3.
class GameNetworkTest : public ::testing::Test {
 protected:
  GameNetworkTest() {
    // Without a sink the log prints nowhere but still keeps its history, which linesContaining
    // searches.
    engine.log.setSink(nullptr);
    gui::Theme theme;
    // The name must match the theme name that network() passes on, and the theme is loaded before
    // any window is built from it.
    theme.name = "theme_3";
    theme.folder = "themes/theme_3/";
    theme.captionFont = theme.controlFont = "Harrowprint";
    gui.loadTheme(theme);
  }

  GameNetwork& network(GameNetwork::Mode mode) {
    // Emplacing destroys any earlier facility first, so a test can go through several modes on one
    // engine and store. References returned before that are dead afterwards.
    net.emplace(engine, *store, gui, mode, "theme_3");
    return *net;
  }
  // Moves the engine's own clock by a relative amount, so timers come due without the test
  // sleeping.
  void waitMs(double ms) { engine.advanceTo(engine.clock.now() + msToUs(ms)); }
  // Logs in with the ok mode and returns the facility.
  GameNetwork& loggedIn() {
    GameNetwork& n = network(GameNetwork::Mode::Ok);
    n.initGameCenter([](bool) {});
    waitMs(GameNetwork::kLoginDelayMs);
    // A non-fatal check, because the fatal kind returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(n.loggedIn());
    return n;
  }
  void tap(const std::string& widget) {
    const auto c = gui.centre(widget);
    // A failure here leaves only this helper, not the calling test, but it does stop the missing
    // centre from being read.
    ASSERT_TRUE(c.has_value()) << widget;
    // Began and Ended fall on the same point with the same touch id, which makes them one tap.
    engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, c->x, c->y, 0});
    engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, c->x, c->y, 0});
  }
  // Collects only direct children that are labels, in child order, so the title comes first, the
  // score rows follow and the close button is left out. A missing window gives an empty list.
  std::vector<std::string> captionsOf(const std::string& window) const {
    std::vector<std::string> out;
    const gui::Widget* w = gui.find(window);
    if (w == nullptr) return out;
    for (const gui::Widget* c : w->children())
      if (c->kind() == gui::WidgetKind::Label) out.push_back(c->caption());
    return out;
  }
  std::size_t linesContaining(const std::string& text) const {
    std::size_t n = 0;
    // Each line adds at most 1, however often the text occurs in it.
    for (const auto& l : engine.log.history()) n += l.find(text) != std::string::npos;
    return n;
  }

  // The order of these members matters. The store opens its file in the folder and uses the
  // engine's log, and the facility refers to engine, store and widgets, so each is declared after
  // what it needs and is destroyed before it.
  TempDir dir;
  Engine engine{EngineOptions{}};
  std::unique_ptr<Store> store = Store::open(dir.path() / "saved.db", engine.log);
  gui::Gui gui{engine};
  std::optional<GameNetwork> net;
};

// The words are matched exactly: another case or an empty word gives no mode.
TEST(GameNetworkMode, ParsesTheCommandLineWords) {
  EXPECT_EQ(GameNetwork::parseMode("ok"), GameNetwork::Mode::Ok);
  EXPECT_EQ(GameNetwork::parseMode("fail"), GameNetwork::Mode::Fail);
  EXPECT_EQ(GameNetwork::parseMode("silent"), GameNetwork::Mode::Silent);
  EXPECT_EQ(GameNetwork::parseMode("OK"), std::nullopt);
  EXPECT_EQ(GameNetwork::parseMode(""), std::nullopt);
}

struct LoginCase {
  GameNetwork::Mode mode;
  std::optional<bool> reported;  // what the callback is told, if anything
  const char* login;             // the state afterwards
};

class GameCenterLogin : public GameNetworkTest, public ::testing::WithParamInterface<LoginCase> {};

// Runs once for each login mode. The provider is named and the login pending as soon as
// initialisation returns, while the callback has to wait for the clock.
TEST_P(GameCenterLogin, ReportsTheModesResultLater) {
  const LoginCase& c = GetParam();
  GameNetwork& n = network(c.mode);
  EXPECT_EQ(n.snapshot()["provider"], "none");
  std::vector<bool> told;
  n.initGameCenter([&](bool in) { told.push_back(in); });
  EXPECT_EQ(n.snapshot()["provider"], "GameCenter");
  EXPECT_EQ(n.snapshot()["login"], "pending");
  // One millisecond short of the delay, the last moment at which nothing may have been reported.
  waitMs(GameNetwork::kLoginDelayMs - 1);
  EXPECT_TRUE(told.empty()) << "the result comes later, never at once";
  // Far past the delay, so silence here means no answer is coming, and a count of one also rules
  // out a repeated callback.
  waitMs(10'000);
  if (c.reported) {
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], *c.reported);
  } else {
    EXPECT_TRUE(told.empty());
  }
  EXPECT_EQ(n.snapshot()["login"], c.login);
  // An unanswered login counts as not logged in, the same as a failed one.
  EXPECT_EQ(n.loggedIn(), c.reported.value_or(false));
}

INSTANTIATE_TEST_SUITE_P(Modes, GameCenterLogin,
                         ::testing::Values(LoginCase{GameNetwork::Mode::Ok, true, "in"},
                                           LoginCase{GameNetwork::Mode::Fail, false, "failed"},
                                           LoginCase{GameNetwork::Mode::Silent, std::nullopt, "pending"}));

TEST_F(GameNetworkTest, TheProviderIsInitialisedOncePerRun) {
  GameNetwork& n = network(GameNetwork::Mode::Ok);
  int calls = 0;
  n.initGameCenter([&](bool) { ++calls; });
  // Adding 100 instead of 1 keeps the callbacks apart: a total of 1 means the first alone ran, 101
  // would mean both.
  n.initGameCenter([&](bool) { calls += 100; });
  n.initOpenFeint("k", "s", "Zorbel", "123456");
  waitMs(1000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(n.snapshot()["provider"], "GameCenter");
  // One line for each refused attempt, the second Game Center call and the OpenFeint one.
  EXPECT_EQ(linesContaining("already initialised"), 2u);
}

TEST_F(GameNetworkTest, DestroyedBeforeTheResultCallsNobody) {
  bool called = false;
  network(GameNetwork::Mode::Ok).initGameCenter([&](bool) { called = true; });
  // The login is still pending at this point. Waiting past the delay then shows that its result
  // does not reach the callback once the facility is gone.
  net.reset();
  waitMs(1000);
  EXPECT_FALSE(called);
}

TEST_F(GameNetworkTest, PostedScoresGoToTheStoresTableNotToAnyBox) {
  GameNetwork& n = loggedIn();
  // Three players signed in on the device in turn, each with a best of their own.
  n.postScore("board.Add", 57);
  // Changing the player does not end the login, so the next post is accepted under the new name.
  n.setPlayer("second");
  n.postScore("board.Add", 3);
  n.setPlayer("third");
  n.postScore("board.Add", 120);
  n.postScore("board.Sub", 9);
  const auto add = store->topScores("board.Add", 10);
  ASSERT_EQ(add.size(), 3u);
  EXPECT_EQ(add[0].first, 120);
  EXPECT_EQ(add[1].first, 57);
  EXPECT_EQ(add[2].first, 3);
  // The second half of a pair is the time of the post. It equals the present wall time because
  // nothing moves the clock in between.
  EXPECT_EQ(add[0].second, engine.clock.wallSeconds());
  EXPECT_EQ(store->topScores("board.Sub", 10).size(), 1u);
  EXPECT_TRUE(store->snapshot().empty()) << "no box is touched by a post";

  // Draining hands over the posts and clears them. They come in the order posted, not by rank, so
  // 57 is first although 120 leads the board.
  const auto first = n.drainEvents();
  ASSERT_EQ(first["posts"].size(), 4u);
  EXPECT_EQ(first["posts"][0]["leaderboard"], "board.Add");
  EXPECT_EQ(first["posts"][0]["score"], 57);
  const auto second = n.drainEvents();
  EXPECT_TRUE(second["posts"].empty()) << "posts are reported once";
  EXPECT_EQ(second["provider"], "GameCenter") << "provider and login stay current";
  EXPECT_EQ(second["login"], "in");
}

// A post is stored only when it beats the player's best; an equal score does not count. Posting
// 1101 three times, then 900, then 1200 stores the first and the last, and the reported best stays
// at 1101 until 1200 replaces it.
TEST_F(GameNetworkTest, APlayerHasOneRowHoldingTheirBest) {
  GameNetwork& n = loggedIn();
  EXPECT_EQ(n.snapshot()["player"], Store::kLocalPlayer);
  n.setBoardCaption("board.Add", "Add");
  for (double s : {1101.0, 1101.0, 1101.0, 900.0, 1200.0}) n.postScore("board.Add", s);
  std::vector<bool> stored;
  std::vector<double> best;
  const auto events = n.drainEvents();
  for (const auto& p : events["posts"]) {
    stored.push_back(p["stored"]);
    best.push_back(p["best"]);
  }
  EXPECT_EQ(stored, (std::vector<bool>{true, false, false, false, true}));
  EXPECT_EQ(best, (std::vector<double>{1101, 1101, 1101, 1101, 1200}));
  n.showLeaderboard("board.Add", true);
  // One row although five scores were posted, and a whole score is written without decimals.
  EXPECT_EQ(captionsOf(GameNetwork::kLeaderboardWindow), (std::vector<std::string>{"Add", "1.  1200"}));
  // A board the game named nothing keeps its id as its title.
  n.postScore("board.Sub", 4);
  n.showLeaderboard("board.Sub", true);
  EXPECT_EQ(captionsOf(GameNetwork::kLeaderboardWindow), (std::vector<std::string>{"board.Sub", "1.  4"}));
}

TEST_F(GameNetworkTest, NoPlayerNoPost) {
  for (auto mode : {GameNetwork::Mode::Fail, GameNetwork::Mode::Silent}) {
    GameNetwork& n = network(mode);
    // The first refused post comes before any login was started, the second after it failed or
    // while it is still unanswered.
    n.postScore("board.Add", 11);  // before initialisation
    n.initGameCenter([](bool) {});
    waitMs(1000);
    n.postScore("board.Add", 12);
    EXPECT_TRUE(n.drainEvents()["posts"].empty());
  }
  EXPECT_TRUE(store->topScores("board.Add", 10).empty());
  // Two modes with two refused posts each. The log belongs to the engine, so its history carries
  // over when the facility is replaced.
  EXPECT_EQ(linesContaining("not posted"), 4u);
}

TEST_F(GameNetworkTest, LeaderboardWindowListsTheBestPostedScoresFirst) {
  GameNetwork& n = loggedIn();
  int player = 0;
  for (double s : {5.0, 57.0, 2.0, 300.0}) {
    // Each score needs a player of its own, because a second post by the same player would replace
    // or lose to the first instead of adding a row.
    n.setPlayer("player" + std::to_string(++player));
    n.postScore("board.Mul", s);
  }
  // The highest score of all goes to another board, so it would head the list if the boards were
  // mixed.
  n.postScore("board.Add", 999);
  n.showLeaderboard("board.Mul", true);
  ASSERT_TRUE(gui.exists(GameNetwork::kLeaderboardWindow));
  EXPECT_EQ(gui.find(GameNetwork::kLeaderboardWindow)->parent(), nullptr) << "a window of the GUI layer";
  EXPECT_EQ(captionsOf(GameNetwork::kLeaderboardWindow),
            (std::vector<std::string>{"board.Mul", "1.  300", "2.  57", "3.  5", "4.  2"}));
  const auto views = n.drainEvents()["views"];
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]["kind"], "leaderboard");
  EXPECT_EQ(views[0]["leaderboard"], "board.Mul");
  // The scope follows from the true passed to showLeaderboard.
  EXPECT_EQ(views[0]["scope"], "allTime");
}

TEST_F(GameNetworkTest, LeaderboardWindowShowsTenRowsAtMost) {
  GameNetwork& n = loggedIn();
  for (int s = 1; s <= 14; ++s) {
    n.setPlayer("player" + std::to_string(s));
    n.postScore("board.Add", s);
  }
  n.showLeaderboard("board.Add", true);
  const auto rows = captionsOf(GameNetwork::kLeaderboardWindow);
  // The extra one is the title at index 0. Of the 14 scores the best ten run from 14 down to 5, so
  // the last row reads 5 and the four lowest are left out.
  ASSERT_EQ(rows.size(), 1u + GameNetwork::kLeaderboardRows);
  EXPECT_EQ(rows[1], "1.  14");
  EXPECT_EQ(rows.back(), "10.  5");
}

// The title is still shown, and a single line of text takes the place of the rows.
TEST_F(GameNetworkTest, EmptyLeaderboardSaysSo) {
  loggedIn().showLeaderboard("board.Div", true);
  EXPECT_EQ(captionsOf(GameNetwork::kLeaderboardWindow), (std::vector<std::string>{"board.Div", "No scores yet"}));
}

TEST_F(GameNetworkTest, CloseButtonDestroysTheLeaderboardWindow) {
  GameNetwork& n = loggedIn();
  n.postScore("board.Add", 8);
  n.showLeaderboard("board.Add", true);
  const auto before = gui.count();
  // Makes sure there were widgets to remove, so the zero after the tap means something.
  ASSERT_GT(before, 0u);
  tap(std::string(GameNetwork::kLeaderboardWindow) + "_close");
  EXPECT_FALSE(gui.exists(GameNetwork::kLeaderboardWindow));
  EXPECT_EQ(gui.count(), 0u) << "its controls and their names go with it";
  n.showLeaderboard("board.Add", true);  // the names are free again
  EXPECT_TRUE(gui.exists(GameNetwork::kLeaderboardWindow));
}

// The names of the window and its controls are fixed, so the open window has to go before the new
// one is built. A clash would show up in the log as a name in use.
TEST_F(GameNetworkTest, ShowingAgainWhileOpenRebuildsWithoutANameClash) {
  GameNetwork& n = loggedIn();
  n.postScore("board.Add", 8);
  n.showLeaderboard("board.Add", true);
  n.setPlayer("another");
  n.postScore("board.Add", 40);
  n.showLeaderboard("board.Add", true);
  EXPECT_EQ(linesContaining("in use"), 0u);
  EXPECT_EQ(captionsOf(GameNetwork::kLeaderboardWindow),
            (std::vector<std::string>{"board.Add", "1.  40", "2.  8"}));
  // Both calls are reported, even though only one window is left.
  EXPECT_EQ(n.drainEvents()["views"].size(), 2u);
}

TEST_F(GameNetworkTest, OpenFeintRecordsTheSettingNamesNeverTheirValues) {
  GameNetwork& n = network(GameNetwork::Mode::Ok);
  // The values are long or unusual enough that a match in the log or a snapshot could not be
  // chance.
  n.initOpenFeint("PkEy0123456789abcdefXY", "SeCrEt0123456789abcdefghijklmnopqrstuvwxy", "Zorbel", "424242");
  const auto s = n.drainEvents();
  EXPECT_EQ(s["provider"], "OpenFeint");
  EXPECT_EQ(s["login"], "none");
  EXPECT_EQ(s["account"], nlohmann::json::array({"productKey", "productSecret", "displayName", "gameId"}));
  n.showOpenFeintDashboard();
  // Taken with the dashboard open, so the text on its widgets is searched along with the
  // facility's own state.
  const std::string dump = n.snapshot().dump() + gui.snapshot().dump();
  for (const char* value : {"PkEy0123456789abcdefXY", "SeCrEt0123456789abcdefghijklmnopqrstuvwxy", "424242"}) {
    EXPECT_EQ(linesContaining(value), 0u) << value;
    EXPECT_EQ(dump.find(value), std::string::npos) << value;
  }
  EXPECT_EQ(linesContaining("OpenFeint initialised with productKey, productSecret, displayName, gameId"), 1u);
}

TEST_F(GameNetworkTest, OpenFeintDashboardOpensAndClosesWithoutLogin) {
  // The mode in which a login would fail is chosen on purpose: the dashboard has to open without
  // one.
  GameNetwork& n = network(GameNetwork::Mode::Fail);
  n.initOpenFeint("k", "s", "Zorbel", "1");
  n.showOpenFeintDashboard();
  ASSERT_TRUE(gui.exists(GameNetwork::kDashboardWindow));
  EXPECT_EQ(gui.find(GameNetwork::kDashboardWindow)->caption(), "OpenFeint");
  const auto views = n.drainEvents()["views"];
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]["kind"], "dashboard");
  // Showing it again must replace the open window. If a second set of widgets were left behind,
  // the one tap on the close button would not bring the count to zero.
  n.showOpenFeintDashboard();
  EXPECT_EQ(linesContaining("in use"), 0u);
  tap(std::string(GameNetwork::kDashboardWindow) + "_close");
  EXPECT_FALSE(gui.exists(GameNetwork::kDashboardWindow));
  EXPECT_EQ(gui.count(), 0u);
}

}  // namespace
}  // namespace zorbel::engine
