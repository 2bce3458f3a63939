// Tests of the rate-this-app prompt and the store links by platform.
#include <gtest/gtest.h>

#include "menu_world.hpp"
#include "scenario/harness.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// Checks in which run the menu asks for a review and which links its buttons open on each
// platform. RateTest treats one MenuWorld as one run of the game: run() enters the menu, may
// answer the alert and keeps what was opened and logged, while the counter saved in the shared
// folder carries over to the next run. The platform tests repeat these steps under other platform
// names. Links and log lines are drained when read, so leftovers have to be cleared before an
// exact comparison.
const std::string kIosReview =
    "itms-apps://apps.example.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=730519842";
const std::string kAndroidStore = "market://details?id=com.Tarnwick.Zorbel";
const std::string kWebReview =
    "http://store.example.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=730519842";
const std::string kSocialApp = "fb://page/123456789012345";
const std::string kSocialWeb = "http://social.example.test/Zorbel";

// Returns the links tried since the last call. The flag is false for one that failed to open, so a
// fallback shows up as two entries.
std::vector<std::pair<std::string, bool>> urls(MenuWorld& w) {
  std::vector<std::pair<std::string, bool>> out;
  for (auto& r : w.engine.urls.drainRecords()) out.emplace_back(r.url, r.opened);
  return out;
}

std::optional<double> rateTime(MenuWorld& w) { return w.store->openBox(data::myRateBox).readNumber(data::rateTimeKey); }

class RateTest : public ::testing::Test {
 protected:
  // One run that reaches the menu; `answer` presses that alert button when the prompt shows.
  bool run(int answer = 0, WorldSetup setup = {}) {
    MenuWorld w(dir.path(), setup);
    w.enterMenu();
    const bool prompted = w.alerts.openCount() == 1;
    if (prompted) {
      const json a = w.alerts.snapshot()[0];
      EXPECT_EQ(a["title"], "Like this App?");
      EXPECT_EQ(a["message"], "Be sure to leave us a 5 star review");
      EXPECT_EQ(a["buttons"], json::array({"Ok", "Later"}));
      // Buttons count from one: 1 is Ok and 2 is Later. With 0 the alert is still open when the
      // world ends.
      if (answer != 0) {
        EXPECT_TRUE(w.alerts.press(answer));
      }
      // Filled just when the prompt showed. After a quiet run both still hold the results of the
      // last run that prompted.
      lastUrls = urls(w);
      lastLines = w.lines();
    }
    return prompted;
  }

  TempDir dir;
  std::vector<std::pair<std::string, bool>> lastUrls;
  std::vector<std::string> lastLines;
};

TEST_F(RateTest, PromptInTheFourthRunLaterBringsItBackInTheSeventh) {
  for (int r = 1; r <= 3; ++r) {
    EXPECT_FALSE(run()) << "run " << r;
    // A world that does not enter the menu does not count as a run, so the counter can be read
    // without moving it.
    MenuWorld peek(dir.path());
    EXPECT_EQ(rateTime(peek), static_cast<double>(r));
  }
  // Three quiet runs leave the counter at 3 and the fourth prompts. After Later come two quiet
  // runs and then a prompt, the same distance as from a counter of 1.
  ASSERT_TRUE(run(2));
  EXPECT_TRUE(contains(lastLines, "later was pressed"));
  EXPECT_TRUE(lastUrls.empty());
  EXPECT_FALSE(run());  // 5th
  EXPECT_FALSE(run());  // 6th
  ASSERT_TRUE(run(1));  // 7th
  EXPECT_EQ(lastUrls.size(), 1u);
  for (int r = 8; r <= 10; ++r) EXPECT_FALSE(run()) << "run " << r;
  MenuWorld peek(dir.path());
  // Ok leaves 5, which runs 8 to 10 neither raised nor prompted on.
  EXPECT_EQ(rateTime(peek), 5.0);
}

TEST_F(RateTest, AnAlertLeftWithoutAnswerComesBack) {
  for (int r = 1; r <= 3; ++r) run();
  {
    MenuWorld w(dir.path());
    w.enterMenu();
    ASSERT_EQ(w.alerts.openCount(), 1u);
    EXPECT_TRUE(w.alerts.dismiss());
    // Dismissing keeps the counter at 3, the value that makes the next visit prompt again.
    EXPECT_EQ(rateTime(w), 3.0);
  }
  EXPECT_TRUE(run());
}

