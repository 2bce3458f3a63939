// The texts' language: --language and the environment as gettext reads them, the fallbacks, the program's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "engine/text/text.hpp"
#include "shell/cli.hpp"
#include "shell/language.hpp"
#include "temp_dir.hpp"

namespace zorbel::shell {
namespace {

// Joins the two halves of the choice without touching the real environment: askedLanguages turns
// the flag and the variables into candidates, and pickLanguage takes a shipped one.
std::string pick(const std::optional<std::string>& flag, const std::map<std::string, std::string>& env) {
  const auto asked = askedLanguages(flag, [&](const char* name) -> const char* {
    const auto it = env.find(name);
    // An unset variable is a null pointer, as with getenv. The text of a set one belongs to the
    // map, which outlives the call.
    return it == env.end() ? nullptr : it->second.c_str();
  });
  // The pretended set of shipped languages. English is not in it, since it is the answer when
  // nothing else fits.
  return pickLanguage(asked, [](const std::string& code) { return code == "fr" || code == "pt_BR" || code == "sr@latin"; });
}

TEST(Language, TheFlagOrTheEnvironmentPicksAShippedLanguage) {
  struct Case {
    const char* name;
    std::optional<std::string> flag;
    std::map<std::string, std::string> env;
    const char* want;
  } cases[] = {
      {"nothing set is English", {}, {}, "en"},
      {"LANG", {}, {{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {"LC_MESSAGES over LANG", {}, {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "pt_BR.UTF-8"}}, "pt_BR"},
      {"LC_ALL over LC_MESSAGES", {}, {{"LC_ALL", "fr_CA.UTF-8"}, {"LC_MESSAGES", "pt_BR"}}, "fr"},
      {"LANGUAGE's first shipped", {}, {{"LANG", "fr_FR"}, {"LANGUAGE", "de:pt_BR:fr"}}, "pt_BR"},
      {"LANGUAGE ignored under C", {}, {{"LC_ALL", "C"}, {"LANGUAGE", "fr"}}, "en"},
      {"LANGUAGE ignored under C.UTF-8", {}, {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, "en"},
      {"English in LANGUAGE ends the search", {}, {{"LANG", "fr_FR"}, {"LANGUAGE", "en_GB:fr"}}, "en"},
      {"a modifier kept, then dropped", {}, {{"LANG", "sr_RS.UTF-8@latin"}}, "sr@latin"},
      {"a path is no language", {}, {{"LANG", "../../fr"}}, "en"},
      {"pt alone is not pt_BR", {}, {{"LANG", "pt_PT.UTF-8"}}, "en"},
      {"the flag wins", std::string("fr"), {{"LANG", "pt_BR.UTF-8"}}, "fr"},
      {"the flag with a country", std::string("fr_BE"), {}, "fr"},
      {"the flag, not shipped, is English", std::string("de"), {{"LANG", "fr_FR"}}, "en"},
      {"the flag as en", std::string("en"), {{"LANG", "fr_FR"}}, "en"},
  };
  // Some cases traced: "de:pt_BR:fr" skips de, which is not shipped, and stops at pt_BR before
  // reaching fr. "fr_CA.UTF-8" loses its encoding and country and ends as fr. "pt_PT.UTF-8" comes
  // down to pt, which is not pt_BR, so English remains.
  for (const auto& c : cases) EXPECT_EQ(pick(c.flag, c.env), c.want) << c.name;
}

TEST(Language, TheFlagTakesOnlyACodesCharacters) {
  struct Case {
    const char* value;
    bool ok;
  } cases[] = {{"fr", true},       {"pt_BR", true},    {"sr@latin", true}, {"de_DE.UTF-8", false},
               {"", false},        {"fr;rm", false},   {"../etc", false},  {"fr FR", false},
               {"pt-BR", false},   {"fr/x", false},    {"é", false}};
  for (const auto& c : cases) {
    // The flag is stricter than the environment: "de_DE.UTF-8" is refused here although LANG may
    // carry such a value. Being shipped is not asked at this point, only the characters.
    const auto parsed = parseCli({"--language", c.value});
    EXPECT_EQ(std::holds_alternative<CliOptions>(parsed), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(std::get<CliOptions>(parsed).language, c.value);
    } else {
      // One line: the usage cannot help with a wrong code.
      EXPECT_FALSE(std::get<CliError>(parsed).withUsage) << c.value;
    }
  }
  EXPECT_TRUE(std::holds_alternative<CliError>(parseCli({"--language"})));
  EXPECT_EQ(std::get<CliOptions>(parseCli({"--language=pt_BR"})).language, "pt_BR");
}

TEST(Language, ACatalogueThatCannotBeReadLeavesEnglishWithOneLine) {
  testing::TempDir dir("locale");
  const std::filesystem::path test = ZORBEL_TEST_LOCALE_DIR;
  // An output stream does not create folders, so the place where cataloguePath will point has to
  // exist first.
  std::filesystem::create_directories(dir.path() / "cut" / "LC_MESSAGES");
  {
    std::ifstream in(cataloguePath(test, "xx"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of a good catalogue: its start is intact, but what the start refers to is partly gone.
    std::ofstream(cataloguePath(dir.path(), "cut"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  struct Case {
    const char* language;
    std::filesystem::path dir;
    const char* inLine;  // empty: no line
    const char* want;
  } cases[] = {{"xx", test, "", "xx"},
               {"yy", test, "a catalogue of coreutils", "en"},
               {"cut", dir.path(), "truncated", "en"},
               {"zz", test, "no catalogue at", "en"},
               {"en", test, "", "en"}};
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // Returns the language really in use and hands each complaint to the callback, so both the
    // fallback and its single line can be checked.
    EXPECT_EQ(useLanguage(c.language, c.dir, [&](const std::string& l) { lines.push_back(l); }), c.want) << c.language;
    if (std::string(c.inLine).empty()) {
      EXPECT_TRUE(lines.empty()) << c.language;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.language;
      EXPECT_NE(lines[0].find(c.inLine), std::string::npos) << lines[0];
    }
    // tr takes no language argument and reads what useLanguage has set. The good "xx" comes first,
    // so the cases after it also prove that a failed change drops the Polish-looking text instead
    // of keeping it.
    EXPECT_EQ(engine::tr("Play"), std::string(c.want) == "xx" ? "Zagraj" : "Play") << c.language;
  }
  // The chosen language outlives this test, so it is set back to English for whatever runs later
  // in the same process.
  useLanguage("en", test, [](const std::string&) {});
}

TEST(Language, FoundBesideTheAssetsUnlessTheVariableSaysWhere) {
  EXPECT_EQ(findLocaleDir(nullptr, "/usr/share/zorbel"), "/usr/share/locale");
  // An empty variable counts as unset. The folder is then the neighbour of the assets: /b/assets
  // gives /b/locale.
  EXPECT_EQ(findLocaleDir("", "/b/assets"), "/b/locale");
  EXPECT_EQ(findLocaleDir("/x", "/b/assets"), "/x");
  EXPECT_EQ(cataloguePath("/usr/share/locale", "pt_BR"), "/usr/share/locale/pt_BR/LC_MESSAGES/zorbel.mo");
}

// ---- the program ----

struct GameRun {
  int status;
  std::string out, err;
};

GameRun runGame(const std::string& env, const std::string& args, const std::string& script) {
  testing::TempDir dir("language");
  std::ofstream(dir.path() / "script") << script;
  // LC_ALL and LANGUAGE are removed because they would outrank the LANG of a case. The case's own
  // settings follow the removals, so a case can still set either one.
  const std::string cmd = "env -u LC_ALL -u LANGUAGE " + env + " '" + ZORBEL_BINARY + "' --headless --epoch 1700000000 --data '" +
                          (dir.path() / "data").string() + "' --gamenet silent " + args + " --script '" +
                          (dir.path() / "script").string() + "' >'" + (dir.path() / "out").string() + "' 2>'" +
                          (dir.path() / "err").string() + "'";
  const int rc = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  // Both files are read into the result before the temporary folder goes away with dir at the end
  // of the function.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir.path() / "out"), slurp(dir.path() / "err")};
}

nlohmann::json lastState(const std::string& out) {
  // Finds the last line that starts an object. For "{a}\n{b}\n" the search starts at 6, finds the
  // break at 3 and parses from 4. With one line there is no match, and parsing starts at 0.
  const auto start = out.rfind("\n{", out.size() - 2);
  return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
}

std::string captionOf(const nlohmann::json& state, const std::string& name) {
  const auto& widgets = state["widgets"];
  // Indexing a constant JSON object with a missing key is not allowed, so the name is checked
  // first. The text returned instead shows in the failure message which widget was absent.
  if (!widgets.contains(name)) return "(no widget " + name + ")";
  return widgets[name].value("caption", "");
}

TEST(LanguageProgram, StateNamesTheLanguageInUseAndTheScreensShowIt) {
  const std::string locale = std::string("ZORBEL_LOCALE_DIR=") + ZORBEL_TEST_LOCALE_DIR;
  // The wait lets the game get as far as the screen with the Play button before its state is read.
  // The widget's name stays "Play" in every language; only its caption is translated.
  const std::string script = "wait 4400\nstate\n";
  struct Case {
    std::string env, args, want, play, err;
  } cases[] = {
      {locale, "--language xx", "xx", "Zagraj", ""},
      {locale + " LANG=xx_XX.UTF-8", "", "xx", "Zagraj", ""},
      // A language not shipped at all falls back without a word (de is shipped: its catalogue missing here is said).
      {locale + " LANG=xx_XX.UTF-8", "--language eo", "en", "Play", ""},
      {locale, "--language de", "en", "Play", "language de: no catalogue"},
      {locale, "--language yy", "en", "Play", "a catalogue of coreutils"},
      {locale + " LC_ALL=C LANGUAGE=xx", "", "en", "Play", ""},
  };
  for (const auto& c : cases) {
    const GameRun r = runGame(c.env, c.args, script);
    ASSERT_EQ(r.status, 0) << c.args << r.err;
    const auto state = lastState(r.out);
    EXPECT_EQ(state["language"], c.want) << c.env << " " << c.args;
    EXPECT_EQ(captionOf(state, "Play"), c.play) << c.env << " " << c.args;
    if (c.err.empty()) {
      // The word must not occur anywhere on standard error, so a silent fallback really has to be
      // silent.
      EXPECT_EQ(r.err.find("language"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
}

TEST(LanguageProgram, ABadCodeIsRefusedWithOneLineAndStatusTwo) {
  // The single quotes keep the shell from ending the command at the semicolon, so the program
  // itself gets to see and refuse the value.
  const GameRun r = runGame("", "--language 'fr;x'", "state\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  // One line and no usage, as the parser's withUsage flag asks for a bad code.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("--language"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zorbel::shell
