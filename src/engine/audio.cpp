// Master volume and sound cues, played through the device or recorded when silent.
#include "engine/audio.hpp"

#include <algorithm>
#include <system_error>

#include "engine/log.hpp"

namespace zorbel::engine {

// Plays cues through a device that may come late or not at all. Cues loaded before it comes wait
// in loaded_ until setDevice hands them over, and play records each cue before it looks at the
// device or the volume, so muted cues are recorded too.
void Audio::setDevice(std::unique_ptr<Device> d) {
  device_ = std::move(d);
  if (!device_) return;
  for (const auto& file : loaded_)
    if (!device_->load(file)) log_.line("unreadable sound: " + file.string());
}

void Audio::setVolume(double v) { volume_ = std::clamp(v, 0.0, 1.0); }

bool Audio::load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    log_.line("missing sound: " + file.string());
    return false;
  }
  if (device_ && !device_->load(file)) {
    log_.line("unreadable sound: " + file.string());
    return false;
  }
  // Without a device only the file's existence is checked; setDevice finds out whether it can be
  // read.
  if (!device_) loaded_.push_back(file);
  return true;
}

void Audio::play(const std::filesystem::path& file) {
  std::string name = file.string();
  if (!recordRoot_.empty()) {
    std::error_code ec;
    auto rel = std::filesystem::relative(file, recordRoot_, ec);
    // A path outside the root starts with ".." and keeps its full name.
    if (!ec && !rel.empty() && rel.native()[0] != '.') name = rel.generic_string();
  }
  played_.push(std::move(name));
  if (device_ && volume_ > 0) device_->play(file, volume_);
}

std::vector<std::string> Audio::drainPlayed() {
  return played_.drain();
}

}  // namespace zorbel::engine
