// The values start-up sets once and every part reads.
#pragma once
#include <string>

namespace zorbel::game {

// The values start-up sets once; every other part only reads them.
struct Globals {
  bool isTablet = false;
  double GUIScale = 1;
  bool gc_or_else = true;
  bool debug = true;
  int levelCount = 15;
  std::string backgroundImage = "background.png";
};

}  // namespace zorbel::game
