// A real window backend on SDL's dummy driver: it shows nowhere and hears only what a test pushes.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/engine.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {

// A window event as the window system sends it; a size only for the size changes.
inline SDL_Event windowEvent(Uint8 what, int w = 0, int h = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

class SdlWindowTest : public ::testing::Test {
 protected:
  // Opens a window of that size on a 640 x 960 screen.
  void start(int windowW, int windowH) {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) oldDriver_ = old;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    EngineOptions o;
    o.headless = false;
    o.assetRoot = dir.path();
    o.backend.headless = false;
    o.backend.screenWidth = 640;
    o.backend.screenHeight = 960;
    o.backend.windowWidth = windowW;
    o.backend.windowHeight = windowH;
    engine.emplace(o);
    engine->log.setSink({});
    std::string error;
    if (!engine->startBackend(error)) ADD_FAILURE() << error;
  }
  ~SdlWindowTest() override {
    engine.reset();
    if (oldDriver_) ::setenv("SDL_VIDEODRIVER", oldDriver_->c_str(), 1);
    else ::unsetenv("SDL_VIDEODRIVER");
  }

  // Pushes the events into SDL's queue and returns what the backend makes of them, each
  // described by `describe`; redraws are left out, as the window system sends its own.
  std::vector<std::string> translate(const std::vector<SDL_Event>& events,
                                     const std::function<std::string(const InputEvent&)>& describe) {
    std::vector<InputEvent> got;
    Backend* backend = engine->backend();
    if (backend == nullptr) return {"no backend"};
    backend->waitEvents(0, got);  // what the window system sent on its own
    got.clear();
    for (SDL_Event e : events) EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    backend->waitEvents(0, got);
    std::vector<std::string> out;
    for (const InputEvent& ev : got)
      if (ev.kind != InputEvent::Kind::Redraw) out.push_back(describe(ev));
    return out;
  }

  std::optional<std::string> oldDriver_;
  testing::TempDir dir;
  std::optional<Engine> engine;
};

}  // namespace zorbel::engine