struct PlatformCase {
  std::string name;
  std::string platform;
  std::string okLink;    // opened by "Ok" of the prompt
  std::string rateLink;  // opened by "Rate it"
  std::vector<std::pair<std::string, bool>> likeUs;
  std::vector<std::string> failing;
  friend void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }
};

class PlatformTable : public RateTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformTable, OkOpensTheStoreOfThePlatform) {
  WorldSetup setup = onPlatform(GetParam().platform);
  for (int r = 1; r <= 3; ++r) run(0, setup);
  ASSERT_TRUE(run(1, setup));
  EXPECT_EQ(lastUrls, (std::vector<std::pair<std::string, bool>>{{GetParam().okLink, true}}));
  MenuWorld peek(dir.path());
  EXPECT_EQ(rateTime(peek), 5.0);
}

TEST_P(PlatformTable, RateItAndLikeUsOpenThePlatformsLinks) {
  WorldSetup setup = onPlatform(GetParam().platform);
  setup.failingSchemes = GetParam().failing;
  MenuWorld w(dir.path(), setup);
  w.enterMenu();
  w.tapAndSettle("Play");
  urls(w);
  ASSERT_TRUE(w.tap("Rate_it"));
  EXPECT_EQ(urls(w), (std::vector<std::pair<std::string, bool>>{{GetParam().rateLink, true}}));
  EXPECT_EQ(rateTime(w), 1.0);  // the counter is the prompt's alone
  ASSERT_TRUE(w.tap("Like_Us"));
  EXPECT_EQ(urls(w), GetParam().likeUs);
  // The links keep the Game Menu on screen.
  w.wait(400);
  EXPECT_TRUE(w.widget("WIN1").visible());
}

// On Linux the prompt's Ok opens the iOS review link, while Rate it opens the web one, hence two
// columns. With fb failing, Like us records the app link as false and then the web page as true.
// The case name becomes part of the test name, so it must be unique and without blanks.
INSTANTIATE_TEST_SUITE_P(
    Rate, PlatformTable,
    ::testing::Values(PlatformCase{"Ios", "iPhone OS", kIosReview, kIosReview, {{kSocialApp, true}}, {}},
                      PlatformCase{"IosWithoutTheSocialApp",
                                   "iPhone OS",
                                   kIosReview,
                                   kIosReview,
                                   {{kSocialApp, false}, {kSocialWeb, true}},
                                   {"fb"}},
                      PlatformCase{"Android", "Android", kAndroidStore, kAndroidStore, {{kSocialWeb, true}}, {}},
                      PlatformCase{"OtherPlatform", "Linux", kIosReview, kWebReview, {{kSocialWeb, true}}, {}}),
    [](const auto& info) { return info.param.name; });

// A host that is missing, or a setting that is more than a host (a path, a user, a second
// link, blanks) and could send the player elsewhere, held to the tracking host's rule: either
// is named once by its setting, and nothing opens.
TEST_F(RateTest, MissingHostOrOneThatIsNotAHostIsNamedOnceAndOpensNothing) {
  struct Case {
    std::string platform;
    std::string variable;
    std::string button;
    std::string setting;
  };
  const std::string notAHost =
      " must be a host name, an IPv4 address or a bracketed IPv6 address, with an optional :port";
  // Each row pairs a platform with the button whose link needs that setting. Like us is tested on
  // Android because there it goes straight to the web page.
  for (const Case& c : {Case{"iPhone OS", "ZORBEL_STORE_APP_HOST", "Rate_it", "storeAppHost"},
                        Case{"Linux", "ZORBEL_STORE_WEB_HOST", "Rate_it", "storeWebHost"},
                        Case{"Android", "ZORBEL_SOCIAL_WEB_HOST", "Like_Us", "socialWebHost"}}) {
    // The empty optional stands for a variable that is not set. The others each break the host
    // form: evil.test/phish?x= would turn the fixed path into a query value, and port 99999 is
    // above 65535.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("evil.test/phish?x="),
          std::optional<std::string>("user@evil.test"), std::optional<std::string>("a b.test"),
          std::optional<std::string>("evil.test:99999"), std::optional<std::string>("evil.test#"),
          std::optional<std::string>("h\x7f.test")}) {
      SCOPED_TRACE(c.setting + " = " + value.value_or("(not set)"));
      TempDir d;
      WorldSetup setup = onPlatform(c.platform);
      // The default setup already holds a good host, so the missing case has to erase it and not
      // merely leave it alone.
      if (value)
        setup.env[c.variable] = *value;
      else
        setup.env.erase(c.variable);
      MenuWorld w(d.path(), setup);
      w.enterMenu();
      w.tapAndSettle("Play");
      w.lines();
      urls(w);
      ASSERT_TRUE(w.tap(c.button));
      ASSERT_TRUE(w.tap(c.button));
      EXPECT_EQ(countOf(w.lines(), "setting " + c.setting + (value ? notAHost : " is not set")), 1);
      EXPECT_TRUE(urls(w).empty());
    }
  }
}

