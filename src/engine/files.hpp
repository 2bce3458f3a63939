// Small files written whole or not at all, and read with a size cap.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorbel::engine {

// A file that replaces its target only when complete: bytes go to a fresh temporary file
// beside the target, are flushed to disk, and a rename puts them in place. A link at the
// target is replaced by the file, never written through. Whatever is not committed is removed.
class AtomicFile {
 public:
  // Creates the temporary file (mode 0600 unless given); ok() says whether it could.
  explicit AtomicFile(std::filesystem::path target, unsigned mode = 0600);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return error_.empty(); }
  // Why the last step failed ("" while all is well).
  const std::string& error() const { return error_; }
  // The temporary file, for writers that want a descriptor or a path of their own.
  int fd() const { return fd_; }
  const std::filesystem::path& tempPath() const { return temp_; }

  // Appends bytes; false with the reason on any short or failed write.
  bool write(std::string_view bytes);
  // Flushes the file to disk, renames it over the target and flushes the folder; false with the reason.
  bool commit();

 private:
  void fail(std::string what);
  void closeFd();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::string error_;
};

// Writes bytes to file through an AtomicFile; the reason when it cannot.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                               unsigned mode = 0600);

// What reading a small file gave.
struct SmallFile {
  std::optional<std::string> bytes;  // the whole content, when it could be read
  std::string why;                   // otherwise why not, for one diagnostic line
  bool absent = false;               // nothing at that path at all
};

// Reads a regular file of at most maxBytes without blocking on a FIFO or a device.
// With followLinks false a link at the path is refused, not followed.
SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks = true);

// The same checks (a regular file of at most maxBytes, opened without blocking), then only
// its first headBytes are read.
SmallFile readFileHead(const std::filesystem::path& file, std::size_t maxBytes, std::size_t headBytes);

}  // namespace zorbel::engine
