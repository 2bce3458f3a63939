// The tablet test and the platform's rules for provider, developer mode and tracking.
#include "shell/platform_rules.hpp"

#include <cmath>

namespace zorbel::shell {

// Turns the screen's measurements and the platform's name into plain values that the caller
// applies, keeping no state between calls.
TabletTest tabletTest(double contentW, double contentH, double originX, double originY, double scaleX, double scaleY,
                      double pixelRatio) {
  // A negative origin widens the screen: content 768, origin -42, scale 0.5 and ratio 2 give 852
  // points.
  const double w = std::round((contentW - 2 * originX) / scaleX / pixelRatio);
  const double h = std::round((contentH - 2 * originY) / scaleY / pixelRatio);
  const bool tablet = w >= 1024 || h >= 1024;
  return {tablet, tablet ? 0.7 : 1.0};
}

PlatformOutcome platformRules(bool simulator, const std::string& platformName) {
  PlatformOutcome out;
  if (simulator) {
    out.requests.push_back(services::Form::Android);
    out.debug = true;
  }
  // A known name overrides the simulator's debug; other names leave both flags true.
  if (platformName == "iPhone OS") {
    out.requests.push_back(services::Form::Ios);
    out.gc_or_else = true;
    out.debug = false;
  } else if (platformName == "Android") {
    out.requests.push_back(services::Form::Android);
    out.gc_or_else = false;
    out.debug = false;
  }
  return out;
}

}  // namespace zorbel::shell
