// Scenario tests of start-up: platform rules, the tablet test, the loading screen, seeding.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.hpp"
#include "shell/platform_rules.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Settings that let both tracking forms be sent, to a port where nothing listens.
std::filesystem::path writeTrackingConfig(const TempDir& dir) {
  auto file = dir.path() / "config.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a harness can read it.
  std::ofstream(file) << R"({"trackingHost": "127.0.0.1:9", "trackingAppIdAndroid": "0123456789abcdef0123456789abcdef",
    "trackingKeyAndroid": "aaaabbbbccccddddeeeeffff00001111", "trackingKeyIos": "99998888777766665555444433332222"})";
  return file;
}

// A row gives just what varies; the test adds the config file and debug arguments itself. The
// length of paths is also the number of requests expected, so an empty list means that none may be
// sent.
struct PlatformCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> paths;  // tracking request paths, in order
  bool gc_or_else;
  bool debug;
  // By name: printed as raw bytes, the padding would read as unset memory under memcheck.
  friend void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }
};

class PlatformTable : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformTable, DeviceProfileGivesRequestsProviderAndDebug) {
  TempDir config;
  const PlatformCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.push_back("--config");
  args.push_back(writeTrackingConfig(config).string());
  // Developer mode asked for, so that what the platform allows shows.
  args.push_back("--debug");
  args.push_back("on");
  Harness h(args);
  ASSERT_EQ(h.bootStatus(), 0);
  json s = h.state();
  EXPECT_EQ(s["globals"]["gc_or_else"], c.gc_or_else);
  EXPECT_EQ(s["globals"]["debug"], c.debug);
  // Asserted before the loop, which goes by the expected paths and would not notice an extra
  // request.
  ASSERT_EQ(s["http"].size(), c.paths.size()) << s["http"].dump();
  for (std::size_t i = 0; i < c.paths.size(); ++i) {
    const std::string url = s["http"][i]["url"];
    EXPECT_EQ(s["http"][i]["method"], "POST");
    // rfind with position 0 is a starts-with test: it returns 0 for a match at the front and npos
    // for anything else.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/" + c.paths[i] + "?uuid=<", 0), 0u) << url;
    // Keys never show; the Android app id is not a secret.
    EXPECT_EQ(url.find("aaaabbbb"), std::string::npos) << url;
    EXPECT_EQ(url.find("99998888"), std::string::npos) << url;
  }
}

// The three simulator rows differ in --platform alone. Without it one request goes out and debug
// stays on; naming a platform adds that platform's own request after the first and turns debug
// off, as on a device.
INSTANTIATE_TEST_SUITE_P(
    Startup, PlatformTable,
    ::testing::Values(
        PlatformCase{"IosDevice", {"--device", "iphone"}, {"redeem.php"}, true, false},
        PlatformCase{"AndroidDevice", {"--device", "android"}, {"redeem_android.php"}, false, false},
        PlatformCase{"SimulatorOnHost", {"--device", "simulator"}, {"redeem_android.php"}, true, true},
        PlatformCase{"SimulatorAsIos", {"--device", "simulator", "--platform", "iPhone OS"}, {"redeem_android.php", "redeem.php"}, true, false},
        PlatformCase{"SimulatorAsAndroid", {"--device", "simulator", "--platform", "Android"}, {"redeem_android.php", "redeem_android.php"}, false, false},
        PlatformCase{"OtherPlatform", {"--device", "desktop"}, {}, true, true}),
    [](const auto& info) { return info.param.name; });

// A screen is measured in points, pixels divided by ratio, and the rows fit a limit of 1024 on the
// longer side. 1536x2048 at ratio 2 is 768x1024, a tablet; 2046x2046 at 2 is 1023x1023, not one;
// 1170x2532 is a phone at 3 (390x844) and a tablet at 1.
TEST(Startup, TabletTestCountsPoints) {
  struct Case {
    int w, h;
    double ratio;
    bool tablet;
  };
  for (Case c : {Case{768, 1024, 1, true}, Case{767, 1023, 1, false}, Case{1024, 600, 1, true},
                 Case{640, 960, 1, false}, Case{1536, 2048, 1, true}, Case{1536, 2048, 2, true},
                 Case{1170, 2532, 3, false}, Case{1080, 2400, 2.625, false}, Case{1170, 2532, 1, true},
                 Case{2048, 2732, 2, true}, Case{2046, 2046, 2, false}, Case{640, 960, 0.5, true}}) {
    auto t = shell::tabletTest(320, 480, 0, 0, 320.0 / c.w, 480.0 / c.h, c.ratio);
    EXPECT_EQ(t.isTablet, c.tablet) << c.w << "x" << c.h << " at " << c.ratio;
    EXPECT_EQ(t.GUIScale, c.tablet ? 0.7 : 1.0) << c.w << "x" << c.h << " at " << c.ratio;
  }
}

