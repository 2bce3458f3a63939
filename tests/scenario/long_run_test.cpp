// Scenario tests of a long run: what only automation's `state` reads stays bounded when nobody reads it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/ads/ad_client.hpp"
#include "engine/gamenet/game_network.hpp"
#include "harness.hpp"
#include "shell/startup.hpp"

namespace zorbel::testing {
namespace {

using nlohmann::json;

// A run nobody reads (a window run, a script that never asks for `state`) keeps at most as many
// of each record as the log keeps lines, the newest, and a read still gives what came since.
TEST(LongRun, RecordsOnlyStateReadsKeepTheNewestAsTheLogDoes) {
  Harness h({"--ads", "on", "--gamenet", "ok", "--debug", "on"});
  ASSERT_EQ(h.bootStatus(), 0);
  h.run("wait 5000");  // past the loading screen and the game network's login
  h.state();
  auto& e = h.app().engine();
  auto& ads = h.app().startup().ads();
  auto& net = h.app().startup().gamenet();
  const struct {
    const char* what;
    std::function<void(int)> make;  // the i-th record
    std::function<json(const json&)> list;
    std::function<bool(const json&, int)> isRecord;  // whether an entry is the i-th record
  } cases[] = {
      {"sounds", [&](int i) { e.audio.play("cue" + std::to_string(i) + ".mp3"); },
       [](const json& s) { return s["sounds"]; },
       [](const json& r, int i) { return r.get<std::string>().find("cue" + std::to_string(i) + ".mp3") != std::string::npos; }},
      {"urls", [&](int i) { e.urls.open("https://example.test/" + std::to_string(i)); },
       [](const json& s) { return s["urls"]; },
       [](const json& r, int i) { return r["url"] == "https://example.test/" + std::to_string(i); }},
      {"advert banners", [&](int i) { ads.banner(160, 40, 320, 50 + i % 7); },
       [](const json& s) { return s["ads"]["banners"]; },
       [](const json& r, int i) { return r["h"] == 50 + i % 7; }},
      {"full-screen adverts", [&](int) { ads.fullScreen(); }, [](const json& s) { return s["ads"]["fullscreen"]; },
       [](const json& r, int) { return r.contains("shown"); }},
      {"advert links", [&](int) { ads.openAdLink(); }, [](const json& s) { return s["ads"]["links"]; },
       [](const json& r, int) { return r.contains("url"); }},
      {"game network posts", [&](int i) { net.postScore("board" + std::to_string(i), 1); },
       [](const json& s) { return s["gamenet"]["posts"]; },
       [](const json& r, int i) { return r["leaderboard"] == "board" + std::to_string(i); }},
      {"game network views", [&](int) { net.showOpenFeintDashboard(); },
       [](const json& s) { return s["gamenet"]["views"]; }, [](const json& r, int) { return r["kind"] == "dashboard"; }},
  };
  const int cap = static_cast<int>(engine::Log::kKeptLines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < cap + 50; ++i) c.make(i);
    const json kept = c.list(h.state());
    ASSERT_TRUE(kept.is_array());
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(cap));
    EXPECT_TRUE(c.isRecord(kept.front(), 50)) << kept.front().dump();
    EXPECT_TRUE(c.isRecord(kept.back(), cap + 49)) << kept.back().dump();
    // A read takes what it gave: the next one has only what came after it.
    c.make(cap + 50);
    const json next = c.list(h.state());
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(c.isRecord(next.front(), cap + 50)) << next.dump();
    h.state();
  }
}

}  // namespace
}  // namespace zorbel::testing
