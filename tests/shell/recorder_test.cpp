// Tests of the --record header and its reading back.
#include "shell/recorder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace zorbel::shell {
namespace {

// Checks that options written into a recording's header come back unchanged, both through Recorder
// and from a header typed out by hand. linesOf() splits the file so that the first test can also
// see its raw layout.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Recorder, HeaderGivesBackEveryValueWhateverItHolds) {
  testing::TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"--epoch", "5", "--platform", "iPhone OS"},
      {"--platform", "x\nstate"},  // a newline must not make a command of the rest
      {"--config", "/a b/%20 \"q\" {}\\/\t\r.json", "--url-fail", "#!zorbel"},
      {"--platform", "\xc3\xa9t\xc3\xa9"},
  };
  // The cases share one file name, so the line count below also shows that opening replaces the
  // previous recording.
  for (const auto& options : cases) {
    SCOPED_TRACE(options.back());
    const auto file = dir.path() / "rec.txt";
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(file, options, error)) << error;
    recorder.finish(0);
    EXPECT_EQ(scriptHeaderOptions(file), options);
    const auto lines = linesOf(file);
    // Written raw, the newline in "x\nstate" would give three lines. The assertion also guards the
    // index below.
    ASSERT_EQ(lines.size(), 2u) << "the header stays one line";
    EXPECT_EQ(lines[1], "state");
  }
}

TEST(Recorder, HeaderOfEarlierRecordingsIsStillRead) {
  testing::TempDir dir;
  const auto file = dir.path() / "old.txt";
  std::ofstream(file) << "#!zorbel --epoch 1700000123 --platform iPhone%20OS --config /tmp/a%25b.json\nstate\n";
  // %20 comes back as a space and %25 as a percent sign, so "a%25b" reads as "a%b".
  EXPECT_EQ(scriptHeaderOptions(file),
            (std::vector<std::string>{"--epoch", "1700000123", "--platform", "iPhone OS", "--config", "/tmp/a%b.json"}));
}

}  // namespace
}  // namespace zorbel::shell
