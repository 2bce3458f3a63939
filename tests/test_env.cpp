// Every test program runs without a display or a sound card, on the assets of its build.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZORBEL_ASSET_DIR", ZORBEL_TEST_ASSET_DIR, 0);
    // The texts are English whatever the developer's own language; a test of another sets it for itself.
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
  }
} const environment;

}  // namespace
