// Tests of the sound device's rest: it closes once its cues have played out, opens again
// for the next one, and the window loop wakes to let it rest.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/shared_library.hpp"
#include "scoped_env.hpp"
#include "wav_file.hpp"
#include "sdl_window_fixture.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnv;

// 16-bit stereo frames at 44100 Hz, the mixer's own format, so what it plays is these
// samples exactly: a ramp that is never silent.
std::vector<std::int16_t> writeCue(const fs::path& file, int frames) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(1000 + i % 20000);
  testing::writeWav(file, samples, 2, 44100);
  return samples;
}

// SDL's audio threads alive in this process. A new thread names itself once it runs, so
// a thread not yet named is waited for (this program makes no other threads).
int audioThreads() {
  const std::string self = std::to_string(::getpid());
  for (int tries = 0;; ++tries) {
    int named = 0;
    int unnamed = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      if (name.rfind("SDLAudio", 0) == 0)
        ++named;
      else if (task.path().filename() != self)
        ++unnamed;
    }
    if (unnamed == 0 || tries == 1000) return named + unnamed;
    SDL_Delay(1);
  }
}

// Whether SDL has any audio device open and playing.
bool anyDevicePlaying() {
  for (SDL_AudioDeviceID id = 1; id < 16; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) return true;
  return false;
}

// On SDL's disk driver, which writes what the device plays into a file.
class SoundRest : public ::testing::Test {
 protected:
  SoundRest() {
    log.setSink(nullptr);
    std::string error;
    EXPECT_TRUE(mixerLib.open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, error)) << error;
    EXPECT_TRUE(mixerLib.bind(mixPlaying, "Mix_Playing"));
  }

  // Asks the device to rest as the window loop would, sleeping as long as it says, until
  // it needs nothing more; returns the ms that took.
  double restFully(Audio::Device& device) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int turn = 0; turn < 200; ++turn) {
      const double ms = device.rest();
      if (ms < 0) break;
      SDL_Delay(static_cast<Uint32>(ms));
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

  // The samples the device wrote since it last opened, from the first one that is not silent.
  std::vector<std::int16_t> heard() const {
    std::ifstream in(output, std::ios::binary);
    std::vector<std::int16_t> s;
    std::int16_t v = 0;
    while (in.read(reinterpret_cast<char*>(&v), 2))
      if (!s.empty() || v != 0) s.push_back(v);
    return s;
  }

  testing::TempDir dir;
  fs::path output = dir.path() / "out.raw";
  ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv file{"SDL_DISKAUDIOFILE", output.string()};
  Log log;
  SharedLibrary mixerLib;
  int (*mixPlaying)(int) = nullptr;
};

TEST_F(SoundRest, TheDeviceClosesOnceItsCueHasPlayedOutAndOpensAgainForTheNext) {
  const auto cue = writeCue(dir.path() / "cue.wav", 13230);  // 300 ms
  auto device = makeSdlAudioDevice(log, 20);
  ASSERT_NE(device, nullptr) << (log.history().empty() ? "" : log.history().back());
  ASSERT_TRUE(device->load(dir.path() / "cue.wav"));
  EXPECT_EQ(audioThreads(), 1);

  device->play(dir.path() / "cue.wav", 1.0);
  EXPECT_EQ(mixPlaying(-1), 1);
  EXPECT_GE(device->rest(), 250) << "a cue that is playing keeps the device awake for its length";
  EXPECT_EQ(audioThreads(), 1);
  EXPECT_GE(restFully(*device), 250);
  EXPECT_EQ(audioThreads(), 0) << "at rest, no thread wakes to mix silence";
  EXPECT_FALSE(anyDevicePlaying());
  EXPECT_LT(device->rest(), 0) << "a device at rest needs nothing";
  const auto first = heard();
  ASSERT_GE(first.size(), cue.size());
  EXPECT_TRUE(std::equal(cue.begin(), cue.end(), first.begin())) << "the cue played out whole before the rest";

  // The next cue wakes the device and is heard from its first sample, at its volume.
  device->play(dir.path() / "cue.wav", 0.5);
  EXPECT_EQ(audioThreads(), 1);
  EXPECT_TRUE(anyDevicePlaying());
  EXPECT_EQ(mixPlaying(-1), 1);
  restFully(*device);
  EXPECT_EQ(audioThreads(), 0);
  const auto second = heard();
  ASSERT_GE(second.size(), cue.size());
  for (std::size_t i = 0; i < cue.size(); ++i)
    ASSERT_EQ(second[i], cue[i] / 2) << "sample " << i;
  EXPECT_TRUE(log.history().empty());
}

