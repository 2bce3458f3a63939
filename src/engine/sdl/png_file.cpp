// Writing a surface as a PNG that replaces the target only when whole.
#include "engine/sdl/png_file.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine/files.hpp"
#include "engine/sdl/sdl_handles.hpp"

namespace zorbel::engine::sdl {

namespace {

// An SDL stream that appends what is written to a string, so that every byte of the file
// goes through one checked write: SDL's file streams drop the error of their final flush.
struct MemoryStream {
  static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(text(rw).size()); }
  static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only asking where the end is; encoders write straight through.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return size(rw);
    return SDL_SetError("seek on a memory stream");
  }
  static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  static size_t write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    text(rw).append(static_cast<const char*>(data), size * count);
    return count;
  }
  static int close(SDL_RWops*) { return 0; }
  static std::string& text(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }
};

struct RwDeleter {
  void operator()(SDL_RWops* rw) const { SDL_FreeRW(rw); }
};

}  // namespace

bool savePngWhole(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  struct stat info {};
  // A device, FIFO or folder at the name is no screenshot to replace (and /dev/full must stay a device).
  if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    error = "cannot write " + file.string() + ": it is not a regular file";
    return false;
  }
  std::string png;
  const std::unique_ptr<SDL_RWops, RwDeleter> stream(SDL_AllocRW());
  if (!stream) {
    error = "cannot write " + file.string() + ": " + lastError();
    return false;
  }
  stream->size = &MemoryStream::size;
  stream->seek = &MemoryStream::seek;
  stream->read = &MemoryStream::read;
  stream->write = &MemoryStream::write;
  stream->close = &MemoryStream::close;
  stream->type = SDL_RWOPS_UNKNOWN;
  stream->hidden.unknown.data1 = &png;
  if (IMG_SavePNG_RW(surface, stream.get(), 0) != 0) {
    error = "cannot write " + file.string() + ": " + lastError();
    return false;
  }
  AtomicFile out(file, 0644);
  if (!out.write(png) || !out.commit()) {
    error = out.error();
    return false;
  }
  return true;
}

}  // namespace zorbel::engine::sdl
