// Tests of the sound cues and of the run-time library loader.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/shared_library.hpp"
#include "temp_dir.hpp"

namespace zorbel::engine {
namespace {

// Records what it is asked to load; files named "bad*" do not load.
class FakeDevice final : public Audio::Device {
 public:
  explicit FakeDevice(std::vector<std::string>& loads) : loads_(loads) {}
  bool load(const std::filesystem::path& file) override {
    loads_.push_back(file.filename().string());
    return file.filename().string().rfind("bad", 0) != 0;
  }
  void play(const std::filesystem::path&, double) override {}

 private:
  std::vector<std::string>& loads_;
};

// A window run opens the sound device only after its first frame, when the theme's cues
// were asked for already: they are loaded into the device when it comes, and a cue that
// does not load is reported then, once.
TEST(Audio, CuesLoadedBeforeTheDeviceCameAreLoadedIntoIt) {
  testing::TempDir dir;
  for (const char* name : {"tap.mp3", "bad.mp3", "late.mp3"}) std::ofstream(dir.path() / name) << "x";
  Log log;
  log.setSink(nullptr);
  Audio audio(log);
  EXPECT_TRUE(audio.load(dir.path() / "tap.mp3"));
  EXPECT_TRUE(audio.load(dir.path() / "bad.mp3"));
  EXPECT_FALSE(audio.load(dir.path() / "absent.mp3"));
  ASSERT_EQ(log.history().size(), 1u);  // only the missing file so far
  std::vector<std::string> loads;
  audio.setDevice(std::make_unique<FakeDevice>(loads));
  EXPECT_EQ(loads, (std::vector<std::string>{"tap.mp3", "bad.mp3"}));
  ASSERT_EQ(log.history().size(), 2u);
  EXPECT_EQ(log.history()[1], "unreadable sound: " + (dir.path() / "bad.mp3").string());
  // From now on cues go to the device straight away, and none is loaded twice.
  EXPECT_TRUE(audio.load(dir.path() / "late.mp3"));
  EXPECT_EQ(loads, (std::vector<std::string>{"tap.mp3", "bad.mp3", "late.mp3"}));
}

TEST(SharedLibrary, AMissingLibrarySaysWhyAndBindsNothing) {
  SharedLibrary lib;
  std::string error;
  EXPECT_FALSE(lib.open({"libzorbel-absent.so.0", "libzorbel-absent-too.so.1"}, error));
  EXPECT_FALSE(lib.isOpen());
  EXPECT_NE(error.find("libzorbel-absent-too.so.1"), std::string::npos) << error;
  void (*fn)() = nullptr;
  EXPECT_FALSE(lib.bind(fn, "anything"));
  EXPECT_EQ(fn, nullptr);
}

}  // namespace
}  // namespace zorbel::engine
