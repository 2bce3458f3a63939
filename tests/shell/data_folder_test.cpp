// The program's data folder from the outside: where it goes, and what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.hpp"

namespace zorbel::testing {
namespace {

namespace fs = std::filesystem;

// Starts the built program through a shell with a chosen environment and judges it by exit status,
// stderr and what it leaves on disk. run() sends stderr to a file in the test's temporary folder
// and loads it into err, so err describes the latest run.
class DataFolder : public ::testing::Test {
 protected:
  // Runs a headless program that quits at once, under `env` (shell-safe words); its exit status.
  int run(const std::string& env, const std::string& args) {
    const std::string cmd = "env " + env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + ZORBEL_BINARY +
                            "' --headless --script - " + args + " <<<quit >/dev/null 2>'" + (dir.path() / "err").string() +
                            "'";
    // The here-string that feeds "quit" is a bash feature and std::system uses plain sh, hence the
    // inner bash. Its command sits in double quotes, so paths may be single-quoted but must hold
    // no double quote.
    const int rc = std::system(("bash -c \"" + cmd + "\"").c_str());
    std::ifstream f(dir.path() / "err");
    std::stringstream ss;
    ss << f.rdbuf();
    err = ss.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  TempDir dir{"datafolder"};
  std::string err;
};

TEST_F(DataFolder, WithoutHomeTheDataGoesUnderXdgDataHomeMadePrivate) {
  const fs::path xdg = dir.path() / "xdg";
  ASSERT_EQ(run("-u HOME XDG_DATA_HOME='" + xdg.string() + "'", ""), 0) << err;
  const fs::path data = xdg / "Tarnwick" / "Zorbel";
  EXPECT_TRUE(fs::exists(data / "zorbel.db"));
  EXPECT_TRUE(fs::exists(data / "device-id"));
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  // 0777 drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((xdg / "Tarnwick").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataFolder, AFolderOfAnotherUserIsRefusedWithOneLine) {
  const fs::path theirs = dir.path() / "theirs";
  fs::create_directories(theirs);
  // Changing the owner normally needs root, so an ordinary user skips here.
  if (::chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
  EXPECT_EQ(run("", "--data '" + theirs.string() + "'"), 1);
  EXPECT_EQ(err, "zorbel: the data folder " + theirs.string() + " belongs to another user (uid 65534); not using it\n");
  EXPECT_TRUE(fs::is_empty(theirs)) << "nothing written there";
}

}  // namespace
}  // namespace zorbel::testing
