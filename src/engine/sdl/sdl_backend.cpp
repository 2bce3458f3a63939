#include <SDL.h>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/backend.hpp"
#include "engine/log.hpp"

namespace zorbel::engine {

std::unique_ptr<Backend> makeSdlBackend(const BackendOptions&, Assets&, Log&, std::string& error) {
  error = "the SDL backend is not ready yet";
  return nullptr;
}

std::unique_ptr<Audio::Device> makeSdlAudioDevice(Log&) { return nullptr; }

}  // namespace zorbel::engine
