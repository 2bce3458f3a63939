// Master volume and short sound cues over a replaceable sound device.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/recent.hpp"

namespace zorbel::engine {

class Log;

// Master volume and short sound cues. Without a sound device the game stays silent
// but still records what it would have played.
class Audio {
 public:
  class Device {
   public:
    virtual ~Device() = default;
    virtual bool load(const std::filesystem::path& file) = 0;
    virtual void play(const std::filesystem::path& file, double volume) = 0;
    // Called on the event thread while the screen is still: the device may close itself
    // once what it plays has played out. Returns in how many ms it wants asking again, or
    // a negative value when it needs nothing.
    virtual double rest() { return -1; }
  };

  explicit Audio(Log& log) : log_(log) {}
  // The device that plays; cues loaded before it came are loaded into it now.
  void setDevice(std::unique_ptr<Device> d);

  // Master volume, held within 0..1.
  void setVolume(double v);
  double volume() const { return volume_; }
  // Loads a cue ahead of use; false (and one line) when the file is missing or unreadable.
  bool load(const std::filesystem::path& file);
  // Plays a cue at the master volume and records it.
  void play(const std::filesystem::path& file);

  // Lets the sound device rest while no cue plays (see Device::rest).
  double rest() { return device_ ? device_->rest() : -1; }

  // Files played since the last drain, for the automation's state.
  std::vector<std::string> drainPlayed();
  void setRecordRoot(std::filesystem::path root) { recordRoot_ = std::move(root); }

 private:
  Log& log_;
  std::unique_ptr<Device> device_;
  double volume_ = 1;
  Recent<std::string> played_;
  std::vector<std::filesystem::path> loaded_;  // cues asked for ahead of use
  std::filesystem::path recordRoot_;
};

// The SDL_mixer device; nullptr when no sound device can be opened. It closes once no cue
// has played for `restAfterMs` (SDL keeps a thread mixing silence while it is open) and
// opens again for the next cue. Three seconds keep it open through a player's run of taps
// and let a still menu rest soon after.
std::unique_ptr<Audio::Device> makeSdlAudioDevice(Log& log, double restAfterMs = 3000);

}  // namespace zorbel::engine
