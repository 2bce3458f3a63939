// Running a piece of a test in a child process: limits and identity changes stay there.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zorbel::testing {

// Runs body in a child process; its answer, "" meaning it passed.
inline std::string inChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    const std::string result = body();
    const ssize_t w = ::write(fds[1], result.data(), result.size());
    (void)w;
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child died: " + out;
  return out;
}

// Runs body in a child that may read `folder` but not write it (root gives up its rights
// first, since it ignores permissions): its answer, "" when all went well, or "skip" where
// the folder stays writable; the folder is writable again afterwards.
inline std::string inReadOnlyFolder(const std::filesystem::path& folder, const std::function<std::string()>& body) {
  namespace fs = std::filesystem;
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::string result = inChild([&]() -> std::string {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "cannot drop root";
    if (std::ofstream(folder / "probe")) return "skip";
    return body();
  });
  fs::permissions(folder, fs::perms::owner_all);
  return result;
}

}  // namespace zorbel::testing
