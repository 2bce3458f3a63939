// The engine's loop step: input, clock, frame listeners, pending scenes and drawing.
#include "engine/engine.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::engine {

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      clock(options_.epochSeconds),
      assets(options_.assetRoot, log),
      scenes(transitions, log) {
  clock.setAfterEvent([this] { scenes.processPending(); });
  audio.setRecordRoot(options_.assetRoot);
  keys.bind("F11", [this] {
    if (backend_) backend_->setFullscreen(!backend_->window().fullscreen);
  });
  // As closing the window does.
  keys.bind("Ctrl+Q", [this] {
    if (!backend_ || backend_->mayQuit()) quit_ = true;
  });
}

Engine::~Engine() = default;

bool Engine::startBackend(std::string& error) {
  backend_ = makeSdlBackend(options_.backend, assets, log, error);
  if (!backend_) return false;
  scenes.setOnBuilt([this](Group&) {
    if (backend_) backend_->prepare(stage);
  });
  assets.setMeasurer(&backend_->measurer());
  assets.setContentScale(static_cast<double>(options_.backend.screenWidth) / Stage::kContentWidth);
  return true;
}

bool Engine::poll() {
  // The ring follows its control as windows glide; placing it again costs nothing when hidden.
  focus.follow();
  bool busy = false;
  for (std::size_t i = 0; i < pollers_.size(); ++i) busy = pollers_[i]() || busy;
  scenes.processPending();
  return busy;
}

void Engine::runFrame(double dtMs) {
  poll();
  transitions.sample();
  frames.run(dtMs);
  scenes.processPending();
}

void Engine::advanceTo(TimeUs target) {
  if (suspended()) return;
  while (frameTime(frameIndex_) <= target) {
    clock.advanceTo(frameTime(frameIndex_));
    ++frameIndex_;
    runFrame(kFrameMs);
    if (drawFrames_) drawFrame();
  }
  clock.advanceTo(target);
  scenes.processPending();
}

void Engine::drawFrame() {
  if (!backend_ || !stage.dirty()) return;
  backend_->present(stage);
  stage.clearDirty();
  if (frameShown_) frameShown_();
}

void Engine::dispatch(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::Quit: quit_ = true; break;
    case InputEvent::Kind::Redraw: stage.root().invalidate(); break;
    case InputEvent::Kind::Key:
    case InputEvent::Kind::Pad: {
      const auto key = ev.kind == InputEvent::Kind::Key ? std::optional<std::string>(ev.key) : Keys::padKey(ev.key);
      if (!key || !ev.down) {
        scenes.processPending();
        break;
      }
      // What moved the focus before this key is not its doing; what it opens or closes is.
      focus.sync(false);
      keys.press(*key, ev.repeat);
      scenes.processPending();
      focus.sync(true);
      break;
    }
    case InputEvent::Kind::Window: windowChanged(ev); break;
    case InputEvent::Kind::Touch:
      if (!keyTap_) focus.hide();
      if (touchObserver_) touchObserver_(ev);
      transitions.sample();
      stage.dispatchTouch(ev.phase, ev.x, ev.y, ev.id);
      scenes.processPending();
      // A key's own tap is followed by that key.
      if (!keyTap_) focus.sync(false);
      break;
  }
}

void Engine::tapAt(Point p) {
  keyTap_ = true;
  dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Began, p.x, p.y, 0});
  dispatch(InputEvent{InputEvent::Kind::Touch, TouchPhase::Ended, p.x, p.y, 0});
  keyTap_ = false;
}

void Engine::windowChanged(const InputEvent& ev) {
  switch (ev.window) {
    case WindowChange::Minimized: minimized_ = true; break;
    case WindowChange::Restored: minimized_ = false; break;
    case WindowChange::FocusLost: focused_ = false; break;
    case WindowChange::FocusGained: focused_ = true; break;
    case WindowChange::Resized:
      if (backend_) backend_->resizeWindow(ev.width, ev.height);
      break;
  }
  stage.root().invalidate();
}

int Engine::runWindow(double quitAfterMs, std::function<void(double)> onFirstFrame) {
  if (!backend_) return 1;
  // No `state` reads a window run: lines go to the console and the short history only.
  log.keepForDrain(false);
  run_ = WindowRun{};
  run_.quitAfterMs = quitAfterMs;
  run_.onFirstFrame = std::move(onFirstFrame);
  run_.start = run_.last = backend_->realTimeMs();
  return backend_->drive([this](const std::vector<InputEvent>& input) { return windowTurn(input); });
}

std::optional<double> Engine::windowTurn(const std::vector<InputEvent>& input) {
  for (const auto& ev : input) dispatch(ev);
  if (quit_) return std::nullopt;
  const double real = backend_->realTimeMs();
  if (suspended()) {
    if (run_.awaySince < 0) run_.awaySince = real;
  } else {
    if (run_.awaySince >= 0) {
      run_.away += real - run_.awaySince;
      run_.awaySince = -1;
      run_.last = real;
    }
    clock.advanceTo(msToUs(real - run_.start - run_.away));
    runFrame(std::min(100.0, real - run_.last));
    run_.last = real;
  }
  if (stage.dirty()) {
    drawFrame();
    if (!run_.presented) {
      run_.presented = true;
      if (run_.onFirstFrame) run_.onFirstFrame(backend_->realTimeMs());
    }
  }
  if (quit_ || (run_.quitAfterMs > 0 && real - run_.start >= run_.quitAfterMs)) return std::nullopt;
  // Sleep until the next frame while something moves; otherwise until the next
  // event is due, so a still screen costs almost nothing.
  double waitMs = kFrameMs - (backend_->realTimeMs() - real);
  if (suspended() || (!animating() && !poll())) {
    // The sound device keeps real time of its own, beside the game's clock. Letting it
    // rest may hold the thread a moment, which only a still screen can spare; the wait
    // for the next event leaves that moment out.
    const double before = backend_->realTimeMs();
    const double restMs = audio.rest();
    const double held = backend_->realTimeMs() - before;
    const TimeUs due = suspended() ? -1 : clock.nextDue();
    waitMs = due < 0 ? 500.0 : std::clamp(usToMs(due - clock.now()) - held, 0.0, 500.0);
    if (restMs >= 0) waitMs = std::min(waitMs, restMs);
  }
  return std::max(0.0, waitMs);
}

}  // namespace zorbel::engine
