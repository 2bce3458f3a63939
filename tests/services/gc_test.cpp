// Tests of the game network module: login, alerts, posts and boards by provider.
#include "temp_dir.hpp"
#include "services/gc.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/boxes.hpp"
#include "engine/alerts.hpp"
#include "engine/engine.hpp"
#include "engine/gamenet/game_network.hpp"
#include "engine/gui/gui.hpp"
#include "engine/number_text.hpp"
#include "engine/settings.hpp"
#include "engine/store/store.hpp"
#include "engine/system_events.hpp"
#include "game/game_names.hpp"
#include "game/globals.hpp"
#include "game/product_settings.hpp"

namespace zorbel::services {
namespace {

namespace fs = std::filesystem;
using engine::GameNetwork;
using nlohmann::json;
using Strings = std::vector<std::string>;

// Builds the game network module on a headless engine and checks which alerts, posts and views it
// causes, with time moved by the engine clock instead of real waiting. The usual order is seed()
// to fill the scores, load() to build settings, network and module over them, then
// applicationStart() to post the event and let the login result come in. The take functions return
// what has happened since the last such call and clear it, so a later check sees just what came
// after. This class gives the database a temporary folder.
class TempDir : public zorbel::testing::TempDir {
 public:
  TempDir() : zorbel::testing::TempDir("gc") {}
};

const std::string kProductKey = "Ab3dE5gH7jK9mN1pQ3sT5v";
const std::string kProductSecret = "Zx1Dz7Yx7Bv4Hy8Tn3Bi5Vw5St1Ec4Jc4Zi5Lx5Ic";
const std::string kGameId = "318207";

// ---- fixture ----

// The module on real engine pieces: a headless engine, a store in a fresh folder, the widget
// toolkit, alerts, settings from a made-up environment, and the desktop game network.
class GcTest : public ::testing::Test {
 protected:
  GcTest() {
    engine.log.setSink(nullptr);
    engine::gui::Theme theme;
    theme.name = "theme_3";
    theme.folder = "themes/theme_3/";
    theme.captionFont = theme.controlFont = game::kFont;
    gui.loadTheme(theme);
  }

  // Seeds `scores` as start-up does, with the given level keys on top.
  void seed(const std::map<std::string, double>& levels) {
    // The full set of keys is seeded first and the test's levels are written over it, so a key
    // left out keeps its seeded value. This has to run before load(), because the module adds up
    // its totals while it is being built.
    data::seedScores(*store, globals.levelCount);
    engine::Box scores = store->openBox(data::scoresBox);
    for (const auto& [key, value] : levels) scores.store(key, value);
    scores.save();
  }
  // Called once in a test, after seed(). The globals are set before the module is made because it
  // settles its leaderboard ids at construction, and the module comes last because it is given the
  // network and settings. A name left out of env stands for a variable that is not set.
  void load(bool gcOrElse, bool debug, GameNetwork::Mode mode,
            std::map<std::string, std::string> env = {{"ZORBEL_OPENFEINT_PRODUCT_KEY", kProductKey},
                                                      {"ZORBEL_OPENFEINT_PRODUCT_SECRET", kProductSecret},
                                                      {"ZORBEL_OPENFEINT_GAME_ID", kGameId}}) {
    globals.gc_or_else = gcOrElse;
    globals.debug = debug;
    settings.emplace(game::loadProductSettings(std::nullopt, engine.log, [env](const char* v) -> std::optional<std::string> {
      auto it = env.find(v);
      if (it == env.end()) return std::nullopt;
      return it->second;
    }));
    network.emplace(engine, *store, gui, mode, game::kGameNetworkTheme);
    module.emplace(engine, *store, *network, alerts, *settings, globals, events);
  }
  // Moves the engine clock forward from where it stands, so a wait of 2000 does not take two real
  // seconds.
  void waitMs(double ms) { engine.advanceTo(engine.clock.now() + engine::msToUs(ms)); }
  // The application starts and the login result (if any) arrives.
  void applicationStart() {
    events.post("applicationStart");
    waitMs(GameNetwork::kLoginDelayMs + 100);
  }
  // Titles of the alerts open now; then they are answered with "OK".
  Strings takeAlerts() {
    // The titles are copied from a snapshot before anything is pressed, since answering an alert
    // shortens the open list. Button 1 is the single "OK" that the loop insists on.
    Strings titles;
    for (const auto& a : alerts.snapshot()) {
      titles.push_back(a["title"]);
      EXPECT_EQ(a["buttons"], json::array({"OK"}));
    }
    while (alerts.openCount() > 0) alerts.press(1);
    return titles;
  }
  // Posts and views since the last call of each, as "leaderboard=score" and "kind:leaderboard".
  void drainNetwork() {
    // One drain empties posts and views together. Both are therefore kept in members, or
    // takePosts() would throw away views that a following takeViews() should return.
    const json ev = network->drainEvents();
    for (const auto& p : ev["posts"])
      posts.push_back(p["leaderboard"].get<std::string>() + "=" + engine::numberText(p["score"].get<double>()));
    // A view whose leaderboard is not a string is listed by kind alone: "dashboard" against
    // "leaderboard:com.Ostrel.Plinkett.Multiply".
    for (const auto& v : ev["views"])
      views.push_back(v["kind"].get<std::string>() +
                      (v["leaderboard"].is_string() ? ":" + v["leaderboard"].get<std::string>() : ""));
  }
  Strings takePosts() {
    drainNetwork();
    return std::exchange(posts, {});
  }
  Strings takeViews() {
    drainNetwork();
    return std::exchange(views, {});
  }
  // Counts lines, not hits: a line that holds the text twice adds one. The log's whole history is
  // searched, including what load() printed.
  std::size_t linesContaining(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& l : engine.log.history()) n += l.find(text) != std::string::npos;
    return n;
  }

