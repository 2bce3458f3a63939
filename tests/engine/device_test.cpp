// Tests of the data folder and the device id file.
#include "engine/device.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/log.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// Checks where the data folder is placed, how it is prepared and how a device id is kept in it,
// using real files in temporary folders. dataHome() only picks a path from the strings it is
// given; prepareDataDir() makes or refuses a folder and returns a reason on failure.
// loadOrCreateDeviceId() returns an id even when it cannot store one, and reports trouble through
// the log, whose history the tests read.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  // The mask drops the file type bits. A failed stat gives 0, which matches none of the modes
  // expected below.
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(DataHome, ComesFromTheEnvironmentOrThePasswordDatabaseAndNeverASharedFolder) {
  // The sources are tried in the order of the fields, and one that is missing or not absolute is
  // passed over. With "relative/data" and "/home/u" the first is skipped and the second gives
  // "/home/u/.local/share". Only the first source is used as it stands; the other two get the
  // suffix.
  const struct {
    const char* xdg;
    const char* home;
    const char* passwd;
    const char* expected;  // nullptr: no data home
  } cases[] = {
      {"/x/data", "/home/u", "/home/p", "/x/data"},
      {"relative/data", "/home/u", "/home/p", "/home/u/.local/share"},
      {nullptr, "/home/u", "/home/p", "/home/u/.local/share"},
      {nullptr, nullptr, "/home/p", "/home/p/.local/share"},
      {"", "", "/home/p", "/home/p/.local/share"},
      {nullptr, "relative", "/home/p", "/home/p/.local/share"},
      {nullptr, nullptr, "", nullptr},
      {nullptr, nullptr, nullptr, nullptr},
      {nullptr, "relative", "also/relative", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = dataHome(c.xdg, c.home, c.passwd);
    // Null is shown as "-", since building a std::string from a null pointer is undefined.
    const std::string name = std::string(c.xdg ? c.xdg : "-") + " " + (c.home ? c.home : "-") + " " +
                             (c.passwd ? c.passwd : "-");
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << name << " -> " << got.value_or("");
    } else {
      // Stops here on an empty result, because the next check dereferences it.
      ASSERT_TRUE(got.has_value()) << name;
      EXPECT_EQ(*got, fs::path(c.expected)) << name;
    }
  }
}

TEST(PrepareDataDir, MakesPrivateFoldersAndRefusesWhatIsNotOurs) {
  testing::TempDir dir("datadir");
  const fs::path nested = dir.path() / "a" / "b";
  // An empty result means success. The parent "a" is missing too, so both levels have to be
  // created, and both must be private.
  ASSERT_EQ(prepareDataDir(nested), std::nullopt);
  EXPECT_EQ(modeOf(dir.path() / "a"), 0700u);
  EXPECT_EQ(modeOf(nested), 0700u);
  // An existing folder is used as it is.
  fs::create_directories(dir.path() / "open");
  // Sets 0750 explicitly, so the check below shows that an existing folder's mode is not tightened
  // to 0700.
  fs::permissions(dir.path() / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(prepareDataDir(dir.path() / "open"), std::nullopt);
  EXPECT_EQ(modeOf(dir.path() / "open"), 0750u);

  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // used.
  std::ofstream(dir.path() / "file") << "x";
  const auto file = prepareDataDir(dir.path() / "file");
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(file->find("is not a folder"), std::string::npos) << *file;
  const auto under = prepareDataDir(dir.path() / "file" / "below");
  ASSERT_TRUE(under.has_value());
  EXPECT_NE(under->find("cannot create"), std::string::npos) << *under;

  const fs::path theirs = dir.path() / "theirs";
  fs::create_directories(theirs);
  // Giving a folder away normally needs root. Without that right the test is reported as skipped,
  // though the checks above have already run.
  if (::chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a folder to another user here";
  const auto refused = prepareDataDir(theirs);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("belongs to another user"), std::string::npos) << *refused;
  EXPECT_EQ(refused->find('\n'), std::string::npos);
}

class DeviceIdTest : public ::testing::Test {
 protected:
  // Turns off the output only: messages still reach history().
  DeviceIdTest() { log.setSink(nullptr); }
  fs::path file() const { return dir.path() / "device-id"; }
  testing::TempDir dir{"deviceid"};
  Log log;
};

TEST_F(DeviceIdTest, IsMadeOnceAndKeptAcrossRuns) {
  const std::string id = loadOrCreateDeviceId(dir.path(), log);
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(testing::fileText(file()), id + "\n");
  EXPECT_EQ(modeOf(file()), 0600u);
  // The second call has to find the id in the file, since a newly made one would differ.
  EXPECT_EQ(loadOrCreateDeviceId(dir.path(), log), id);
  // What is not an id is replaced.
  std::ofstream(file()) << "not an id\n";
  const std::string fresh = loadOrCreateDeviceId(dir.path(), log);
  EXPECT_NE(fresh, id);
  EXPECT_EQ(testing::fileText(file()), fresh + "\n");
  // Neither making an id nor replacing a malformed one is logged.
  EXPECT_TRUE(log.history().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file left";
}

TEST_F(DeviceIdTest, ALinkInItsPlaceIsReplacedAndWhatItPointsAtIsUntouched) {
  testing::TempDir elsewhere("deviceid-outside");
  const fs::path victim = elsewhere.path() / "victim";
  // The second content has the 36-character shape of an id, so it shows that even a well-formed id
  // is not adopted through a link.
  for (const char* content : {"precious\n", "0123abcd-0123-0123-0123-0123456789ab\n"}) {
    std::ofstream(victim) << content;
    // The first pass leaves a regular file here, and create_symlink fails if the name is taken. On
    // the first pass there is nothing to remove, which is not an error.
    fs::remove(file());
    fs::create_symlink(victim, file());
    // The log lives through both passes, so each one counts only its own message.
    const std::size_t before = log.history().size();
    const std::string id = loadOrCreateDeviceId(dir.path(), log);
    EXPECT_EQ(testing::fileText(victim), content);
    EXPECT_FALSE(fs::is_symlink(file()));
    EXPECT_EQ(testing::fileText(file()), id + "\n");
    EXPECT_NE(id + "\n", content) << "an id behind a link is not taken";
    ASSERT_EQ(log.history().size(), before + 1);
    EXPECT_NE(log.history().back().find("was a link"), std::string::npos) << log.history().back();
  }
}

TEST_F(DeviceIdTest, AnIdThatCannotBeKeptIsSaidOnce) {
  // A folder that is not empty cannot be replaced by a file, whatever the user's rights, so
  // storing the id must fail while an id is still returned.
  fs::create_directories(file() / "inside");
  const std::string id = loadOrCreateDeviceId(dir.path(), log);
  EXPECT_EQ(id.size(), 36u);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_NE(log.history()[0].find("it will change next run"), std::string::npos) << log.history()[0];
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

}  // namespace
}  // namespace zorbel::engine
