// The tablet test and what the platform decides at start-up.
#pragma once
#include <string>
#include <vector>

#include "services/tracking.hpp"

namespace zorbel::shell {

// Whether the screen counts as a tablet, and the GUI scale that follows.
struct TabletTest {
  bool isTablet;
  double GUIScale;
};
// The screen in points (device pixels from the content size, origin and content scale, over the
// pixel ratio): a phone of today has more than 1024 device pixels across but far fewer points.
TabletTest tabletTest(double contentW, double contentH, double originX, double originY, double scaleX, double scaleY,
                      double pixelRatio);

// What the platform decides: the install-tracking requests in order, the game
// network provider and developer mode.
struct PlatformOutcome {
  std::vector<services::Form> requests;
  bool gc_or_else = true;
  bool debug = true;
};
PlatformOutcome platformRules(bool simulator, const std::string& platformName);

}  // namespace zorbel::shell
