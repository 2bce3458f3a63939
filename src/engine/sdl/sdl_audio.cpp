// The SDL_mixer sound device: opening the mixer, playing cues, and closing it while silent.
#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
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
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_VolumeChunk) VolumeChunk = nullptr;
  decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  bool ok = false;
  std::string error;
};

const Mixer& mixer() {
  static const Mixer loaded = [] {
    Mixer m;
#ifdef __EMSCRIPTEN__
    // The browser build links the mixer in: a page loads no libraries of its own.
    m.Init = &::Mix_Init, m.Quit = &::Mix_Quit, m.OpenAudio = &::Mix_OpenAudio;
    m.OpenAudioDevice = &::Mix_OpenAudioDevice, m.QuerySpec = &::Mix_QuerySpec;
    m.CloseAudio = &::Mix_CloseAudio, m.AllocateChannels = &::Mix_AllocateChannels;
    m.LoadWAV_RW = &::Mix_LoadWAV_RW, m.FreeChunk = &::Mix_FreeChunk, m.VolumeChunk = &::Mix_VolumeChunk;
    m.PlayChannelTimed = &::Mix_PlayChannelTimed, m.Playing = &::Mix_Playing;
    m.ok = true;
    return m;
#endif
    static SharedLibrary library;
    if (!library.open({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, m.error)) return m;
    m.ok = library.bind(m.Init, "Mix_Init") && library.bind(m.Quit, "Mix_Quit") &&
           library.bind(m.OpenAudio, "Mix_OpenAudio") && library.bind(m.OpenAudioDevice, "Mix_OpenAudioDevice") &&
           library.bind(m.QuerySpec, "Mix_QuerySpec") && library.bind(m.CloseAudio, "Mix_CloseAudio") &&
           library.bind(m.AllocateChannels, "Mix_AllocateChannels") &&
           library.bind(m.LoadWAV_RW, "Mix_LoadWAV_RW") && library.bind(m.FreeChunk, "Mix_FreeChunk") &&
           library.bind(m.VolumeChunk, "Mix_VolumeChunk") && library.bind(m.PlayChannelTimed, "Mix_PlayChannelTimed") &&
           library.bind(m.Playing, "Mix_Playing");
    if (!m.ok) m.error = "SDL_mixer lacks a function this program needs";
    return m;
  }();
  return loaded;
}

struct ChunkDeleter {
  void operator()(Mix_Chunk* c) const { mixer().FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// The format the mixer runs at; every cue is converted to it as it loads.
struct MixFormat {
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
};

// Mix_OpenAudio / Mix_CloseAudio while the device is awake. The first opening takes what
// the hardware offers; a later one asks for exactly that format, which SDL converts to if
// the hardware now differs, so the cues loaded for it stay right.
class MixerSession {
 public:
  explicit MixerSession(const std::optional<MixFormat>& same)
      : ok_((same ? mixer().OpenAudioDevice(same->frequency, same->format, same->channels, kFrames, nullptr, 0)
                  : mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kFrames)) == 0) {
    if (ok_) mixer().AllocateChannels(16);
  }
  ~MixerSession() {
    if (ok_) mixer().CloseAudio();
  }
  MixerSession(const MixerSession&) = delete;
  MixerSession& operator=(const MixerSession&) = delete;
  bool ok() const { return ok_; }

 private:
  static constexpr int kFrames = 1024;
  bool ok_;
};

extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its complaints about a missing card straight to the terminal; the game says
// once, in its own words, that the sound is off.
void silenceAlsa() {
  using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
  static const bool done = [] {
#ifdef __EMSCRIPTEN__
    return false;  // no ALSA in a browser
#endif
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
  SdlAudioDevice(Log& log, double restAfterMs) : log_(log), restAfterMs_(restAfterMs) {}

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
    mixer_.emplace(std::nullopt);
    if (!mixer_->ok()) {
      mixer_.reset();
      error = "no audio device";
      return false;
    }
    MixFormat f;
    mixer().QuerySpec(&f.frequency, &f.format, &f.channels);
    format_ = f;
    stayAwake(0);
    return true;
  }

  ~SdlAudioDevice() override {
    chunks_.clear();
    mixer_.reset();
    if (mixInit_) mixer().Quit();
  }

  bool load(const std::filesystem::path& file) override {
    // Loading converts to the open device's format.
    if (!chunks_.contains(file.string()) && !wake()) return false;
    return chunk(file) != nullptr;
  }

  void play(const std::filesystem::path& file, double volume) override {
    if (auto it = chunks_.find(file.string()); it != chunks_.end() && it->second == nullptr) return;
    if (!wake()) return;
    Mix_Chunk* c = chunk(file);
    if (c == nullptr) return;
    mixer().VolumeChunk(c, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
    // With every channel busy the cue is simply not heard, as on a phone.
    if (mixer().PlayChannelTimed(-1, c, 0, -1) >= 0) stayAwake(lengthMs(*c));
  }

  // While open, SDL's audio thread wakes every buffer (about 43 times a second) to mix
  // silence, and pausing the device does not stop it (SDL 2 then writes silence itself):
  // only closing lets the thread and the sound server rest. Closing waits for the thread
  // to drain, about 50 ms, hence the engine asks only while the screen is still.
  double rest() override {
#ifdef __EMSCRIPTEN__
    // A browser's audio context may start again only inside a gesture: it stays open.
    return -1;
#endif
    if (!mixer_) return -1;
    const Uint64 now = SDL_GetTicks64();
    if (now < awakeUntil_) return static_cast<double>(awakeUntil_ - now);
    // A cue starts with the next buffer the device asks for, so it may end a little later
    // than reckoned; the mixer has the last word.
    if (mixer().Playing(-1) > 0) return kRecheckMs;
    mixer_.reset();
    return -1;
  }

 private:
  static constexpr double kRecheckMs = 50;

  // Opens the device again after a rest; false (said once until it opens) when it cannot.
  bool wake() {
    if (mixer_) return true;
    mixer_.emplace(format_);
    if (!mixer_->ok()) {
      mixer_.reset();
      if (!lost_) log_.line("sound is off: the sound device did not open again (" + sdl::lastError() + ")");
      lost_ = true;
      return false;
    }
    lost_ = false;
    stayAwake(0);
    return true;
  }

  void stayAwake(double playMs) {
    const auto until = SDL_GetTicks64() + static_cast<Uint64>(std::ceil(playMs + restAfterMs_));
    awakeUntil_ = std::max(awakeUntil_, until);
  }

  double lengthMs(const Mix_Chunk& c) const {
    if (!format_) return 0;
    const double bytesPerMs = format_->frequency * format_->channels * (SDL_AUDIO_BITSIZE(format_->format) / 8) / 1000.0;
    return bytesPerMs > 0 ? c.alen / bytesPerMs : 0;
  }

  Mix_Chunk* chunk(const std::filesystem::path& file) {
    const std::string key = file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.get();
    // A regular file of a bounded length only, opened without waiting on a FIFO; the mixer
    // decodes it whole, so the bytes are needed only here. The stream is closed here, not by the
    // mixer, which forgets to for some short files.
    ChunkPtr c;
    const SmallFile read = readSmallFile(file, kMaxAssetBytes);
    if (read.bytes) {
      if (SDL_RWops* rw = SDL_RWFromConstMem(read.bytes->data(), static_cast<int>(read.bytes->size()))) {
        c.reset(mixer().LoadWAV_RW(rw, 0));
        SDL_RWclose(rw);
      }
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

  Log& log_;
  double restAfterMs_;
  std::optional<sdl::SubsystemSession> audio_;
  bool mixInit_ = false;
  std::optional<MixFormat> format_;  // the first opening's, kept for every later one
  std::optional<MixerSession> mixer_;  // empty while the device rests
  Uint64 awakeUntil_ = 0;             // SDL ticks
  bool lost_ = false;                 // a wake failed and was said
  std::map<std::string, ChunkPtr> chunks_;
};

}  // namespace

std::unique_ptr<Audio::Device> makeSdlAudioDevice(Log& log, double restAfterMs) {
  auto device = std::make_unique<SdlAudioDevice>(log, restAfterMs);
  std::string error;
  if (!device->start(error)) {
    log.line("sound is off: " + error);
    return nullptr;
  }
  return device;
}

}  // namespace zorbel::engine
