#include "play_world.hpp"
#include "auto_player.hpp"
#include <iostream>
namespace zorbel::testing {
TEST(Smoke, Builds) {
  PlayWorld w;
  w.enter(1, 1);
  auto s = w.state();
  std::cout << s["widgets"].dump(1).substr(0, 6000) << "\n";
  std::cout << s["log"].dump(1) << "\n";
  AutoPlayer p([&]{ return w.state(); }, [&](const std::string& l){ return w.run(l); });
  auto g = p.playGame();
  std::cout << "finished " << g.finished << " failed " << g.failed << " score " << g.score << " turns " << g.turns.size() << "\n";
  for (auto& t : g.turns) std::cout << t.t << " " << t.question << " " << t.answer << " " << t.target << " " << t.tapped << " " << t.scoreAfter << "\n";
  std::cout << g.bonusQuestion << " " << g.bonusButton << "\n";
  std::cout << w.state().dump().substr(0,3000) << "\n";
}
}
