// Whole-or-nothing small-file writes and capped reads.
#include "engine/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zorbel::engine {

namespace {

std::string errnoText() { return std::strerror(errno); }

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, unsigned mode) : target_(std::move(target)) {
  // A dot name beside the target: same folder, so the rename never crosses a file system.
  std::string base = target_.filename().string();
  base.insert(base.begin(), '.');
  base.append(".tmp-XXXXXX");
  const std::string pattern = (folderOf(target_) / base).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // O_EXCL under mkostemp: a link planted at the temporary name is never followed.
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    fail("cannot create a temporary file in " + folderOf(target_).string() + ": " + errnoText());
    return;
  }
  temp_ = name.data();
  // mkostemp makes it 0600 whatever the umask; the mode asked for is then limited by the umask,
  // as open(2) would. Reading the umask sets it, so it is put back at once (one thread makes files).
#ifdef __EMSCRIPTEN__
  // The browser's C library keeps a umask of 0777 that its own file system never applies.
  const mode_t mask = 0;
#else
  const mode_t mask = ::umask(077);
  ::umask(mask);
#endif
  if (::fchmod(fd_, static_cast<mode_t>(mode) & ~mask) != 0)
    fail("cannot set the mode of " + temp_.string() + ": " + errnoText());
}

AtomicFile::~AtomicFile() {
  closeFd();
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::fail(std::string what) {
  if (error_.empty()) error_ = std::move(what);
}

void AtomicFile::closeFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool AtomicFile::write(std::string_view bytes) {
  if (!ok()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("cannot write " + target_.string() + ": " + (n < 0 ? errnoText() : "nothing written"));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool AtomicFile::commit() {
  if (!ok() || committed_) return ok();
  // Data first, then the name: after a crash the target is the old file or the whole new one.
  if (::fsync(fd_) != 0) {
    fail("cannot write " + target_.string() + ": " + errnoText());
    return false;
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    fail("cannot write " + target_.string() + ": " + errnoText());
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail("cannot replace " + target_.string() + ": " + errnoText());
    return false;
  }
  committed_ = true;
  // The rename itself lives in the folder; without this a crash could forget it.
  const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                               unsigned mode) {
  AtomicFile out(file, mode);
  if (out.write(bytes) && out.commit()) return std::nullopt;
  return out.error();
}

namespace {

SmallFile readUpTo(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks, std::size_t headBytes) {
  SmallFile out;
  // Non-blocking, so a FIFO with no writer cannot hold the caller.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    out.absent = errno == ENOENT;
    out.why = errno == ELOOP && !followLinks ? "it is a link" : errnoText();
    return out;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.why = errnoText();
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.why = "it is not a regular file";
    return out;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    out.why = "it is larger than " + std::to_string(maxBytes) + " bytes";
    return out;
  }
  if (headBytes == 0) {
    out.bytes.emplace();
    return out;
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.why = errnoText();
      return out;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() >= headBytes) {
      bytes.resize(headBytes);
      break;
    }
    // A file that grows while it is read is held to the same cap.
    if (bytes.size() > maxBytes) {
      out.why = "it is larger than " + std::to_string(maxBytes) + " bytes";
      return out;
    }
  }
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks) {
  return readUpTo(file, maxBytes, followLinks, SIZE_MAX);
}

SmallFile readFileHead(const std::filesystem::path& file, std::size_t maxBytes, std::size_t headBytes) {
  return readUpTo(file, maxBytes, true, headBytes);
}

}  // namespace zorbel::engine
