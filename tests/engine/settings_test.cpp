// Tests of the settings: file, environment, defaults and secrets.
#include "engine/settings.hpp"
#include "game/product_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <random>

namespace zorbel::engine {
namespace {

namespace fs = std::filesystem;

// Checks how Settings::load puts together an environment, a JSON file and built-in defaults, and
// which lines it logs when something is unusable. A test fills env, perhaps writes a file, loads
// through the fixture, then compares values from get or require and reads the lines in
// log.history(). The environment is a map held by the fixture, so variables set on the machine
// running the tests play no part. Env and log live as long as one test, so a test that counts
// lines for each of several cases starts each case with a new log.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    static std::atomic<int> counter{0};
    // The counter keeps the tests of one process apart, the process id keeps processes running at
    // once apart, and the random number covers a process id that comes round again while an old
    // folder is still there.
    dir = fs::temp_directory_path() / ("zorbel-settings-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // Without a sink the lines are not shown, but they still reach history(), which the tests
    // read.
    log.setSink(nullptr);
  }
  ~SettingsTest() override {
    // With an error code remove_all reports a failed delete instead of throwing; an exception
    // leaving a destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Writes to the same path each time, so a second call replaces the first text. Binary mode keeps
  // the size on disk equal to text.size(), which the test of the size cap relies on, and the
  // temporary stream is closed before the path is returned.
  fs::path writeFile(const std::string& text) {
    const fs::path p = dir / "settings.json";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  Settings load(const std::optional<fs::path>& file) {
    // Stands in for the process environment. A name missing from env gives nullopt, while one set
    // to "" gives an empty string, so load can be tested with both.
    return Settings::load(game::productSettings, file, log, [this](const char* name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  }

  fs::path dir;
  Log log;
  // Empty unless a test fills it, so a test that leaves it alone runs as if no variable were set.
  std::map<std::string, std::string> env;
};

TEST_F(SettingsTest, WithoutFileOrEnvironmentOnlyThePublicDefaultsAreSet) {
  const Settings s = load(std::nullopt);
  EXPECT_EQ(s.get("packageId"), "com.Tarnwick.Zorbel");
  EXPECT_EQ(s.get("storeId"), "730519842");
  for (const char* name : {"storeAppHost", "storeWebHost", "socialWebHost", "socialPageId", "adAppIdAndroid",
                           "adAppIdIos", "trackingHost", "trackingAppIdAndroid", "trackingKeyAndroid",
                           "trackingKeyIos", "openFeintProductKey", "openFeintProductSecret", "openFeintGameId"}) {
    EXPECT_FALSE(s.get(name).has_value()) << name;
  }
  EXPECT_TRUE(s.secretValues().empty());
  // A setting that is simply absent is not worth a line at load; a line comes when require asks
  // for it.
  EXPECT_TRUE(log.history().empty());
}

TEST_F(SettingsTest, EnvironmentWinsOverFileWhichWinsOverDefaults) {
  // The bare numbers are deliberate: a JSON number is accepted and comes back as text, so 1.5 is
  // read as "1.5".
  const auto file = writeFile(R"({
    "packageId": "org.example.fromfile",
    "storeId": 123456,
    "trackingHost": "127.0.0.1:8080",
    "socialPageId": "fromfile",
    "adAppIdIos": 1.5
  })");
  env = {{"ZORBEL_STORE_ID", "999"},
         {"ZORBEL_SOCIAL_PAGE_ID", "fromenv"},
         {"ZORBEL_OPENFEINT_GAME_ID", "4242"},
         {"ZORBEL_TRACKING_HOST", ""}};  // empty: as if unset
  const Settings s = load(file);
  EXPECT_EQ(s.get("packageId"), "org.example.fromfile");
  // All three sources have a storeId here: the default 730519842, the file's 123456 and the
  // environment's 999, and the last wins.
  EXPECT_EQ(s.get("storeId"), "999");
  EXPECT_EQ(s.get("socialPageId"), "fromenv");
  EXPECT_EQ(s.get("openFeintGameId"), "4242");
  // The variable exists but is empty, so the file's value serves rather than an empty host.
  EXPECT_EQ(s.get("trackingHost"), "127.0.0.1:8080");
  EXPECT_EQ(s.get("adAppIdIos"), "1.5");
  EXPECT_TRUE(log.history().empty());
}

TEST_F(SettingsTest, EveryNameHasItsVariable) {
  // The variable names are spelled out because they do not follow from the setting names by one
  // rule: openFeintGameId has OPENFEINT as one word, while storeAppHost is split at each capital.
  const std::pair<const char*, const char*> names[] = {
      {"packageId", "ZORBEL_PACKAGE_ID"},
      {"storeId", "ZORBEL_STORE_ID"},
      {"storeAppHost", "ZORBEL_STORE_APP_HOST"},
      {"storeWebHost", "ZORBEL_STORE_WEB_HOST"},
      {"socialWebHost", "ZORBEL_SOCIAL_WEB_HOST"},
      {"socialPageId", "ZORBEL_SOCIAL_PAGE_ID"},
      {"adAppIdAndroid", "ZORBEL_AD_APP_ID_ANDROID"},
      {"adAppIdIos", "ZORBEL_AD_APP_ID_IOS"},
      {"trackingHost", "ZORBEL_TRACKING_HOST"},
      {"trackingAppIdAndroid", "ZORBEL_TRACKING_APP_ID_ANDROID"},
      {"trackingKeyAndroid", "ZORBEL_TRACKING_KEY_ANDROID"},
      {"trackingKeyIos", "ZORBEL_TRACKING_KEY_IOS"},
      {"openFeintProductKey", "ZORBEL_OPENFEINT_PRODUCT_KEY"},
      {"openFeintProductSecret", "ZORBEL_OPENFEINT_PRODUCT_SECRET"},
      {"openFeintGameId", "ZORBEL_OPENFEINT_GAME_ID"},
  };
  // Each variable holds a value made from its own setting name, such as "v-storeId", so two
  // swapped or shared variables would show up.
  for (const auto& [name, variable] : names) env[variable] = std::string("v-") + name;
  std::string json = "{";
  // The size is 1 while the text is just the opening brace, so the first pair gets no comma. Each
  // file value is "f", which tells a value read from the file from one read from the environment.
  for (const auto& [name, variable] : names) json += std::string(json.size() > 1 ? "," : "") + "\"" + name + "\":\"f\"";
  const Settings fromEnv = load(writeFile(json + "}"));
  EXPECT_TRUE(log.history().empty()) << "every name is a known file key";
  for (const auto& [name, variable] : names) EXPECT_EQ(fromEnv.get(name), std::string("v-") + name) << variable;
}

TEST_F(SettingsTest, UnusableFileGivesOneLineWithThePlaceAndDefaultsServe) {
  const struct {
    const char* name;
    std::optional<std::string> content;  // nothing: no file at all
    const char* place;                   // must appear in the line
  } cases[] = {
      {"missing", std::nullopt, "cannot be read"},
      {"syntax error on line 3", "{\n  \"storeId\": \"1\",\n  \"packageId\" \"x\"\n}", "line 3"},
      {"empty", "", "line 1"},
      {"truncated", "{\"storeId\": \"5", "byte"},
      {"array", "[\"storeId\", \"5\"]", "object"},
      {"text", "\"storeId\"", "object"},
      {"number beyond a double", "{\"storeId\": 12.5e312}", "number too large"},
  };
  for (const auto& c : cases) {
    // A new log makes the count of one line below belong to this case alone; it needs its sink
    // silenced again.
    log = Log();
    log.setSink(nullptr);
    // This name is not used by writeFile, so the case without content finds no file even after
    // other cases have written theirs.
    fs::path file = dir / "absent.json";
    if (c.content) file = writeFile(*c.content);
    const Settings s = load(file);
    ASSERT_EQ(log.history().size(), 1u) << c.name;
    const std::string& line = log.history()[0];
    EXPECT_NE(line.find(file.string()), std::string::npos) << c.name << ": " << line;
    EXPECT_NE(line.find(c.place), std::string::npos) << c.name << ": " << line;
    EXPECT_EQ(s.get("storeId"), "730519842") << c.name;
    EXPECT_EQ(s.get("packageId"), "com.Tarnwick.Zorbel") << c.name;
  }
}

TEST_F(SettingsTest, FolderInPlaceOfTheFileCannotBeRead) {
  // The path exists but is a folder, and it is reported in the same words as a missing file.
  const Settings s = load(dir);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_NE(log.history()[0].find("cannot be read"), std::string::npos) << log.history()[0];
  EXPECT_EQ(s.get("storeId"), "730519842");
}

// What is not a plain small file is refused at once: a FIFO without a writer must not hold start-up,
// nor a device or a huge file fill the memory.
TEST_F(SettingsTest, FileThatIsNotSmallAndRegularIsRefusedWithoutReadingIt) {
  const fs::path fifo = dir / "fifo.json";
  // Mode 0600 lets the owner read it, so the refusal must come from the kind of file and not from
  // its permissions.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir / "huge.json";
  {
    std::ofstream(huge) << "{}";
    // That is 1048577 bytes, one more than the cap, and the content starts with valid JSON, so
    // size is the sole reason to refuse it.
    fs::resize_file(huge, 1024 * 1024 + 1);  // sparse: costs no disk
  }
  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {huge, "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    log = Log();
    log.setSink(nullptr);
    const Settings s = load(c.file);
    ASSERT_EQ(log.history().size(), 1u) << c.file;
    const std::string& line = log.history()[0];
    EXPECT_NE(line.find(c.file.string()), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(line.find("the defaults serve"), std::string::npos) << line;
    EXPECT_EQ(s.get("storeId"), "730519842") << c.file;
  }
}

TEST_F(SettingsTest, FileOfExactlyTheCapIsRead) {
  std::string text = "{\"storeId\": \"42\"}";
  // JSON allows blanks after the value, so the padding brings the file to exactly 1048576 bytes
  // without changing what it says.
  text.resize(1024 * 1024, ' ');
  const Settings s = load(writeFile(text));
  // The message is evaluated just when the check fails, so history()[0] is not touched while the
  // history is empty.
  EXPECT_TRUE(log.history().empty()) << log.history()[0];
  EXPECT_EQ(s.get("storeId"), "42");
}

TEST_F(SettingsTest, UnknownKeysAndWrongTypesAreIgnoredWithOneLineEach) {
  const Settings s = load(writeFile(R"({
    "storeId": true,
    "socialPageId": {"id": "nested-value"},
    "trackingKeyIos": ["array-secret"],
    "colour": "blue",
    "trackingHost": "host.example",
    "packageid": "wrong case"
  })"));
  // Five of the six keys are unusable: a boolean, an object and an array where text or a number is
  // wanted, one unknown name, and packageid, which differs from a known name in case alone.
  EXPECT_EQ(log.history().size(), 5u);
  const std::string all = [&] {
    std::string out;
    for (const auto& l : log.history()) out += l + "\n";
    return out;
  }();
  for (const char* key : {"storeId", "socialPageId", "trackingKeyIos", "colour", "packageid"}) {
    EXPECT_NE(all.find(key), std::string::npos) << key << " not named in:\n" << all;
  }
  // A line names the key but leaves out its value, since a value under a mistyped key may well be
  // a secret.
  for (const char* value : {"nested-value", "array-secret", "blue", "wrong case"}) {
    EXPECT_EQ(all.find(value), std::string::npos) << value << " printed in:\n" << all;
  }
  EXPECT_EQ(s.get("storeId"), "730519842");
  EXPECT_FALSE(s.get("socialPageId").has_value());
  EXPECT_FALSE(s.get("trackingKeyIos").has_value());
  EXPECT_EQ(s.get("trackingHost"), "host.example");
  EXPECT_EQ(s.get("packageId"), "com.Tarnwick.Zorbel");
}

TEST_F(SettingsTest, RequireReportsAMissingSettingOnceByName) {
  // The misspelt variable gives no line: load can ask for a variable by name but has no way to
  // list the environment.
  env = {{"ZORBEL_ADAPP_ID_TYPO", "x"}, {"ZORBEL_AD_APP_ID_ANDROID", "ca-app-1"}};
  const Settings s = load(std::nullopt);
  EXPECT_EQ(s.require("adAppIdAndroid"), "ca-app-1");
  EXPECT_TRUE(log.history().empty());
  EXPECT_FALSE(s.require("trackingKeyIos").has_value());
  EXPECT_FALSE(s.require("trackingKeyIos").has_value());
  EXPECT_FALSE(s.require("trackingHost").has_value());
  // Three failed calls give two lines, as the second request for trackingKeyIos is not reported
  // again.
  ASSERT_EQ(log.history().size(), 2u);
  EXPECT_EQ(log.history()[0], "setting trackingKeyIos is not set");
  EXPECT_EQ(log.history()[1], "setting trackingHost is not set");
}

TEST_F(SettingsTest, SecretsAreKnownListedAndNeverLogged) {
  // Secrecy belongs to the name and does not need a value: the loads below have no file and no
  // environment. An unknown name counts as not secret.
  const std::pair<const char*, bool> secrecy[] = {
      {"trackingKeyAndroid", true},   {"trackingKeyIos", true},  {"openFeintProductKey", true},
      {"openFeintProductSecret", true}, {"trackingAppIdAndroid", false}, {"openFeintGameId", false},
      {"packageId", false},           {"trackingHost", false},   {"nonsense", false},
  };
  for (const auto& [name, secret] : secrecy) EXPECT_EQ(load(std::nullopt).isSecret(name), secret) << name;

  // Secrets in a broken file, a valid file and the environment: none may reach a line.
  const std::string fileSecret = "S3CRET-IN-FILE";
  // The secret stands just before the syntax error, where a parser message that quotes the text
  // around the error would show it.
  load(writeFile("{\"trackingKeyAndroid\": \"" + fileSecret + "\", oops}"));
  const auto file = writeFile("{\"trackingKeyAndroid\": \"" + fileSecret +
                              "\", \"openFeintProductKey\": false, \"unknownKey\": \"" + fileSecret + "\"}");
  env = {{"ZORBEL_TRACKING_KEY_IOS", "S3CRET-IN-ENV"}, {"ZORBEL_OPENFEINT_PRODUCT_SECRET", "S3CRET-OF"}};
  const Settings s = load(file);
  for (const char* name : {"trackingKeyAndroid", "trackingKeyIos", "openFeintProductKey", "openFeintProductSecret",
                           "openFeintGameId", "storeAppHost"}) {
    s.require(name);
  }
  // The lower bound keeps the loop below from passing on an empty log.
  EXPECT_GE(log.history().size(), 4u);
  for (const auto& line : log.history()) {
    for (const char* secret : {"S3CRET-IN-FILE", "S3CRET-IN-ENV", "S3CRET-OF"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // Sorted so that the comparison does not depend on the order the settings list them in. The
  // product key is missing from the result because its value in the file was false, which is not
  // usable.
  auto secrets = s.secretValues();
  std::sort(secrets.begin(), secrets.end());
  EXPECT_EQ(secrets, (std::vector<std::string>{"S3CRET-IN-ENV", "S3CRET-IN-FILE", "S3CRET-OF"}));
}

}  // namespace
}  // namespace zorbel::engine
