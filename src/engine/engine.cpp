#include "engine/engine.hpp"

#include <algorithm>
#include <vector>

namespace zorbel::engine {

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      clock(options_.epochSeconds),
      assets(options_.assetRoot, log),
      scenes(transitions, log) {
  clock.setAfterEvent([this] { scenes.processPending(); });
  audio.setRecordRoot(options_.assetRoot);
}

Engine::~Engine() = default;

bool Engine::startBackend(std::string& error) {
  backend_ = makeSdlBackend(options_.backend, assets, log, error);
  if (!backend_) return false;
  assets.setMeasurer(&backend_->measurer());
  assets.setContentScale(static_cast<double>(options_.backend.screenWidth) / Stage::kContentWidth);
  return true;
}

bool Engine::poll() {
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
}

void Engine::dispatch(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::Quit: quit_ = true; break;
    case InputEvent::Kind::Redraw: stage.root().invalidate(); break;
    case InputEvent::Kind::Touch:
      if (touchObserver_) touchObserver_(ev);
      transitions.sample();
      stage.dispatchTouch(ev.phase, ev.x, ev.y, ev.id);
      scenes.processPending();
      break;
  }
}

int Engine::runWindow(double quitAfterMs, std::function<void(double)> onFirstFrame) {
  if (!backend_) return 1;
  const double start = backend_->realTimeMs();
  bool presented = false;
  double last = start;
  std::vector<InputEvent> events;
  while (!quit_) {
    const double real = backend_->realTimeMs();
    const TimeUs target = msToUs(real - start);
    clock.advanceTo(target);
    runFrame(std::min(100.0, real - last));
    last = real;
    if (stage.dirty()) {
      drawFrame();
      if (!presented) {
        presented = true;
        if (onFirstFrame) onFirstFrame(backend_->realTimeMs());
      }
    }
    if (quitAfterMs > 0 && real - start >= quitAfterMs) break;
    // Sleep until the next frame while something moves; otherwise until the next
    // event is due, so a still screen costs almost nothing.
    double waitMs = kFrameMs - (backend_->realTimeMs() - real);
    if (!animating() && !poll()) {
      const TimeUs due = clock.nextDue();
      waitMs = due < 0 ? 500.0 : std::clamp(usToMs(due - clock.now()), 0.0, 500.0);
    }
    events.clear();
    backend_->waitEvents(std::max(0.0, waitMs), events);
    for (const auto& ev : events) dispatch(ev);
  }
  return 0;
}

}  // namespace zorbel::engine
