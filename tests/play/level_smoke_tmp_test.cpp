/*
 * Reloads a play screen, then begins a game, printing each command's result and sounds without
 * asserting anything.
 */
#include "play_world.hpp"
#include <iostream>
namespace zorbel::testing {
TEST(Smoke, Reload) {
  PlayWorld w;
  w.enter(1, 2);
  w.state();
  std::cout << w.run("tap Reload").dump() << "\n";
  std::cout << w.state()["sounds"].dump() << "\n";
  w.wait(1000);
  std::cout << w.run("tap beginGame").dump() << "\n";
  std::cout << w.state()["sounds"].dump() << "\n";
}
}
