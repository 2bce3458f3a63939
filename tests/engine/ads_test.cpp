// Tests of the advertising client: banners, the full-screen advert, its close and the link.
#include "temp_dir.hpp"
#include "engine/ads/ad_client.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/display/rect.hpp"
#include "engine/engine.hpp"

namespace zorbel::engine {
namespace {

// The house adverts as a game would hand them in.
const HouseAdverts kHouse{"Harrowprint", "https://zorbel.example/more-games"};

namespace fs = std::filesystem;

// A temporary folder with the "ads" subfolder the advert pictures go in.
class TempDir : public zorbel::testing::TempDir {
 public:
  // The subfolder is made here because an output stream creates a file but not the folders above
  // it.
  TempDir() : zorbel::testing::TempDir("ads") { std::filesystem::create_directories(path() / "ads"); }
};

// The header of a PNG of w x h pixels: all the asset lookup reads.
void writePngHeader(const fs::path& file, std::uint32_t w, std::uint32_t h) {
  // Holds the 8-byte PNG signature, the chunk length 13 and the type IHDR, then four bytes each
  // for width and height. Those last eight start as zero and are filled in below.
  std::array<unsigned char, 24> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int i = 0; i < 4; ++i) {
    // PNG stores numbers with the highest byte first: a width of 300 becomes 0, 0, 1, 44.
    b[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
    b[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
  }
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

EngineOptions withAssets(const fs::path& root) {
  EngineOptions o;
  o.assetRoot = root;
  return o;
}

// A scene that is one full-screen square noting every touch it gets.
class TouchScene : public SceneModule {
 public:
  // Only a reference to the list is kept, so the list must outlive any touch that reaches the
  // scene.
  explicit TouchScene(std::vector<std::string>& got, std::string name) : got_(got), name_(std::move(name)) {}
  std::unique_ptr<Group> newScene(Scope&) override {
    auto g = std::make_unique<Group>();
    Rect& r = g->insert(std::make_unique<Rect>(320, 480));
    // With the anchor at its top-left corner and no position set, the square covers the area from
    // (0, 0) to (320, 480).
    r.setAnchor(0, 0);
    // The handler captures this module, not the square, so the module must still exist whenever
    // the square is touched.
    r.setTouchHandler([this](DisplayObject&, const TouchEvent& ev) {
      got_.push_back(name_ + ":" + phaseName(ev.phase));
      return true;
    });
    return g;
  }

 private:
  std::vector<std::string>& got_;
  std::string name_;
};

// Builds an engine on a folder of small picture files, with two scenes that record their touches.
// Tests make their own AdClient, since they differ in whether the service has adverts and whether
// it is started.
class AdClientTest : public ::testing::Test {
 protected:
  AdClientTest() {
    engine.log.setSink(nullptr);
    // Three banner and two full-screen pictures exist, which lets tests see the client move on to
    // the next one.
    for (int i = 1; i <= 3; ++i) writePngHeader(dir.path() / ("ads/banner" + std::to_string(i) + ".png"), 300, 40);
    for (int i = 1; i <= 2; ++i) writePngHeader(dir.path() / ("ads/full" + std::to_string(i) + ".png"), 320, 480);
    engine.scenes.registerScene("a", [this] { return std::make_unique<TouchScene>(got, "a"); });
    engine.scenes.registerScene("b", [this] { return std::make_unique<TouchScene>(got, "b"); });
    // The scenes' view has to hang in the stage, or no touch would find a scene.
    engine.stage.sceneLayer().insert(engine.scenes.takeView());
  }
  void gotoScene(const std::string& name) {
    // gotoScene only notes the request; processPending carries it out, so the new scene is in
    // place when this helper returns.
    engine.scenes.gotoScene(name);
    engine.scenes.processPending();
  }
  void tap(double x, double y) {
    engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, x, y, 0});
    engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, x, y, 0});
  }
  void start(AdClient& c) { c.start({{"Android", "a1"}, {"iPhone OS", "i1"}}, "Android"); }
  std::size_t linesContaining(const std::string& text) const {
    std::size_t n = 0;
    // The comparison is done before the addition and adds 1 or 0, so a line counts once however
    // often the text occurs in it.
    for (const auto& l : engine.log.history()) n += l.find(text) != std::string::npos;
    return n;
  }
  // Counts the objects inside the groups of the adverts layer, not the groups, so an empty banner
  // group adds nothing. The cast is unchecked and relies on each child of that layer being a
  // Group.
  std::size_t adNodes() {
    std::size_t n = 0;
    for (const auto& g : engine.stage.adsLayer().children()) n += static_cast<const Group&>(*g).numChildren();
    return n;
  }

  TempDir dir;
  // Built from the folder's path, so dir has to be declared first.
  Engine engine{withAssets(dir.path())};
  std::vector<std::string> got;
};

