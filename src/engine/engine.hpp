// The device facilities the game is written against, on one thread and one clock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/backend.hpp"
#include "engine/clock.hpp"
#include "engine/display/stage.hpp"
#include "engine/focus_ring.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/keys.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/scenes.hpp"
#include "engine/timers.hpp"
#include "engine/transitions.hpp"
#include "engine/urls.hpp"

namespace zorbel::engine {

struct EngineOptions {
  bool headless = true;
  std::int64_t epochSeconds = 0;
  std::filesystem::path assetRoot;
  BackendOptions backend;
};

// The device facilities the game is written against, on one thread and one clock.
// Members are declared in dependency order, so they are destroyed in reverse.
class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineOptions& options() const { return options_; }

  EngineOptions options_;
  Log log;
  Clock clock;
  Timers timers{clock};
  Transitions transitions{clock};
  FrameListeners frames;
  Random random;
  Stage stage;
  Assets assets;
  Audio audio{log};
  Urls urls{log};
  SceneManager scenes;
  FocusRing focus{stage};
  Keys keys{focus, [this](Point p) { tapAt(p); }};

  // Opens the window or the offscreen drawing; false with a reason when it cannot.
  bool startBackend(std::string& error);
  Backend* backend() { return backend_.get(); }

  // One frame of per-frame work: transition sampling, then the frame listeners.
  void runFrame(double dtMs);
  // Headless: moves the virtual clock to `target`, in 60 Hz frames with exact events between.
  void advanceTo(TimeUs target);
  // Delivers one input event (touches go to the stage).
  void dispatch(const InputEvent& ev);
  // Sees every touch just before it is delivered, at the clock's time (for recording).
  void setTouchObserver(std::function<void(const InputEvent&)> fn) { touchObserver_ = std::move(fn); }
  // Draws and shows the stage if anything on it changed since the last frame shown.
  void drawFrame();
  // Headless: draw every frame as a window would (checks and benchmarks of the drawing).
  void setDrawFrames(bool on) { drawFrames_ = on; }
  // Called after every frame shown (checks of the drawing).
  void setFrameShown(std::function<void()> fn) { frameShown_ = std::move(fn); }
  // Brings transitions up to the current time without running a frame.
  void sampleNow() { transitions.sample(); }
  // A touch that begins and ends at a content point, as a finger would give it.
  void tapAt(Point p);

  // Minimised or without focus, the app is in the background, as on a phone: its clock,
  // timers, transitions and frames stand still until it comes back.
  bool suspended() const { return minimized_ || !focused_; }

  // Runs the window loop until the platform ends the app; returns the exit status. The
  // backend drives it one turn at a time: a loop that waits for input between turns on the
  // desktop, the page's animation frames in the browser (where this returns only at the end).
  // quitAfterMs > 0 ends it after that much real time; onFirstFrame runs after the first present.
  int runWindow(double quitAfterMs = 0, std::function<void(double msSinceStart)> onFirstFrame = {});
  // One turn of the window loop: the input that came since the last, the clock brought to
  // real time, one frame's work and what changed drawn. How long the loop may wait for input
  // before the next turn, in ms; nothing once the app ends.
  std::optional<double> windowTurn(const std::vector<InputEvent>& input);
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Work polled every turn of the loop without counting as animation (network I/O);
  // it returns whether it is still busy, which keeps the loop waking often.
  void addPoller(std::function<bool()> poll) { pollers_.push_back(std::move(poll)); }

  // Something that wants frames right now (animations, fades, particles).
  bool animating() const { return transitions.liveCount() > 0 || frames.liveCount() > 0; }

  static constexpr double kFrameMs = 1000.0 / 60.0;

 private:
  static TimeUs frameTime(std::int64_t k) { return k * 1'000'000 / 60; }
  bool poll();
  void windowChanged(const InputEvent& ev);
  std::vector<std::function<bool()>> pollers_;
  std::function<void(const InputEvent&)> touchObserver_;
  std::unique_ptr<Backend> backend_;
  std::int64_t frameIndex_ = 1;
  bool quit_ = false;
  bool drawFrames_ = false;
  std::function<void()> frameShown_;
  bool minimized_ = false;
  bool focused_ = true;
  bool keyTap_ = false;  // the touch being delivered comes from a key, so the ring stays
  // The window loop's own state between turns.
  struct WindowRun {
    double quitAfterMs = 0;
    std::function<void(double)> onFirstFrame;
    double start = 0;
    double last = 0;
    double away = 0;        // real time spent suspended, which the clock never sees
    double awaySince = -1;  // when the current suspension began
    bool presented = false;
  };
  WindowRun run_;
};

}  // namespace zorbel::engine
