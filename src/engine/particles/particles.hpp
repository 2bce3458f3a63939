// Named particle kinds and emitters, updated once a frame.
#pragma once
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/clock.hpp"
#include "engine/display/group.hpp"
#include "engine/frame_listeners.hpp"
#include "engine/log.hpp"
#include "engine/particles/particle_emitter.hpp"
#include "engine/particles/particle_kind.hpp"
#include "engine/random.hpp"

namespace zorbel::engine {

// Named particle kinds and emitters, updated once a frame in one pass over the
// living particles. Time is the virtual clock's, counted only while updates run,
// so a stop or a clear owes nothing for the time in between.
class Particles {
 public:
  // Acceleration in content units/s^2 per unit of weight at emitter scale 1; like the
  // speeds it is scaled by the emitter scale (0.2 weight at scale 0.2: 20 units/s^2).
  static constexpr double kGravity = 500;
  // Longest step taken at once, so a stalled frame does not burst out a backlog.
  static constexpr double kMaxStepMs = 100;

  // Particles draw from `random`; give it a generator of its own so that effects
  // do not shift the draws of the game's rules.
  Particles(Clock& clock, FrameListeners& frames, Random& random, Assets& assets, Log& log);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  // Makes a kind known by name; a name in use is refused with one line and the old kind stays.
  bool createKind(const std::string& name, const ParticleKind& kind);
  // The kind of that name, or nullptr.
  std::shared_ptr<const ParticleKind> kind(const std::string& name) const;

  // Makes an emitter at (x, y) of its future parent, pointing at `rotation` degrees
  // (0 is straight up). Refuses a name in use with one line; the old one stays.
  ParticleEmitter* createEmitter(const std::string& name, double x, double y, double rotation,
                                 bool drawsItself = false, bool repeat = true);
  // Emits `kind` from `emitter` at ratePerSecond during a window of windowMs that
  // begins delayMs after the emitter starts. False with one line for an unknown name.
  bool attach(const std::string& kind, const std::string& emitter, double ratePerSecond, double windowMs,
              double delayMs);
  // Scale copied into particles born from now on: sizes, speeds, gravity and birth line.
  bool setEmitterScale(const std::string& emitter, double scale);
  // Begins all of the emitter's windows now.
  bool startEmitter(const std::string& emitter);
  // The emitter of that name while its node lives, or nullptr.
  ParticleEmitter* emitter(const std::string& name) const;
  // Moves a not yet placed emitter onto the top of `group`, which then owns it;
  // nullptr when the name is unknown or the emitter is placed already.
  ParticleEmitter* insertEmitter(const std::string& name, Group& group);

  // Runs the update once a frame from now on; the time while stopped is not owed.
  void startUpdates();
  // While stopped nothing moves, changes or is born.
  void stopUpdates();
  bool updating() const { return static_cast<bool>(listener_); }

  // Removes every particle and forgets every emitter and kind, so their names can be
  // made again; placed nodes stay in their groups, empty and inert, unplaced ones go.
  void clear();

  // One step of dtMs: births by rate, then the move, change and death of every
  // living particle. The frame listener calls it with the clock's step.
  void update(double dtMs);

  // Living particles of every emitter.
  std::size_t livingCount() const;
  // {"emitters":[{"name","x","y","alpha","scale","living"}],"living":N}
  nlohmann::json snapshot() const;

 private:
  struct EmitterEntry {
    std::string name;
    ParticleEmitter* node;
    std::weak_ptr<void> life;
    std::unique_ptr<ParticleEmitter> unplaced;  // held until a group takes it
  };
  EmitterEntry* find(const std::string& name);
  const EmitterEntry* find(const std::string& name) const;
  EmitterEntry* findOrReport(const std::string& name, const char* what);
  void updateEmitter(ParticleEmitter& e, double dtMs);
  void emit(ParticleEmitter& e, double fromMs, double toMs);
  void birth(ParticleEmitter& e, const std::shared_ptr<const ParticleKind>& kind);
  void onFrame();

  Clock& clock_;
  FrameListeners& frames_;
  Random& random_;
  Assets& assets_;
  Log& log_;
  std::map<std::string, std::shared_ptr<const ParticleKind>> kinds_;
  std::vector<EmitterEntry> emitters_;
  ListenerHandle listener_;
  TimeUs lastUs_ = 0;
  double nowMs_ = 0;  // facility time: the sum of the steps taken
  std::uint64_t nextSerial_ = 0;
};

}  // namespace zorbel::engine