// The mixer loads only into an open device: a cue asked for while the device rests wakes it,
// and it rests again after.
TEST_F(SoundRest, ACueLoadedWhileTheDeviceRestsLoadsAndTheDeviceRestsAgain) {
  writeCue(dir.path() / "late.wav", 4410);
  auto device = makeSdlAudioDevice(log, 20);
  ASSERT_NE(device, nullptr);
  restFully(*device);
  ASSERT_EQ(audioThreads(), 0);
  EXPECT_TRUE(device->load(dir.path() / "late.wav"));
  EXPECT_FALSE(device->load(dir.path() / "absent.wav"));
  restFully(*device);
  EXPECT_EQ(audioThreads(), 0);
  device->play(dir.path() / "late.wav", 1.0);
  EXPECT_EQ(mixPlaying(-1), 1);
}

// A device that went away (a headset pulled out, a sound server stopped) is said once; each
// cue tries again, and the sound comes back when the device does.
TEST_F(SoundRest, ADeviceThatDoesNotOpenAgainIsSaidOnceAndTriedAtTheNextCue) {
  writeCue(dir.path() / "cue.wav", 4410);
  auto device = makeSdlAudioDevice(log, 20);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->load(dir.path() / "cue.wav"));
  restFully(*device);
  {
    ScopedEnv gone("SDL_DISKAUDIOFILE", (dir.path() / "absent" / "out.raw").string());
    device->play(dir.path() / "cue.wav", 1.0);
    device->play(dir.path() / "cue.wav", 1.0);
    EXPECT_EQ(audioThreads(), 0);
    EXPECT_LT(device->rest(), 0);
    ASSERT_EQ(log.history().size(), 1u);
    EXPECT_EQ(log.history()[0].rfind("sound is off: ", 0), 0u) << log.history()[0];
  }
  device->play(dir.path() / "cue.wav", 1.0);
  EXPECT_EQ(audioThreads(), 1);
  EXPECT_EQ(mixPlaying(-1), 1);
  EXPECT_EQ(log.history().size(), 1u);
}

// Answers the window loop's asks to rest: it wants asking again `afterMs` after the first
// ask, and rests then.
class FakeRestingDevice final : public Audio::Device {
 public:
  FakeRestingDevice(double afterMs, int& asks, bool& rested) : afterMs_(afterMs), asks_(asks), rested_(rested) {}
  bool load(const std::filesystem::path&) override { return true; }
  void play(const std::filesystem::path&, double) override {}
  double rest() override {
    ++asks_;
    const auto now = std::chrono::steady_clock::now();
    if (!first_) first_ = now;
    const double left = afterMs_ - std::chrono::duration<double, std::milli>(now - *first_).count();
    if (rested_ || left <= 0) {
      rested_ = true;
      return -1;
    }
    return left;
  }

 private:
  double afterMs_;
  int& asks_;
  bool& rested_;
  std::optional<std::chrono::steady_clock::time_point> first_;
};

using SoundRestLoop = SdlWindowTest;

// A still window loop sleeps up to 500 ms; the device's own deadline wakes it sooner.
TEST_F(SoundRestLoop, AStillScreenWakesWhenTheSoundDeviceWantsToRest) {
  start(640, 960);
  int asks = 0;
  bool rested = false;
  engine->audio.setDevice(std::make_unique<FakeRestingDevice>(150, asks, rested));
  ASSERT_FALSE(engine->animating());
  engine->runWindow(420);
  EXPECT_TRUE(rested);
}

// Closing a device holds the thread for a few tens of ms: never while something moves.
TEST_F(SoundRestLoop, AMovingScreenNeverAsksTheSoundDeviceToRest) {
  start(640, 960);
  int asks = 0;
  bool rested = false;
  engine->audio.setDevice(std::make_unique<FakeRestingDevice>(0, asks, rested));
  engine->frames.add([](double) {});
  engine->runWindow(200);
  EXPECT_EQ(asks, 0);
}

}  // namespace
}  // namespace zorbel::engine