TEST_F(RateTest, MissingIdsUseTheirFallbacksOnlyWhenPrompting) {
  struct Case {
    std::string platform;
    std::string link;
  };
  for (const Case& c : {Case{"Android", "market://details?id=NO_ANDROID_ID"},
                        Case{"iPhone OS",
                             "itms-apps://apps.example.test/WebObjects/MZStore.woa/wa/"
                             "viewContentsUserReviews?type=Purple+Software&id=NO_IOS_ID"}}) {
    TempDir d;
    MenuWorld w(d.path(), onPlatform(c.platform));
    menus::rateThisApp rate(*w.store, w.alerts, w.engine.log, menus::StoreLinks(w.settings, w.engine.urls),
                            menus::platformOf(c.platform));
    for (int r = 1; r <= 3; ++r) rate.rateThis({});
    // This also empties the log. The three counting calls must not mention the ids, and the exact
    // list below then holds the fourth call's lines alone.
    EXPECT_FALSE(contains(w.lines(), "######## NO ANDROID ID"));
    rate.rateThis({});
    // Both missing ids are logged on either platform, though just the platform's own goes into the
    // link.
    EXPECT_EQ(w.lines(), (std::vector<std::string>{"######## NO ANDROID ID", "######## NO IOs ID"}));
    ASSERT_TRUE(w.alerts.press(1));
    EXPECT_EQ(urls(w), (std::vector<std::pair<std::string, bool>>{{c.link, true}})) << c.platform;
  }
}

TEST_F(RateTest, AForeignCounterStartsTheCountingOver) {
  {
    MenuWorld w(dir.path());
    auto box = w.store->openBox(data::myRateBox);
    // The counting does not leave a 4 behind: runs save 1, 2 and 3, and Ok saves 5.
    box.store(data::rateTimeKey, 4);
    box.save();
    w.lines();
    w.enterMenu();
    EXPECT_EQ(w.alerts.openCount(), 0u);
    // This visit is already the first of the new round, so two quiet runs follow and then the
    // prompt.
    EXPECT_EQ(rateTime(w), 1.0);
    EXPECT_TRUE(contains(w.lines(), "rate: myRate time holds 4; the counting starts over"));
  }
  EXPECT_FALSE(run());
  EXPECT_FALSE(run());
  EXPECT_TRUE(run());
}

TEST(StoreLinkForms, AreBuiltFromHostAndId) {
  EXPECT_EQ(menus::iosReviewLink("h.test", "42"),
            "itms-apps://h.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=42");
  EXPECT_EQ(menus::webReviewLink("w.test", "42"),
            "http://w.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=42");
  EXPECT_EQ(menus::androidStoreLink("a.b.c"), "market://details?id=a.b.c");
  EXPECT_EQ(menus::socialAppLink("7"), "fb://page/7");
  EXPECT_EQ(menus::socialWebPage("s.test"), "http://s.test/Zorbel");
  EXPECT_EQ(menus::platformOf("iPhone OS"), menus::Platform::Ios);
  EXPECT_EQ(menus::platformOf("Android"), menus::Platform::Android);
  // The name is matched whole, so iPhone without OS is another platform.
  EXPECT_EQ(menus::platformOf("iPhone"), menus::Platform::Other);
}

}  // namespace
}  // namespace zorbel::testing