  // Members are destroyed in reverse order, so a later one may refer to those above it: the store
  // lies in dir and is given the engine's log, and module goes before the network, settings,
  // alerts and events it was given.
  TempDir dir;
  engine::Engine engine{engine::EngineOptions{}};
  std::unique_ptr<engine::Store> store = engine::Store::open(dir.path() / "saved.db", engine.log);
  engine::gui::Gui gui{engine};
  engine::Alerts alerts{engine, game::kFont};
  engine::SystemEvents events;
  game::Globals globals;
  std::optional<engine::Settings> settings;
  std::optional<GameNetwork> network;
  std::optional<gc> module;
  Strings posts, views;
};

// ---- load and login ----

TEST_F(GcTest, LoadTimeWorkStoresAndSavesTheOperationTotals) {
  // Addition is 4 + 6 = 10 and division 50 + 7 = 57. The stored addition_Best of 999 is neither
  // added in nor kept, so the totals come from the level keys alone.
  seed({{"addLevel1", 4}, {"addLevel15", 6}, {"subLevel3", 1}, {"multLevel2", 2}, {"divLevel7", 50},
        {"divLevel8", 7}, {"addition_Best", 999}});
  load(true, true, GameNetwork::Mode::Ok);
  EXPECT_EQ(module->totals(), (std::array<double, 4>{10, 1, 2, 57}));
  const auto saved = store->snapshot().at("scores");  // as saved on disk
  EXPECT_EQ(std::get<double>(saved.at("addition_Best")), 10) << "the total replaces what was stored";
  EXPECT_EQ(std::get<double>(saved.at("minus_Best")), 1);
  EXPECT_EQ(std::get<double>(saved.at("multiply_Best")), 2);
  EXPECT_EQ(std::get<double>(saved.at("dvision_Best")), 57);
  EXPECT_FALSE(module->loggedIntoGC());
  EXPECT_EQ(linesContaining("called gc "), 1u);
  EXPECT_EQ(events.listenerCount(), 1u);
  // The array counts from 0 and the operations from 1: Division is index 3 here and operation 4 in
  // updateHighScore().
  EXPECT_EQ(module->leaderboardIds()[0], "com.Ostrel.Plinkett.Add");
  EXPECT_EQ(module->leaderboardIds()[3], "com.Ostrel.Plinkett.Division");
}

TEST_F(GcTest, OpenFeintNamesNoLeaderboard) {
  seed({});
  load(false, false, GameNetwork::Mode::Ok);
  for (const auto& id : module->leaderboardIds()) EXPECT_EQ(id, "");
  EXPECT_EQ(linesContaining("called gc "), 1u) << "printed whatever debug holds";
}

TEST_F(GcTest, FirstLaunchPostsNothingAndStillSaysSuccess) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  EXPECT_EQ(module->totals(), (std::array<double, 4>{0, 0, 0, 0}));
  applicationStart();
  EXPECT_TRUE(module->loggedIntoGC());
  EXPECT_TRUE(takePosts().empty());
  const auto open = alerts.snapshot();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]["title"], "Success!");
  EXPECT_EQ(open[0]["message"], "Logged into Game Network");
}

