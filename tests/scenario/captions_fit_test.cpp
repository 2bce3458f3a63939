// Every screen in every language shipped, at a phone and a tablet: no caption cut even at its smallest scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "data/boxes.hpp"
#include "engine/log.hpp"
#include "engine/store/store.hpp"
#include "shell/language.hpp"
#include "temp_dir.hpp"

namespace zorbel {
namespace {

// The states the script asked for, each taken after a screenshot so that every caption has been drawn.
// In data, which may hold what earlier runs saved; --gamenet ok unless args say otherwise; with `largeText`
// the player chose large text before the run.
std::vector<nlohmann::json> statesIn(const std::filesystem::path& data, const std::string& env, const std::string& args,
                                     const std::string& script, bool largeText = false) {
  // The script and the binary's output sit in their own temporary folder, apart from data, so a
  // caller can pass the same data to several runs without one run's script or output reaching the
  // next.
  testing::TempDir dir("captions");
  std::ofstream(dir.path() / "script") << script;
  if (largeText) {
    // No run may have happened yet, so the folder has to exist before the store is opened in it.
    // The block closes before the command is built, so the store and its box go out of scope
    // before the binary opens the same file.
    std::filesystem::create_directories(data);
    engine::Log log;
    log.setSink({});
    auto store = engine::Store::open(data / "zorbel.db", log);
    engine::Box settings = store->openBox(data::settingsBox);
    settings.store("largeText", true);
    EXPECT_TRUE(settings.save());
  }
  // LC_ALL and LANGUAGE are dropped so that the caller's own locale does not decide the language.
  // env is pasted in unquoted ahead of the binary, so it must be empty or NAME=value words without
  // spaces. args come after the defaults, which lets a caller's "--gamenet fail" follow the
  // "--gamenet ok" given here.
  const std::string cmd = "env -u LC_ALL -u LANGUAGE " + env + " '" + ZORBEL_BINARY +
                          "' --headless --epoch 1700000000 --ads off --gamenet ok --data '" +
                          data.string() + "' " + args + " --script '" +
                          (dir.path() / "script").string() + "' >'" + (dir.path() / "out").string() +
                          "' 2>/dev/null";
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // After a failed run the output is still read, and callers check how many states came back.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(dir.path() / "out");
  std::vector<nlohmann::json> out;
  for (std::string line; std::getline(in, line);) {
    // With exceptions turned off, a line that is not JSON parses to a discarded value, which is no
    // object and is passed over. Objects without "widgets" are dropped too.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.contains("widgets")) out.push_back(std::move(j));
  }
  return out;
}

std::vector<nlohmann::json> statesOf(const std::string& env, const std::string& args, const std::string& script,
                                     bool largeText = false) {
  // A new folder for each call, so nothing saved by one run, such as a count of starts, changes
  // what the next one shows.
  testing::TempDir dir("captions");
  return statesIn(dir.path() / "data", env, args, script, largeText);
}

// The screens a child meets, each ending in a screenshot and a state.
const std::vector<std::pair<std::string, std::string>>& screens() {
  // These statics are built in order on the first call, each from the one before. Every step list
  // starts from a fresh launch and repeats the whole path to its screen.
  static const std::string toMenu = "wait 4400\nalert 1\nwait 300\n";
  static const std::string toLevel = toMenu + "tap Play\nwait 700\ntap Add\nwait 700\ntap Level1\nwait 1000\n";
  static const std::vector<std::pair<std::string, std::string>> list{
      {"alert", "wait 4400\n"},
      {"menu", toMenu},
      {"Game Menu", toMenu + "tap Play\nwait 700\n"},
      {"Settings", toMenu + "tap Play\nwait 700\ntap settings\nwait 700\n"},
      {"More settings", toMenu + "tap Play\nwait 700\ntap settings\nwait 700\ntap moreSettings\nwait 700\n"},
      {"Levels", toMenu + "tap Play\nwait 700\ntap Add\nwait 700\n"},
      {"New Game?", toLevel},
      {"question", toLevel + "tap beginGame\nwait 2600\n"},
      {"leaderboard", toLevel + "tap leader_button\nwait 700\n"},
      {"end of a game", toLevel + "tap beginGame\nwait 240000\n"},
  };
  return list;
}


// Gives one line per visible widget whose caption does not fit, ending in its scale, as in "at
// 0.600000". A widget without "visible" counts as hidden and one without "captionFits" as fitting,
// so widgets that report neither are passed over.
std::vector<std::string> cutCaptions(const nlohmann::json& state) {
  std::vector<std::string> out;
  for (const auto& [name, w] : state["widgets"].items())
    if (w.value("visible", false) && !w.value("captionFits", true))
      out.push_back(name + " \"" + w.value("caption", "") + "\" at " + std::to_string(w.value("captionScale", 1.0)));
  return out;
}

// Shows that captionFits can turn false at all; without this, the sweeps below could pass while
// detecting nothing. The test catalogue's xx caption for Rate_it is still cut at scale 0.6, while
// Play in the same state keeps scale 1.
TEST(CaptionsFit, ACaptionTooLongForItsButtonIsReportedCut) {
  testing::TempDir shots("shots");
  const std::string locale = std::string("ZORBEL_LOCALE_DIR=") + ZORBEL_TEST_LOCALE_DIR;
  const std::string steps = "wait 4400\nalert 1\nwait 300\ntap Play\nwait 700\nscreenshot " +
                            (shots.path() / "a.png").string() + "\nstate\n";
  const auto test = statesOf(locale, "--language xx", steps);
  ASSERT_EQ(test.size(), 1u);
  const auto& w = test[0]["widgets"];
  EXPECT_FALSE(w["Rate_it"]["captionFits"].get<bool>());
  EXPECT_DOUBLE_EQ(w["Rate_it"]["captionScale"].get<double>(), 0.6);
  EXPECT_TRUE(w["Play"]["captionFits"].get<bool>());
  EXPECT_DOUBLE_EQ(w["Play"]["captionScale"].get<double>(), 1);
  // The same screen in English: every caption whole.
  const auto english = statesOf("", "", steps);
  ASSERT_EQ(english.size(), 1u);
  EXPECT_TRUE(cutCaptions(english[0]).empty());
  EXPECT_TRUE(english[0]["widgets"]["Rate_it"]["captionFits"].get<bool>());
}

// Every screen of every language built, at a phone and a tablet, with text of the size made or large.
void everyScreen(bool largeText) {
  std::vector<std::string> languages{"en"};
  std::string skipped;
  const std::filesystem::path locale = shell::findLocaleDir(nullptr, ZORBEL_TEST_ASSET_DIR);
  for (const auto& lang : shell::shippedLanguages()) {
    // A language whose catalogue is not built is named on standard output and left out rather than
    // failed. English is in the list from the start and needs no catalogue here.
    if (std::filesystem::is_regular_file(shell::cataloguePath(locale, lang)))
      languages.push_back(lang);
    else
      skipped += " " + lang;
  }
  if (!skipped.empty()) std::cout << "no catalogue built, skipped:" << skipped << "\n";
  testing::TempDir shots("shots");
  for (const auto& lang : languages) {
    for (const char* device : {"iphone", "ipad"}) {
      // One run per screen: each starts from the same fresh data.
      for (const auto& [name, steps] : screens()) {
        SCOPED_TRACE(lang + " " + device + " " + name);
        const auto states = statesOf("ZORBEL_LOCALE_DIR=" + locale.string(),
                                     std::string("--language ") + lang + " --device " + device,
                                     steps + "screenshot " + (shots.path() / "s.png").string() + "\nstate\n",
                                     largeText);
        // ASSERT leaves everyScreen at once, since states[0] would not exist. The trace above
        // names the language, device and screen that stopped the sweep.
        ASSERT_EQ(states.size(), 1u);
        // Guards against a run that fell back to another language: its captions might all fit and
        // prove nothing about lang. The text scale below is checked for the same reason.
        EXPECT_EQ(states[0]["language"], lang);
        EXPECT_EQ(states[0]["globals"]["textScale"].get<double>(), largeText ? 1.25 : 1.0);
        const auto cut = cutCaptions(states[0]);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
      }
    }
  }
  // Skipping comes after the loops, so the English screens have been checked by then and any
  // failure among them still fails the test.
  if (languages.size() == 1) GTEST_SKIP() << "no catalogue of another language yet: English only was checked";
}

TEST(CaptionsFit, EveryScreenInEveryLanguageAtAPhoneAndATablet) { everyScreen(false); }

TEST(CaptionsFit, EveryScreenInEveryLanguageWithLargeText) { everyScreen(true); }

TEST(CaptionsFit, EveryAlertInEveryLanguageWrapsWithinItsBox) {
  const std::filesystem::path locale = shell::findLocaleDir(nullptr, ZORBEL_TEST_ASSET_DIR);
  std::vector<std::string> languages{"en"};
  for (const auto& lang : shell::shippedLanguages())
    if (std::filesystem::is_regular_file(shell::cataloguePath(locale, lang))) languages.push_back(lang);
  const std::string env = "ZORBEL_LOCALE_DIR=" + locale.string();
  // Two alerts are dismissed here, where screens() dismisses one, because the fourth start brings
  // up both the rating prompt and the failed login.
  const std::string toLevel = "alert 1\nwait 300\nalert 1\nwait 300\ntap Play\nwait 700\ntap Add\nwait 700\ntap Level1\nwait 1000\n";
  for (const auto& lang : languages) {
    SCOPED_TRACE(lang);
    // One folder per language, shared by its four runs, because the rating prompt depends on the
    // starts already recorded there. A fresh folder for each run would never reach the fourth
    // start.
    testing::TempDir data("alerts");
    std::vector<nlohmann::json> states;
    // Logged in on the first three starts; on the fourth the rating prompt, the login failed, and the
    // leaderboard asked for while offline.
    for (int run = 0; run < 3; ++run)
      for (auto& st : statesIn(data.path(), env, "--language " + lang, "wait 4400\nstate\n")) states.push_back(st);
    for (auto& st : statesIn(data.path(), env, "--language " + lang + " --gamenet fail",
                             "wait 4400\nstate\n" + toLevel + "tap leader_button\nwait 700\nstate\n"))
      states.push_back(st);
    std::set<std::string> titles;
    for (const auto& st : states) {
      // Alerts and their layouts are matched by index below, so the two lists must be equally
      // long.
      ASSERT_EQ(st["alertLayout"].size(), st["alerts"].size());
      for (std::size_t i = 0; i < st["alerts"].size(); ++i) {
        const auto& a = st["alerts"][i];
        const auto& lines = st["alertLayout"][i];
        titles.insert(a["title"].get<std::string>());
        EXPECT_TRUE(lines["textFits"].get<bool>()) << a.dump() << lines.dump();
        EXPECT_FALSE(lines["titleLines"].empty()) << a.dump();
      }
    }
    // Proves that each expected alert came up: logged in, rating prompt, login failed and
    // leaderboard offline. Repeats collapse in the set, so the three logged-in starts add one
    // title. Two alerts translated to the same title would also lower the count.
    EXPECT_EQ(titles.size(), 4u) << ::testing::PrintToString(titles);
  }
}

}  // namespace
}  // namespace zorbel
