// Every test program runs without a display or a sound card, on the assets of its build.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZORBEL_ASSET_DIR", ZORBEL_TEST_ASSET_DIR, 0);
  }
} const environment;

}  // namespace