TEST_F(GcTest, OnlyTheApplicationStartInitialisesTheProvider) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  EXPECT_FALSE(events.post("applicationResume"));
  // Long enough for a login result to show up if the resume event had started a login.
  waitMs(2000);
  EXPECT_EQ(network->snapshot()["provider"], "none");
  EXPECT_TRUE(alerts.snapshot().empty());
  EXPECT_TRUE(events.post("applicationStart")) << "reported as handled";
  EXPECT_EQ(network->snapshot()["provider"], "GameCenter");
}

// Totals at load are 3, 1, 2 and 0. The 80 saved afterwards would give Division a post if the
// module added up again at login, so its absence shows that the loaded figures are used.
TEST_F(GcTest, LoginPostsTheTotalsComputedAtLoad) {
  seed({{"addLevel1", 3}, {"subLevel1", 1}, {"multLevel1", 2}, {"divLevel1", 0}});
  load(true, false, GameNetwork::Mode::Ok);
  // A level finished before the login result arrives does not change what is posted.
  engine::Box scores = store->openBox(data::scoresBox);
  scores.store("divLevel2", 80);
  scores.save();
  applicationStart();
  EXPECT_EQ(takePosts(), (Strings{"com.Ostrel.Plinkett.Add=3", "com.Ostrel.Plinkett.Multiply=2"}))
      << "a total of exactly 1 is not posted; 2 is";
}

// The total of 30 would be posted after a good login, so the empty list is due to the failure and
// not to a low score.
TEST_F(GcTest, AFailedLoginSaysFail) {
  seed({{"addLevel1", 30}});
  load(true, false, GameNetwork::Mode::Fail);
  applicationStart();
  const auto open = alerts.snapshot();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]["title"], "Fail");
  EXPECT_EQ(open[0]["message"], "Not Logged into Game Network");
  EXPECT_TRUE(takePosts().empty());
  EXPECT_FALSE(module->loggedIntoGC());
}

TEST_F(GcTest, TheOfflineAlertReadsAsTheGameSaysIt) {
  seed({});
  load(true, false, GameNetwork::Mode::Silent);
  applicationStart();
  module->leaderboards_button(1);
  const auto open = alerts.snapshot();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]["title"], "Game Network Offline");
  EXPECT_EQ(open[0]["message"], "Please check your internet connection.");
}

// ---- alerts and posts by provider ----