TEST_F(AdClientTest, RequestsBeforeStartOnlyLog) {
  AdClient ads(engine, true, kHouse);
  gotoScene("a");
  ads.banner(160, 460, 300, 40);
  ads.fullScreen();
  ads.openAdLink();
  EXPECT_EQ(linesContaining("not started"), 3u);
  EXPECT_EQ(adNodes(), 0u);
  EXPECT_TRUE(engine.urls.drainRecords().empty());
  // The result is const, and reading a missing key of a const JSON object is not allowed, so the
  // three lists must be present even when they are empty.
  const auto ev = ads.drainEvents();
  EXPECT_TRUE(ev["banners"].empty());
  EXPECT_TRUE(ev["fullscreen"].empty());
  EXPECT_TRUE(ev["links"].empty());
  tap(160, 460);
  EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:ended"})) << "nothing lies over the scene";
}

TEST_F(AdClientTest, BannersAccumulateAboveEverySceneForTheRun) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  gotoScene("a");
  // The scene changes to b, a and b between the requests, yet none of the banners is removed with
  // the scene it was asked for in.
  for (int i = 0; i < 3; ++i) {
    ads.banner(160, 460, 300, 40);
    gotoScene(i % 2 == 0 ? "b" : "a");
  }
  EXPECT_EQ(ads.bannerCount(), 3u);
  const Group& banners = static_cast<const Group&>(engine.stage.adsLayer().child(0));
  for (const auto& b : banners.children()) {
    EXPECT_DOUBLE_EQ(b->contentCentre().x, 160);
    EXPECT_DOUBLE_EQ(b->contentCentre().y, 460);
    EXPECT_DOUBLE_EQ(b->width(), 300);
    EXPECT_DOUBLE_EQ(b->height(), 40);
    EXPECT_TRUE(b->worldVisible());
  }
  const auto ev = ads.drainEvents();
  ASSERT_EQ(ev["banners"].size(), 3u);
  // The third banner uses the third picture: each request takes the next one.
  EXPECT_EQ(ev["banners"][2], (nlohmann::json{{"x", 160}, {"y", 460}, {"w", 300}, {"h", 40}, {"shown", true},
                                               {"image", "ads/banner3.png"}}));
  // A GUI-layer object over the banner's place is still below it.
  Rect& cover = engine.stage.guiLayer().insert(std::make_unique<Rect>(320, 480));
  cover.setAnchor(0, 0);
  cover.setTouchHandler([](DisplayObject&, const TouchEvent&) { return true; });
  const DisplayObject* hit = engine.stage.hitTest(160, 460);
  ASSERT_NE(hit, nullptr);
  // rfind with position 0 can match only at the start, so this checks a prefix and leaves the rest
  // of the name open.
  EXPECT_EQ(hit->name().rfind("ad_banner_", 0), 0u) << hit->name();
  // The banner is 40 high around y = 460, so it reaches from 440 to 480 and a point at y = 300
  // belongs to the cover.
  EXPECT_EQ(engine.stage.hitTest(160, 300), &cover) << "only the banner's own place is taken";
}

TEST_F(AdClientTest, TappingABannerOpensTheAdvertisersLink) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  gotoScene("a");
  ads.banner(160, 460, 300, 40);
  tap(160, 460);
  EXPECT_TRUE(got.empty()) << "the scene below gets nothing";
  // Draining empties the list, so a second call would not return this record again.
  const auto urls = engine.urls.drainRecords();
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].url, kHouse.link);
  const auto links = ads.drainEvents()["links"];
  ASSERT_EQ(links.size(), 1u);
  // The client's own event list and the URL opener's records must both show the link.
  EXPECT_EQ(links[0]["url"], kHouse.link);
  EXPECT_EQ(links[0]["opened"], true);
}

TEST_F(AdClientTest, FullScreenAdvertTakesEveryTouchAndATapOpensTheLinkAndCloses) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  gotoScene("a");
  ads.fullScreen();
  ASSERT_TRUE(ads.fullScreenShown());
  // Two opposite corners and the centre stand for the whole screen.
  for (auto [x, y] : {std::pair{5.0, 5.0}, std::pair{160.0, 240.0}, std::pair{315.0, 475.0}})
    EXPECT_NE(engine.stage.hitTest(x, y), nullptr);
  // A drag across the advert reaches nothing below and ends as a tap on it.
  engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, 100, 300, 0});
  engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Moved, 120, 320, 0});
  // Moving does not close the advert; the release does.
  EXPECT_TRUE(ads.fullScreenShown());
  engine.dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, 120, 320, 0});
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(ads.fullScreenShown());
  const auto ev = ads.drainEvents();
  // The showing comes first and the tap second. The link it opened is listed apart, under "links".
  EXPECT_EQ(ev["fullscreen"], (nlohmann::json::array({{{"shown", true}, {"image", "ads/full1.png"}},
                                                        {{"tapped", true}}})));
  ASSERT_EQ(ev["links"].size(), 1u);
  EXPECT_EQ(ev["links"][0]["url"], kHouse.link);
  // The screen is as it was: the scene takes touches again.
  tap(120, 320);
  EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:ended"}));
}

