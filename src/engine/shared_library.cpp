// Opening an optional library at run time and binding its functions.
#include "engine/shared_library.hpp"

#include <dlfcn.h>

namespace zorbel::engine {

bool SharedLibrary::open(std::initializer_list<const char*> names, std::string& error) {
  if (handle_ != nullptr) return true;
#ifdef __EMSCRIPTEN__
  // The browser build is one module: its dlopen would abort the program.
  (void)names;
  error = "the browser build loads no libraries";
  return false;
#endif
  for (const char* name : names) {
    handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return true;
    const char* why = ::dlerror();
    error = why != nullptr ? why : std::string(name) + " cannot be loaded";
  }
  return false;
}

void* SharedLibrary::symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

}  // namespace zorbel::engine