// One row per provider, login behaviour and debug: what each moment of a run shows and posts.
struct RunCase {
  const char* label;
  bool gcOrElse;
  GameNetwork::Mode mode;
  bool debug;
  Strings loginAlerts;  // when the application has started
  Strings loginPosts;
  Strings boardAlerts;  // "Leader Boards" on a Multiply level
  Strings boardViews;
  Strings gameAlerts;   // games on Division ending with 0, 1, 2 and 57
  Strings gamePosts;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside RunCase.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

const std::string kOffline = "Game Network Offline";
// From totals 0, 1, 2 and 57: the first two are not above 1 and are left out. The same limit holds
// for single games, which is why kGamesPosted also starts at 2.
const Strings kTotalsPosted{"com.Ostrel.Plinkett.Multiply=2", "com.Ostrel.Plinkett.Division=57"};
const Strings kGamesPosted{"com.Ostrel.Plinkett.Division=2", "com.Ostrel.Plinkett.Division=57"};

class GcRun : public GcTest, public ::testing::WithParamInterface<RunCase> {};

// Follows one run through three moments: login, the board button and four finished games. Each
// take call empties its list, so an alert or post is charged to the moment that caused it.
TEST_P(GcRun, AlertsAndPostsFollowTheLoginAndDebug) {
  const RunCase& c = GetParam();
  // Totals 0, 1, 2 and 57.
  seed({{"subLevel4", 1}, {"multLevel1", 1}, {"multLevel2", 1}, {"divLevel1", 50}, {"divLevel9", 7}});
  load(c.gcOrElse, c.debug, c.mode);

  applicationStart();
  EXPECT_EQ(takeAlerts(), c.loginAlerts);
  EXPECT_EQ(takePosts(), c.loginPosts);

  module->leaderboards_button(3);
  EXPECT_EQ(takeAlerts(), c.boardAlerts);
  EXPECT_EQ(takeViews(), c.boardViews);

  // Offline and without debug, the four games give two alerts, for 2 and 57; scores of 0 and 1
  // raise none.
  for (double score : {0.0, 1.0, 2.0, 57.0}) module->updateHighScore(score, 4);
  EXPECT_EQ(takeAlerts(), c.gameAlerts);
  EXPECT_EQ(takePosts(), c.gamePosts);
  for (const char* line : {" score 0 to leaderboards id = 4", " score 1 to leaderboards id = 4",
                           " score 2 to leaderboards id = 4", " score 57 to leaderboards id = 4"})
    EXPECT_EQ(linesContaining(line), 1u) << line << ": printed always";
}

// Debug takes away the offline alert and leaves the login alerts as they are. The three OpenFeint
// rows expect the same results whatever the mode or debug: the dashboard opens, and there is no
// post and no login alert.
INSTANTIATE_TEST_SUITE_P(
    ProviderLoginDebug, GcRun,
    ::testing::Values(
        RunCase{"GameCenterLoggedIn", true, GameNetwork::Mode::Ok, false, {"Success!"}, kTotalsPosted, {},
                {"leaderboard:com.Ostrel.Plinkett.Multiply"}, {}, kGamesPosted},
        RunCase{"GameCenterLoggedInDebug", true, GameNetwork::Mode::Ok, true, {"Success!"}, kTotalsPosted, {},
                {"leaderboard:com.Ostrel.Plinkett.Multiply"}, {}, kGamesPosted},
        RunCase{"GameCenterFailed", true, GameNetwork::Mode::Fail, false, {"Fail"}, {}, {kOffline}, {},
                {kOffline, kOffline}, {}},
        RunCase{"GameCenterFailedDebug", true, GameNetwork::Mode::Fail, true, {"Fail"}, {}, {}, {}, {}, {}},
        RunCase{"GameCenterNoAnswer", true, GameNetwork::Mode::Silent, false, {}, {}, {kOffline}, {},
                {kOffline, kOffline}, {}},
        RunCase{"GameCenterNoAnswerDebug", true, GameNetwork::Mode::Silent, true, {}, {}, {}, {}, {}, {}},
        RunCase{"OpenFeint", false, GameNetwork::Mode::Ok, false, {}, {}, {}, {"dashboard"}, {}, {}},
        RunCase{"OpenFeintDebug", false, GameNetwork::Mode::Ok, true, {}, {}, {}, {"dashboard"}, {}, {}},
        RunCase{"OpenFeintNetworkFailing", false, GameNetwork::Mode::Fail, false, {}, {}, {}, {"dashboard"}, {},
                {}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.label); });

// ---- leaderboards ----

TEST_F(GcTest, LeaderBoardsBeforeTheLoginResultShowTheOfflineAlert) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  // Posted directly instead of through applicationStart(), so the clock stands still and the login
  // is pending when the button is pressed.
  events.post("applicationStart");
  module->leaderboards_button(1);
  EXPECT_EQ(takeAlerts(), Strings{kOffline});
  waitMs(GameNetwork::kLoginDelayMs);
  EXPECT_EQ(takeAlerts(), Strings{"Success!"});
  module->leaderboards_button(1);
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_TRUE(gui.exists(GameNetwork::kLeaderboardWindow));
}

