/*
 * Takes pictures of the play screen at chosen moments and writes them to fixed paths under
 * /tmp/zp. One run plays Add level 1 up to the bonus and answers it; the other opens Division
 * level 15 and lets it fail. The pictures are compared with nothing, so apart from the checks in
 * enterLevel the tests don't judge what they show.
 */
#include <gtest/gtest.h>
#include "play_helpers.hpp"
namespace zorbel::testing {
TEST(Shots, Play) {
  Harness h({"--ads", "off", "--gamenet", "silent"});
  enterLevel(h, "Add", 1);
  h.run("screenshot /tmp/zp/s_win2.png");
  h.run("tap beginGame"); h.run("wait 400");
  auto s = h.state();
  // Looks the space up by the answer's value, since the tap below needs its number.
  auto t = AutoPlayer::spaceWithValue(s["game"], s["game"]["answer"].get<long long>());
  h.run("screenshot /tmp/zp/s_question.png");
  h.run("tap WIN"); h.run("wait 400");
  h.run("tapspace " + std::to_string(*t));
  h.run("screenshot /tmp/zp/s_marked.png");
  h.run("wait 4350");
  h.run("screenshot /tmp/zp/s_moving.png");
  auto p = autoPlayer(h);
  AutoPlayer::Options o; o.stopAtBonus = true;
  h.run("wait 250");
  p.playGame(o);
  h.run("screenshot /tmp/zp/s_bonus.png");
  h.run("tap bonus_Button1"); h.run("wait 400");
  h.run("screenshot /tmp/zp/s_finished.png");
}
TEST(Shots, Level15) {
  TempDir data;
  // Scores for levels 1 to 14 open level 15 in the menu.
  std::map<std::string,double> b; for (int i=1;i<=14;++i) b["divLevel"+std::to_string(i)] = 5;
  prepareSaved(data.path(), b);
  Harness h({"--ads", "off", "--gamenet", "silent"}, data.path());
  enterLevel(h, "Division", 15);
  h.run("screenshot /tmp/zp/d15_win2.png");
  h.run("tap beginGame"); h.run("wait 400");
  h.run("screenshot /tmp/zp/d15_q.png");
  auto p = autoPlayer(h);
  AutoPlayer::Options o; o.mark = [](int){ return AutoPlayer::Mark::None; }; o.maxTurns = 100;
  h.run("wait 100");
  // play until question at top
  for (int i = 0; i < 40; ++i) {
    auto s = h.state();
    // Looks every 5 seconds, at most 40 times, so the loop ends after 200 seconds at the latest.
    if (s["widgets"]["WIN"]["y"].get<double>() < 100) break;
    h.run("wait 5000");
  }
  h.run("wait 400");
  h.run("screenshot /tmp/zp/d15_qtop.png");
  p.playGame(o);
  h.run("wait 400");
  h.run("screenshot /tmp/zp/d15_fail.png");
}
}
