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
  // By name: printed as raw bytes, the padding would read as unset memory under memcheck.
  friend void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }
};

// Drives the program and, every few frames, compares the frame shown with a full redraw.
class FrameChecker {
 public:
  static constexpr int kStepMs = 100;  // six frames

  explicit FrameChecker(Harness& h) : h_(h) { h_.app().engine().setDrawFrames(true); }

  nlohmann::json run(const std::string& line) {
    if (line.rfind("wait ", 0) != 0) {
      nlohmann::json answer = h_.run(line);
      check(line);
      return answer;
    }
    int left = std::atoi(line.c_str() + 5);
    nlohmann::json answer;
    while (left > 0) {
      const int step = std::min(left, kStepMs);
      answer = h_.run("wait " + std::to_string(step));
      left -= step;
      check(line);
    }
    return answer;
  }

  // The frame as shown now against a full redraw of this moment.
  void check(const std::string& during) {
    engine::Engine& e = h_.app().engine();
    e.drawFrame();
    int w = 0, h = 0, fw = 0, fh = 0;
    ASSERT_TRUE(e.backend()->shownFrame(shown_, w, h));
    ASSERT_TRUE(e.backend()->fullFrame(e.stage, full_, fw, fh));
    ASSERT_EQ(w, fw);
    ASSERT_EQ(h, fh);
    ++checks_;
    if (stale_ > 0) return;  // the first stale frame tells; later ones repeat it
    for (std::size_t i = 0; i < shown_.size(); ++i) {
      if (shown_[i] == full_[i]) continue;
      if (stale_++ == 0) {
        std::ostringstream where;
        where << "stale pixel at " << i % w << "," << i / w << " (0x" << std::hex << shown_[i] << " shown, 0x"
              << full_[i] << " in full) at t=" << std::dec << e.clock.nowMs() << " ms, during \"" << during << "\"";
        first_ = where.str();
      }
    }
    if (stale_ > 0) ADD_FAILURE() << first_ << "; " << stale_ << " stale pixels in that frame";
  }

  int checks() const { return checks_; }

 private:
  Harness& h_;
  std::vector<std::uint32_t> shown_, full_;
  int checks_ = 0;
  int stale_ = 0;
  std::string first_;
};

class IncrementalFrames : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(IncrementalFrames, MatchAFullRedrawThroughAWholeGame) {
  const RedrawCase& c = GetParam();
  TempDir data;
  // Short turns keep the game short; one level done opens level 2 in the menu as well.
  prepareSaved(data.path(), {{"addLevel1", 5}}, 2500.0);
  std::vector<std::string> args{"--device", c.device, "--ads", "off", "--gamenet", "silent"};
  if (c.sdlBlits) args.push_back("--sdl-blits");
  Harness h(args, data.path());
  ASSERT_EQ(h.bootStatus(), 0);
  if (*c.window != '\0') {
    ASSERT_TRUE(h.run(std::string("window resized ") + c.window).value("ok", false));
  }
  FrameChecker checker(h);

  for (const std::string& line : {std::string("wait 4400"), std::string("tap Play"), std::string("wait 400"),
                                  std::string("tap Add"), std::string("wait 400"), std::string("tap Level2"),
                                  std::string("wait 1000")})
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
  EXPECT_GT(checker.checks(), 200);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IncrementalFrames,
                         ::testing::Values(RedrawCase{"Phone", "iphone", ""}, RedrawCase{"Tablet", "ipad", ""},
                                           RedrawCase{"PhoneSmallWindow", "iphone", "333x500"},
                                           RedrawCase{"TabletWideWindow", "ipad", "900x1000"},
                                           RedrawCase{"PhoneSdlBlits", "iphone", "", true},
                                           RedrawCase{"TabletWideWindowSdlBlits", "ipad", "900x1000", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::testing