TEST_F(GcTest, PostedGamesAppearInTheLeaderboardWindowBestFirst) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  applicationStart();
  takeAlerts();
  // Four players signed in on the device in turn, one game each.
  int player = 0;
  // A new player for each game keeps the scores as separate entries. The 1 is not posted, which
  // leaves 57, 30 and 12 in falling order.
  for (double score : {12.0, 57.0, 1.0, 30.0}) {
    network->setPlayer("player" + std::to_string(++player));
    module->updateHighScore(score, 2);
  }
  // Goes to the Add board, so a 99 in the rows below would mean that boards are mixed up.
  module->updateHighScore(99, 1);
  module->leaderboards_button(2);
  const engine::gui::Widget* win = gui.find(GameNetwork::kLeaderboardWindow);
  ASSERT_NE(win, nullptr);
  Strings rows;
  for (const auto* c : win->children())
    if (c->kind() == engine::gui::WidgetKind::Label) rows.push_back(c->caption());
  EXPECT_EQ(rows, (Strings{"Subtract", "1.  57", "2.  30", "3.  12"})) << "the board named after its operation";
  const auto scores = store->snapshot().at("scores");
  EXPECT_EQ(std::get<double>(scores.at("subLevel1")), 0) << "posting leaves the game's boxes alone";
}

TEST_F(GcTest, AnOperationOutsideOneToFourIsRefused) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  applicationStart();
  takeAlerts();
  // 0 and 5 lie just outside the range at each end. The score of 40 is high enough to post, so
  // operation 9 is what stops it.
  module->leaderboards_button(0);
  module->leaderboards_button(5);
  module->updateHighScore(40, 9);
  EXPECT_TRUE(takeViews().empty());
  EXPECT_TRUE(takePosts().empty());
  EXPECT_EQ(linesContaining("no operation"), 3u);
  EXPECT_EQ(linesContaining(" score 40 to leaderboards id = 9"), 1u);
}

// ---- OpenFeint settings and lifetime ----

TEST_F(GcTest, OpenFeintIsInitialisedWithTheAccountSettingsWhoseValuesNeverShow) {
  seed({{"addLevel1", 40}});
  load(false, false, GameNetwork::Mode::Ok);
  applicationStart();
  const json state = network->snapshot();
  EXPECT_EQ(state["provider"], "OpenFeint");
  EXPECT_EQ(state["account"], json::array({"productKey", "productSecret", "displayName", "gameId"}));
  module->leaderboards_button(1);
  module->updateHighScore(40, 1);
  EXPECT_TRUE(alerts.snapshot().empty()) << "no login alert, no offline alert";
  EXPECT_TRUE(takePosts().empty()) << "no post ever";
  EXPECT_TRUE(gui.exists(GameNetwork::kDashboardWindow));
  const std::string shown = network->snapshot().dump() + gui.snapshot().dump() + alerts.snapshot().dump();
  for (const std::string& value : {kProductKey, kProductSecret, kGameId}) {
    EXPECT_EQ(linesContaining(value), 0u) << "a log line holds an account value";
    EXPECT_EQ(shown.find(value), std::string::npos);
  }
}

// Leaves out just the product secret. The second start event must not repeat the message, and the
// product key, which is present, must be neither named nor shown.
TEST_F(GcTest, AMissingOpenFeintSettingIsNamedOnceAndTheProviderStaysUninitialised) {
  seed({});
  load(false, false, GameNetwork::Mode::Ok,
       {{"ZORBEL_OPENFEINT_PRODUCT_KEY", kProductKey}, {"ZORBEL_OPENFEINT_GAME_ID", kGameId}});
  applicationStart();
  events.post("applicationStart");
  EXPECT_EQ(linesContaining("setting openFeintProductSecret is not set"), 1u);
  EXPECT_EQ(linesContaining("openFeintProductKey"), 0u);
  EXPECT_EQ(network->snapshot()["provider"], "none");
  EXPECT_EQ(linesContaining(kProductKey), 0u);
  // The provider's own view still opens; the game goes on.
  module->leaderboards_button(1);
  EXPECT_TRUE(gui.exists(GameNetwork::kDashboardWindow));
  EXPECT_TRUE(alerts.snapshot().empty());
}

// The module is destroyed between the start event and the login result. The network still finishes
// its login, as "in" shows, so the result has to be dropped on its way to the module and not by
// stopping the network.
TEST_F(GcTest, NoLoginResultReachesAModuleThatIsGone) {
  seed({});
  load(true, false, GameNetwork::Mode::Ok);
  events.post("applicationStart");
  module.reset();
  EXPECT_EQ(events.listenerCount(), 0u);
  waitMs(1000);
  EXPECT_TRUE(alerts.snapshot().empty());
  EXPECT_EQ(network->snapshot()["login"], "in");
}

}  // namespace
}  // namespace zorbel::services