// Each profile keeps the answer it gave when the test counted device pixels; a phone of today
// with its ratio is a phone.
TEST(Startup, ProfilesAndRatiosGiveTheirScale) {
  struct Case {
    std::vector<std::string> args;
    bool tablet;
    double ratio;
  };
  // The same 1170x1755 web screen appears twice: at ratio 3 it is 390x585 points and keeps scale
  // 1.0, while at the default ratio 1 its 1755 points make it a tablet with 0.7.
  for (const Case& c : std::vector<Case>{
           {{"--device", "iphone"}, false, 2},
           {{"--device", "ipad"}, true, 1},
           {{"--device", "android"}, false, 1.5},
           {{"--device", "android-tablet"}, true, 1},
           {{"--device", "desktop"}, false, 1},
           {{"--device", "web"}, false, 1},
           {{}, false, 1},
           {{"--screen", "767x1023"}, false, 1},
           {{"--screen", "1024x768"}, true, 1},
           {{"--device", "iphone", "--screen", "1170x2532", "--pixel-ratio", "3"}, false, 3},
           {{"--device", "web", "--screen", "1170x1755", "--pixel-ratio", "3"}, false, 3},
           {{"--device", "web", "--screen", "1170x1755"}, true, 1},
           {{"--device", "ipad", "--screen", "1536x2048", "--pixel-ratio", "2"}, true, 2},
       }) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    Harness h(c.args);
    json s = h.state();
    EXPECT_EQ(s["globals"]["isTablet"], c.tablet) << name;
    EXPECT_DOUBLE_EQ(s["globals"]["GUIScale"].get<double>(), c.tablet ? 0.7 : 1.0) << name;
    EXPECT_DOUBLE_EQ(s["device"]["pixelRatio"].get<double>(), c.ratio) << name;
  }
}

// A page downloads the rest of its art while the loading screen shows: the screen stays until
// it is in, and hands over at the next check after that.
TEST(Startup, LoadingScreenWaitsForArtStillArriving) {
  Harness h;
  bool arriving = true;
  // The callback reads the local flag by reference, so changing the variable below is enough to
  // end the wait.
  h.app().engine().assets.setArriving([&] { return arriving; });
  // Well past the 4000 ms at which the screen otherwise hands over, so the art is what holds it.
  h.run("wait 6000");
  EXPECT_EQ(h.state()["scene"], "loadmenu");
  arriving = false;
  h.run("wait 100");
  const json s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_LE(s["t"].get<double>(), 6100);
}

TEST(Startup, LoadingScreenHandsOverToTheMenuAtExactly4000ms) {
  Harness h({"--debug", "on"});
  json s = h.state();
  EXPECT_EQ(s["scene"], "loadmenu");
  h.run("wait 3999");
  EXPECT_EQ(h.state()["scene"], "loadmenu");
  h.run("wait 1");
  s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_DOUBLE_EQ(s["t"].get<double>(), 4000);
  // The simulator in developer mode: the loading screen's clean hook speaks.
  h.run("wait 1000");
  // The line may be logged at the change itself or in the second after it, so both the snapshot
  // from 4000 ms and a fresh one are searched.
  EXPECT_TRUE(logged(s, "clean is called in laodmenu") || logged(h.state(), "clean is called in laodmenu"));
}

// The run lasts longer than the 5000 ms of the debug test, so a missing line cannot mean that it
// was too early to look.
TEST(Startup, LoadingScreenCleanIsSilentWithoutDebug) {
  Harness h({"--device", "iphone"});
  h.run("wait 6000");
  json s = h.state();
  EXPECT_EQ(s["scene"], "menu");
  EXPECT_FALSE(logged(s, "clean is called in laodmenu"));
}

// Two harnesses and a direct edit share one data folder. The first two users live in blocks of
// their own, so that each has let go of the database before the next opens it.
TEST(Startup, FirstRunSeedsBothBoxesAndLaterRunsKeepThem) {
  TempDir data;
  {
    Harness first({}, data.path());
    json boxes = first.state()["boxes"];
    EXPECT_EQ(boxes["settings"], (json{{"OnOff", true},
                                       {"largeText", false},
                                       {"motion", true},
                                       {"timer", 5000},
                                       {"untimed", false},
                                       {"volume", 1}}));
    ASSERT_EQ(boxes["scores"].size(), 64u);
    for (auto& [key, value] : boxes["scores"].items()) EXPECT_EQ(value, 0) << key;
    // Also true when there is no such box, since a missing key reads as null and null is empty.
    EXPECT_TRUE(boxes["myRate"].empty());
  }
  {
    // A player's change and a best from an earlier run survive; nothing is re-seeded.
    auto store = engine::Store::open(data.path() / "zorbel.db", *std::make_unique<engine::Log>());
    engine::Box settings = store->openBox("settings");
    settings.store("OnOff", false);
    settings.save();
    engine::Box scores = store->openBox("scores");
    scores.store("addLevel3", 57);
    scores.save();
  }
  Harness second({}, data.path());
  json boxes = second.state()["boxes"];
  EXPECT_EQ(boxes["settings"]["OnOff"], false);
  EXPECT_EQ(boxes["settings"]["volume"], 1);
  EXPECT_EQ(boxes["scores"]["addLevel3"], 57);
  // addLevel3 was one of the seeded keys, so writing it leaves the count at 64.
  EXPECT_EQ(boxes["scores"].size(), 64u);
}

TEST(Startup, DeviceIdIsStableForOneDataFolder) {
  TempDir data;
  std::string first, second;
  {
    Harness h({}, data.path());
    std::ifstream(data.path() / "device-id") >> first;
  }
  {
    Harness h({}, data.path());
    std::ifstream(data.path() / "device-id") >> second;
  }
  // Without this, two failed reads would leave two empty strings and pass as equal.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST(Startup, BadSettingsFileLeavesDefaults) {
  TempDir dir;
  auto file = dir.path() / "bad.json";
  // Cut off after the first key, so it cannot be parsed; the key it names must still give the
  // built-in value.
  std::ofstream(file) << "{ \"storeId\": ";
  Harness h({"--config", file.string()});
  ASSERT_EQ(h.bootStatus(), 0);
  EXPECT_EQ(h.app().startup().settings().get("storeId"), "730519842");
}

}  // namespace
}  // namespace zorbel::testing
