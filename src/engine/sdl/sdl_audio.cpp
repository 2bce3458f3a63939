// The SDL_mixer sound device: opening the mixer and playing cues.
#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/sdl/sdl_handles.hpp"
#include "engine/shared_library.hpp"

namespace zorbel::engine {

namespace {

// SDL_mixer's functions, looked up when the sound device is made (after the first frame):
// the mixer and its decoders are many libraries to load before a program can show anything.
struct Mixer {
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_VolumeChunk) VolumeChunk = nullptr;
  decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  bool ok = false;
  std::string error;
};

const Mixer& mixer() {
  static const Mixer loaded = [] {
    Mixer m;
    static SharedLibrary library;
    if (!library.open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, m.error)) return m;
    m.ok = library.bind(m.Init, "Mix_Init") && library.bind(m.Quit, "Mix_Quit") &&
           library.bind(m.OpenAudio, "Mix_OpenAudio") && library.bind(m.CloseAudio, "Mix_CloseAudio") &&
           library.bind(m.AllocateChannels, "Mix_AllocateChannels") &&
           library.bind(m.LoadWAV_RW, "Mix_LoadWAV_RW") && library.bind(m.FreeChunk, "Mix_FreeChunk") &&
           library.bind(m.VolumeChunk, "Mix_VolumeChunk") && library.bind(m.PlayChannelTimed, "Mix_PlayChannelTimed");
    if (!m.ok) m.error = "SDL_mixer lacks a function this program needs";
    return m;
  }();
  return loaded;
}

struct ChunkDeleter {
  void operator()(Mix_Chunk* c) const { mixer().FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// Mix_OpenAudio / Mix_CloseAudio for the device's lifetime.
class MixerSession {
 public:
  MixerSession() : ok_(mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {}
  ~MixerSession() {
    if (ok_) mixer().CloseAudio();
  }
  MixerSession(const MixerSession&) = delete;
  MixerSession& operator=(const MixerSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its complaints about a missing card straight to the terminal; the game says
// once, in its own words, that the sound is off.
void silenceAlsa() {
  using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
  static const bool done = [] {
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr) return false;
    auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    // The library stays loaded: the handler must outlive every later use of ALSA.
    return set != nullptr && set(quietAlsa) == 0;
  }();
  (void)done;
}

class SdlAudioDevice final : public Audio::Device {
 public:
  bool start(std::string& error) {
    if (!mixer().ok) {
      error = mixer().error;
      return false;
    }
    if (!openDriver()) {
      error = "no audio device";
      return false;
    }
    if ((mixer().Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
      error = "no MP3 support (" + sdl::lastError() + ")";
      return false;
    }
    mixInit_ = true;
    mixer_.emplace();
    if (!mixer_->ok()) {
      error = "no audio device";
      return false;
    }
    mixer().AllocateChannels(16);
    return true;
  }

  ~SdlAudioDevice() override {
    chunks_.clear();
    mixer_.reset();
    if (mixInit_) mixer().Quit();
  }

  bool load(const std::filesystem::path& file) override { return chunk(file) != nullptr; }

  void play(const std::filesystem::path& file, double volume) override {
    Mix_Chunk* c = chunk(file);
    if (c == nullptr) return;
    mixer().VolumeChunk(c, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
    // With every channel busy the cue is simply not heard, as on a phone.
    mixer().PlayChannelTimed(-1, c, 0, -1);
  }

 private:
  Mix_Chunk* chunk(const std::filesystem::path& file) {
    const std::string key = file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.get();
    // The file is closed here, not by the mixer, which forgets to for some short files.
    ChunkPtr c;
    if (SDL_RWops* rw = SDL_RWFromFile(key.c_str(), "rb")) {
      c.reset(mixer().LoadWAV_RW(rw, 0));
      SDL_RWclose(rw);
    }
    // A file that failed stays failed: Audio reports it once, and no frame retries it.
    return chunks_.emplace(key, std::move(c)).first->second.get();
  }

  // The desktop's sound servers first, then the bare device; a driver the player chose
  // with SDL_AUDIODRIVER is the only one tried.
  bool openDriver() {
    silenceAlsa();
    if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen != nullptr && *chosen != '\0') {
      audio_.emplace(SDL_INIT_AUDIO);
      return audio_->ok();
    }
    for (const char* driver : std::array{"pulseaudio", "pipewire", "alsa"}) {
      SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
      audio_.emplace(SDL_INIT_AUDIO);
      if (audio_->ok()) return true;
      audio_.reset();
    }
    // Then whatever else SDL knows (sndio, OSS ...), in its own order.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    audio_.emplace(SDL_INIT_AUDIO);
    return audio_->ok();
  }

  std::optional<sdl::SubsystemSession> audio_;
  bool mixInit_ = false;
  std::optional<MixerSession> mixer_;
  std::map<std::string, ChunkPtr> chunks_;
};

}  // namespace

std::unique_ptr<Audio::Device> makeSdlAudioDevice(Log& log) {
  auto device = std::make_unique<SdlAudioDevice>();
  std::string error;
  if (!device->start(error)) {
    log.line("sound is off: " + error);
    return nullptr;
  }
  return device;
}

}  // namespace zorbel::engine
