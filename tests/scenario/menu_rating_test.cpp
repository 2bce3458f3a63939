// Scenario tests of the rating prompt and the store links by device.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "menu_helpers.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// The hosts and the page id in these expected links come from writeLinkConfig, so a change there
// must be repeated here; the application ids are not in that config.
const std::string kIosReview =
    "itms-apps://apps.example.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=730519842";
const std::string kAndroidStore = "market://details?id=com.Tarnwick.Zorbel";
const std::string kWebReview =
    "http://store.example.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=730519842";
const std::string kSocialApp = "fb://page/123456789012345";
const std::string kSocialWeb = "http://social.example.test/Zorbel";

// An entry with `opened` false is an attempt that failed, which still appears in the list.
json link(const std::string& url, bool opened) { return json{{"url", url}, {"opened", opened}}; }

// The folders belong to the fixture, so successive calls of `run` in one test share the saved
// launch count, while another test starts from none.
class MenuRating : public ::testing::Test {
 protected:
  // One run to the menu on `device`; presses `answer` on the prompt when it shows.
  // Returns whether the prompt showed; what the answer opened is kept in `opened`.
  bool run(const std::string& device = "iphone", int answer = 0) {
    // A new Harness on the same `data` folder acts as the next launch.
    Harness h(menuArgs(device, writeLinkConfig(config)), data.path());
    reachMenu(h);
    json s = h.state();
    const bool prompted = !s["alerts"].empty();
    if (prompted) {
      EXPECT_EQ(s["alerts"], json::array({json{{"title", "Like this App?"},
                                               {"message", "Be sure to leave us a 5 star review"},
                                               {"buttons", {"Ok", "Later"}}}}));
      // Answers count from 1 in button order: 1 is Ok, 2 is Later, and 0 leaves the prompt open.
      if (answer != 0) {
        EXPECT_EQ(h.run("alert " + std::to_string(answer))["ok"], true);
      }
      s = h.state();
      opened = s["urls"];
      lines = s["log"];
    }
    // Read on every run, unlike `opened` and `lines`, which keep their earlier values when no
    // prompt shows.
    time = s["boxes"]["myRate"].value("time", json());
    return prompted;
  }

  TempDir data, config;
  json opened, lines, time;
};

// The saved count goes 1, 2, 3, then the fourth run asks. Later puts it back to 1, so runs five
// and six make it 2 and 3 and the seventh asks again. Ok stores 5, which later launches leave
// alone.
TEST_F(MenuRating, FourthRunAsksAndLaterAsksAgainInTheSeventh) {
  for (int r = 1; r <= 3; ++r) {
    EXPECT_FALSE(run()) << "run " << r;
    EXPECT_EQ(time, r);
  }
  // Must be an ASSERT: without a prompt `opened` stays null, and its empty() check would pass for
  // nothing.
  ASSERT_TRUE(run("iphone", 2));
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "later was pressed"), lines.end());
  EXPECT_EQ(time, 1);
  EXPECT_FALSE(run());
  EXPECT_FALSE(run());
  ASSERT_TRUE(run("iphone", 1));
  EXPECT_EQ(opened, json::array({link(kIosReview, true)}));
  EXPECT_EQ(time, 5);
  for (int r = 8; r <= 9; ++r) {
    EXPECT_FALSE(run()) << "run " << r;
    EXPECT_EQ(time, 5);
  }
}

struct DeviceCase {
  std::string name;
  std::string device;
  // Passed only by the test of the Game Menu links; the prompt test runs without it.
  std::vector<std::string> extra;
  std::string okLink;
  std::string rateLink;
  json likeUs;
  friend void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }
};

class MenuLinks : public MenuRating, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(MenuLinks, OkOfThePromptOpensTheStoreOfThePlatform) {
  const std::string& device = GetParam().device;
  for (int r = 1; r <= 3; ++r) run(device);
  ASSERT_TRUE(run(device, 1));
  EXPECT_EQ(opened, json::array({link(GetParam().okLink, true)}));
  EXPECT_EQ(time, 5);
}

TEST_P(MenuLinks, RateItAndLikeUsOpenThePlatformsLinks) {
  const std::string& device = GetParam().device;
  Harness h(menuArgs(device, writeLinkConfig(config), GetParam().extra), data.path());
  reachMenu(h);
  openGameMenu(h);
  // Reading the state starts a fresh `urls` list, so the next snapshot holds just what the tap
  // opened.
  h.state();
  runAll(h, {"tap Rate_it"});
  json s = h.state();
  EXPECT_EQ(s["urls"], json::array({link(GetParam().rateLink, true)}));
  // Still the 1 of this first launch: Rate_it does not store the 5 that the prompt's Ok does.
  EXPECT_EQ(s["boxes"]["myRate"]["time"], 1);
  runAll(h, {"tap Like_Us", "wait 400"});
  s = h.state();
  EXPECT_EQ(s["urls"], GetParam().likeUs);
  // Following a link leaves the player in the Game Menu.
  EXPECT_EQ(s["widgets"]["WIN1"]["visible"], true);
  EXPECT_EQ(s["scene"], "menu");
}

// With `fb` links failing, the iPhone tries the app link and then the web page. The simulator
// differs between its two rating links: the prompt uses the app scheme, Rate_it the web address.
INSTANTIATE_TEST_SUITE_P(
    Scenario, MenuLinks,
    ::testing::Values(
        DeviceCase{"Iphone", "iphone", {}, kIosReview, kIosReview, json::array({link(kSocialApp, true)})},
        DeviceCase{"IphoneWithoutTheSocialApp",
                   "iphone",
                   {"--url-fail", "fb"},
                   kIosReview,
                   kIosReview,
                   json::array({link(kSocialApp, false), link(kSocialWeb, true)})},
        DeviceCase{"Android", "android", {}, kAndroidStore, kAndroidStore, json::array({link(kSocialWeb, true)})},
        DeviceCase{"Simulator", "simulator", {}, kIosReview, kWebReview, json::array({link(kSocialWeb, true)})}),
    [](const auto& info) { return info.param.name; });

TEST(MenuScenarioLinks, MissingHostIsNamedOnceAndOpensNothing) {
  // No `--config` is given, so the store host has no value.
  Harness h({"--device", "iphone", "--gamenet", "silent"});
  reachMenu(h);
  openGameMenu(h);
  h.state();
  // Both taps must still answer ok; the second adds no further log line.
  runAll(h, {"tap Rate_it", "tap Rate_it"});
  const json s = h.state();
  EXPECT_TRUE(s["urls"].empty()) << s["urls"].dump();
  EXPECT_EQ(std::count(s["log"].begin(), s["log"].end(), "setting storeAppHost is not set"), 1);
}

}  // namespace
}  // namespace zorbel::testing
