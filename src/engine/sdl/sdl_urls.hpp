// The desktop's link opener.
#pragma once
#include "engine/urls.hpp"

namespace zorbel::engine {

class Log;

// The desktop's link opener (SDL_OpenURL); false, with one line, when the system has none.
Urls::Opener makeSdlUrlOpener(Log& log);

}  // namespace zorbel::engine