TEST_F(AdClientTest, CloseButtonUncoversTheScreenWithoutOpeningTheLink) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  gotoScene("a");
  // The object hit before the advert is kept, so that the test can show the very same one is
  // reachable again afterwards.
  const DisplayObject* before = engine.stage.hitTest(160, 240);
  ads.fullScreen();
  const auto close = ads.fullScreenCloseCentre();
  ASSERT_TRUE(close.has_value());
  EXPECT_GT(close->first, 260) << "top-right";
  EXPECT_LT(close->second, 60);
  // A tap on the close button must not count as a tap on the advert around it, which would open
  // the link.
  tap(close->first, close->second);
  EXPECT_FALSE(ads.fullScreenShown());
  EXPECT_TRUE(engine.urls.drainRecords().empty());
  EXPECT_EQ(ads.drainEvents()["fullscreen"].back(), (nlohmann::json{{"closed", true}}));
  EXPECT_EQ(engine.stage.hitTest(160, 240), before);
  EXPECT_EQ(adNodes(), 0u);
  EXPECT_TRUE(got.empty());
}

TEST_F(AdClientTest, OneFullScreenAdvertAtATimeAndTheNextTakesTheNextPicture) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  ads.fullScreen();
  // Asking again while an advert is up adds no node and is recorded as not shown.
  ads.fullScreen();
  EXPECT_EQ(adNodes(), 1u);
  const auto close = ads.fullScreenCloseCentre();
  ASSERT_TRUE(close.has_value());
  tap(close->first, close->second);
  ads.fullScreen();
  const auto ev = ads.drainEvents()["fullscreen"];
  // The four events are the first showing, the refused request, the close and the second showing.
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[1], (nlohmann::json{{"shown", false}}));
  // The refused request used up no picture, as the next advert shown is full2 and not a later turn
  // of the cycle.
  EXPECT_EQ(ev[3]["image"], "ads/full2.png");
}

TEST_F(AdClientTest, ServiceWithoutAdvertsShowsNothingAndTheGameGoesOn) {
  // The second argument says whether the service has adverts; with false, even a started client
  // shows nothing.
  AdClient ads(engine, false, kHouse);
  start(ads);
  gotoScene("a");
  ads.banner(160, 460, 300, 40);
  ads.fullScreen();
  ads.openAdLink();
  EXPECT_EQ(adNodes(), 0u);
  EXPECT_EQ(ads.bannerCount(), 0u);
  EXPECT_FALSE(ads.fullScreenShown());
  tap(160, 460);
  EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:ended"}));
  EXPECT_TRUE(engine.urls.drainRecords().empty());
  const auto ev = ads.drainEvents();
  // Requests are still recorded, with shown false, whereas the link request leaves no record.
  EXPECT_EQ(ev["banners"][0]["shown"], false);
  EXPECT_EQ(ev["fullscreen"][0]["shown"], false);
  EXPECT_TRUE(ev["links"].empty());
}

TEST_F(AdClientTest, TheLinkGoesThroughTheUrlOpener) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  std::vector<std::string> opened;
  engine.urls.setOpener([&](const std::string& url) {
    opened.push_back(url);
    return false;  // the system could not open it
  });
  ads.openAdLink();
  EXPECT_EQ(opened, (std::vector<std::string>{kHouse.link}));
  // From here https addresses are refused before they reach the opener above, so its list stays at
  // one entry.
  engine.urls.failScheme("https");
  ads.openAdLink();
  EXPECT_EQ(opened.size(), 1u) << "the opener's scheme rules apply";
  const auto links = ads.drainEvents()["links"];
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]["opened"], false);
  EXPECT_EQ(links[1]["opened"], false);
  // Both attempts are recorded, although neither opened anything.
  EXPECT_EQ(engine.urls.drainRecords().size(), 2u);
}

TEST_F(AdClientTest, AMissingPictureIsReportedOnceAndDrawnAsAPlaceholder) {
  fs::remove(dir.path() / "ads/banner2.png");
  AdClient ads(engine, true, kHouse);
  start(ads);
  // Three pictures serve five requests in the order 1, 2, 3, 1, 2, so the missing file comes up
  // twice but must be logged once.
  for (int i = 0; i < 5; ++i) ads.banner(160, 460, 300, 40);  // banner2 is asked for twice
  EXPECT_EQ(linesContaining("ads/banner2.png"), 1u);
  EXPECT_EQ(linesContaining("ads/banner1.png"), 0u);
  const Group& banners = static_cast<const Group&>(engine.stage.adsLayer().child(0));
  ASSERT_EQ(banners.numChildren(), 5u);
  // Child 1 is the second banner, the one whose file was removed. The cast is unchecked and relies
  // on banners being Image objects.
  const auto& missing = static_cast<const Image&>(banners.child(1));
  EXPECT_TRUE(missing.missing());
  EXPECT_DOUBLE_EQ(missing.width(), 300) << "the placeholder keeps the asked size";
  EXPECT_FALSE(static_cast<const Image&>(banners.child(0)).missing());
}

TEST_F(AdClientTest, StartsOncePerRun) {
  AdClient ads(engine, true, kHouse);
  start(ads);
  // A second start changes nothing except for one line in the log.
  start(ads);
  EXPECT_TRUE(ads.started());
  EXPECT_EQ(linesContaining("started already"), 1u);
}

}  // namespace
}  // namespace zorbel::engine
