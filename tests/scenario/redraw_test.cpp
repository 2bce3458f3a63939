// Frames drawn incrementally (only what changed) against the same moments drawn in full:
// a whole automatic game, from the loading screen to the game's end, pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "play_helpers.hpp"

namespace zorbel::testing {
namespace {

struct RedrawCase {
  const char* name;
  const char* device;
  const char* window;  // the window's size, letterboxed; empty: the device's screen
  bool sdlBlits = false;  // SDL's own loops draw, not the compositor
  const char* operation = "Add";
  int level = 2;
  // By name: printed as raw bytes, the padding would read as unset memory under memcheck.
  friend void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }
};

// Drives the program and compares every frame shown, the whole window with the bars around
// its content, with a full redraw of the same moment.
class FrameChecker {
 public:
  explicit FrameChecker(Harness& h) : h_(h) {
    engine::Engine& e = h_.app().engine();
    e.setDrawFrames(true);
    e.setFrameShown([this] { check(); });
  }
  ~FrameChecker() { h_.app().engine().setFrameShown({}); }
  FrameChecker(const FrameChecker&) = delete;
  FrameChecker& operator=(const FrameChecker&) = delete;

  nlohmann::json run(const std::string& line) {
    during_ = line;
    nlohmann::json answer = h_.run(line);
    // What a command changed outside a frame is shown by the next one; a frame with nothing
    // changed is not drawn, and must still be what a full redraw gives.
    engine::Engine& e = h_.app().engine();
    const int before = checks_;
    e.drawFrame();
    if (checks_ == before) check();
    return answer;
  }

  // The window as shown now against a full redraw of this moment, bars dark.
  void check() {
    engine::Engine& e = h_.app().engine();
    int w = 0, h = 0, fw = 0, fh = 0;
    engine::PixelRect content;
    ASSERT_TRUE(e.backend()->shownWindow(shown_, w, h, content));
    ASSERT_TRUE(e.backend()->fullFrame(e.stage, full_, fw, fh));
    ASSERT_EQ(content.w, fw);
    ASSERT_EQ(content.h, fh);
    ++checks_;
    if (stale_ > 0) return;  // the first stale frame tells; later ones repeat it
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= content.x && x < content.x + fw && y >= content.y && y < content.y + fh;
        const std::uint32_t want =
            inside ? full_[static_cast<std::size_t>(y - content.y) * fw + (x - content.x)] : 0u;
        const std::uint32_t got = shown_[static_cast<std::size_t>(y) * w + x];
        if (got == want) continue;
        if (stale_++ == 0) {
          std::ostringstream where;
          where << "stale pixel at " << x << "," << y << (inside ? "" : " (a bar)") << " (0x" << std::hex << got
                << " shown, 0x" << want << " in full) at t=" << std::dec << e.clock.nowMs() << " ms, during \""
                << during_ << "\"";
          first_ = where.str();
        }
      }
    if (stale_ > 0) ADD_FAILURE() << first_ << "; " << stale_ << " stale pixels in that frame";
  }

  int checks() const { return checks_; }

 private:
  Harness& h_;
  std::vector<std::uint32_t> shown_, full_;
  std::string during_;
  int checks_ = 0;
  int stale_ = 0;
  std::string first_;
};

class IncrementalFrames : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(IncrementalFrames, MatchAFullRedrawThroughAWholeGame) {
  const RedrawCase& c = GetParam();
  TempDir data;
  // Short turns keep the game short; one level done opens level 2 in the menu as well.
  // Level 14 done opens level 15 of each operation.
  prepareSaved(data.path(),
               {{"addLevel1", 5}, {"addLevel14", 5}, {"subLevel14", 5}, {"multLevel14", 5}, {"divLevel14", 5}},
               2500.0);
  std::vector<std::string> args{"--device", c.device, "--ads", "off", "--gamenet", "silent"};
  if (c.sdlBlits) args.push_back("--sdl-blits");
  Harness h(args, data.path());
  ASSERT_EQ(h.bootStatus(), 0);
  if (*c.window != '\0') {
    ASSERT_TRUE(h.run(std::string("window resized ") + c.window).value("ok", false));
  }
  FrameChecker checker(h);

  for (const std::string& line :
       {std::string("wait 4400"), std::string("tap Play"), std::string("wait 400"), "tap " + std::string(c.operation),
        std::string("wait 400"), "tap Level" + std::to_string(c.level), std::string("wait 1000")})
    checker.run(line);
  for (int i = 0; i < 4 && !h.state()["alerts"].empty(); ++i) checker.run("alert 1");
  ASSERT_EQ(h.state()["scene"], "level");

  AutoPlayer player([&h] { return h.state(); }, [&checker](const std::string& l) { return checker.run(l); });
  AutoPlayer::Options o;
  o.keepStates = false;
  // A miss now and then brings the explosion, the fire and the cube walking down.
  o.mark = [](int turn) { return turn % 3 == 1 ? AutoPlayer::Mark::Miss : AutoPlayer::Mark::Answer; };
  const AutoPlayer::Game g = player.playGame(o);
  EXPECT_TRUE(g.finished || g.failed);
  checker.run("wait 1500");  // the game-over window comes in
  // Every frame of a game of at least 7 turns of 2.5 s.
  EXPECT_GT(checker.checks(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IncrementalFrames,
                         ::testing::Values(RedrawCase{"Phone", "iphone", ""}, RedrawCase{"Tablet", "ipad", ""},
                                           RedrawCase{"PhoneSmallWindow", "iphone", "333x500"},
                                           RedrawCase{"TabletWideWindow", "ipad", "900x1000"},
                                           RedrawCase{"PhoneFullscreen", "iphone", "1920x1080"},
                                           RedrawCase{"Phone600x1000", "iphone", "600x1000"},
                                           RedrawCase{"AddLevel15", "iphone", "", false, "Add", 15},
                                           RedrawCase{"SubtractLevel15", "iphone", "600x1000", false, "Subtract", 15},
                                           RedrawCase{"MultiplyLevel15", "ipad", "", false, "Multiply", 15},
                                           RedrawCase{"DivisionLevel15", "iphone", "1920x1080", false, "Division", 15},
                                           RedrawCase{"PhoneSdlBlits", "iphone", "", true},
                                           RedrawCase{"TabletWideWindowSdlBlits", "ipad", "900x1000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing
