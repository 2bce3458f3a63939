// Tests of whole-file writes and size-capped reads.
#include "engine/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// Everything in the folder but the named entries: what a write left behind.
std::vector<std::string> othersIn(const fs::path& dir, std::initializer_list<std::string> known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Compares bare names, so the caller can list known entries without the folder's path.
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  }
  return out;
}

TEST(AtomicFile, ReplacesTheTargetWholeWithItsModeAndLeavesNothingBehind) {
  testing::TempDir dir("files");
  const fs::path file = dir.path() / "id";
  std::ofstream(file) << "an older and longer content\n";
  // The old content is longer than the new, so overwriting in place without truncation would leave
  // a tail. No mode is given here, and the file must come out as 0600.
  ASSERT_EQ(writeFileAtomically(file, "new\n"), std::nullopt);
  EXPECT_EQ(testing::fileText(file), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(othersIn(dir.path(), {"id"}).empty());

  // The file already exists with 0600 and must end up as 0644: the mode comes from the call, not
  // from the file being replaced.
  ASSERT_EQ(writeFileAtomically(file, "shared\n", 0644), std::nullopt);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, ALinkAtTheTargetIsReplacedAndItsTargetUntouched) {
  testing::TempDir dir("files"), elsewhere("files-outside");
  const fs::path outside = elsewhere.path() / "victim";
  std::ofstream(outside) << "keep me\n";
  const fs::path file = dir.path() / "id";
  fs::create_symlink(outside, file);
  // Opening the path for writing would follow the link and change the outside file. A rename over
  // it replaces the link itself.
  ASSERT_EQ(writeFileAtomically(file, "id\n"), std::nullopt);
  EXPECT_EQ(testing::fileText(outside), "keep me\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(testing::fileText(file), "id\n");
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
  testing::TempDir dir("files");
  // A folder at the target: the rename fails after the bytes were written.
  const fs::path target = dir.path() / "taken";
  // The inner folder keeps the target from being empty and later proves that it was not cleared to
  // make room.
  fs::create_directories(target / "inside");
  const auto err = writeFileAtomically(target, "bytes");
  ASSERT_TRUE(err.has_value());
  // The message has to name the path the caller asked for.
  EXPECT_NE(err->find(target.string()), std::string::npos) << *err;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_TRUE(othersIn(dir.path(), {"taken"}).empty());

  // No folder to put the temporary file in.
  const auto missing = writeFileAtomically(dir.path() / "no" / "such" / "file", "bytes");
  ASSERT_TRUE(missing.has_value());
  // This fails earlier than the case above, before any bytes are written, and the reason says so
  // by mentioning the temporary file.
  EXPECT_NE(missing->find("temporary"), std::string::npos) << *missing;

  // Uncommitted: nothing replaces the target.
  std::ofstream(dir.path() / "kept") << "old";
  {
    // The block ends the object's life without a commit, so its destructor has to remove the
    // temporary file before the checks below look at the folder.
    AtomicFile half(dir.path() / "kept");
    ASSERT_TRUE(half.ok()) << half.error();
    ASSERT_TRUE(half.write("new"));
  }
  EXPECT_EQ(testing::fileText(dir.path() / "kept"), "old");
  EXPECT_TRUE(othersIn(dir.path(), {"taken", "kept"}).empty());
}

TEST(ReadSmallFile, ReadsOnlyWhatFitsAndSaysWhyNot) {
  testing::TempDir dir("files");
  std::ofstream(dir.path() / "small") << "12345";
  std::ofstream(dir.path() / "large") << std::string(100, 'x');
  fs::create_symlink(dir.path() / "small", dir.path() / "link");
  // Opening a FIFO to read normally waits for a writer. There is none here, so a plain blocking
  // open would hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "folder");

  const struct {
    const char* name;
    // The same link appears twice in the table, once followed and once refused, so only this flag
    // decides the outcome.
    bool followLinks;
    const char* bytes;  // nullptr: refused
    // A part of the expected message, looked for only when the read is refused.
    const char* why;
    // Separates a name that does not exist from one that exists but is refused; only "missing"
    // sets it.
    bool absent;
  } cases[] = {
      {"small", false, "12345", "", false},
      {"link", true, "12345", "", false},
      {"link", false, nullptr, "link", false},
      {"large", true, nullptr, "larger than 10 bytes", false},
      {"fifo", true, nullptr, "not a regular file", false},  // and it does not block
      {"folder", true, nullptr, "not a regular file", false},
      {"missing", true, nullptr, "No such file", true},
  };
  for (const auto& c : cases) {
    // The limit is 10 bytes: "small" with 5 fits, while "large" with 100 is refused whole and not
    // cut to 10.
    const SmallFile got = readSmallFile(dir.path() / c.name, 10, c.followLinks);
    if (c.bytes != nullptr) {
      ASSERT_TRUE(got.bytes.has_value()) << c.name << ": " << got.why;
      EXPECT_EQ(*got.bytes, c.bytes) << c.name;
    } else {
      EXPECT_FALSE(got.bytes.has_value()) << c.name;
      EXPECT_NE(got.why.find(c.why), std::string::npos) << c.name << ": " << got.why;
    }
    // Checked for successful reads too, where it must be false.
    EXPECT_EQ(got.absent, c.absent) << c.name;
  }
}

}  // namespace
}  // namespace zorbel::engine
