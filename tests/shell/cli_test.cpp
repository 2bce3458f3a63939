// Tests of the command line: accepted and refused options and the program's answers.
#include "shell/cli.hpp"

#include "game/product_settings.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorbel::shell {
namespace {

using Args = std::vector<std::string>;

// ---- options ----

CliOptions parsedOk(const Args& args) {
  // The result holds either the options or a CliError, and get_if gives a null pointer when it is
  // not the error. A refusal marks the test as failed and shows the parser's message.
  auto r = parseCli(args);
  if (auto* err = std::get_if<CliError>(&r)) {
    ADD_FAILURE() << "refused: " << err->message;
    // ADD_FAILURE does not leave the function, and the ASSERT macros cannot be used in one that
    // returns a value. The caller therefore goes on with default options, but the test has already
    // failed.
    return {};
  }
  return std::get<CliOptions>(r);
}

// Pins what an empty command line means. The table of accepted options relies on it: a case such
// as adsOff expects the same value as the default, so it proves that the option is accepted, not
// that it changes anything.
TEST(Cli, NoOptionsGiveTheDefaults) {
  const CliOptions o = parsedOk({});
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.gallery);
  EXPECT_FALSE(o.softwareRenderer);
  // These fields are optionals so that "not given" stays distinct from a given value. An epoch of
  // 0 is a real choice, which the epochZero case expects to be kept.
  EXPECT_FALSE(o.script.has_value());
  EXPECT_FALSE(o.epoch.has_value());
  EXPECT_FALSE(o.data.has_value());
  EXPECT_FALSE(o.config.has_value());
  EXPECT_EQ(o.device, "simulator");
  EXPECT_FALSE(o.platform.has_value());
  EXPECT_FALSE(o.simulator.has_value());
  EXPECT_FALSE(o.screen.has_value());
  EXPECT_FALSE(o.window.has_value());
  EXPECT_TRUE(o.urlFail.empty());
  EXPECT_EQ(o.gamenet, "ok");
  EXPECT_FALSE(o.ads);
  EXPECT_FALSE(o.debug);
  EXPECT_FALSE(o.record.has_value());
}

// One accepted command line. The name becomes the end of the test's name, so it must be unique in
// the table and made of letters, digits or underscores; check looks only at the fields the case is
// about.
struct Good {
  const char* name;
  Args args;
  std::function<void(const CliOptions&)> check;
};
// GoogleTest finds this by the argument's type. Without it a failing case would be shown as a dump
// of the struct's bytes.
void PrintTo(const Good& g, std::ostream* os) { *os << g.name; }

class CliAccepts : public ::testing::TestWithParam<Good> {};

// If the arguments are refused, check still runs, on default options. The failure recorded by
// parsedOk keeps such a case from passing by luck.
TEST_P(CliAccepts, TheOptionSetsItsValue) { GetParam().check(parsedOk(GetParam().args)); }

using O = const CliOptions&;
// Both spellings are covered, "--opt value" and "--opt=value". The inline form splits at the first
// equals sign, so "--data=/tmp/z=data" gives "/tmp/z=data". For a repeated single value the last
// one wins: deviceSimulator sets ipad first, so that ending at the default proves something. The
// limits are inclusive, as 16x16384 and a pixel ratio of 8 show, and --script may come before the
// --headless it needs.
INSTANTIATE_TEST_SUITE_P(
    Options, CliAccepts,
    ::testing::Values(
        Good{"help", {"--help"}, [](O o) { EXPECT_TRUE(o.help); }},
        Good{"helpShort", {"-h"}, [](O o) { EXPECT_TRUE(o.help); }},
        Good{"version", {"--version"}, [](O o) { EXPECT_TRUE(o.version); }},
        Good{"headless", {"--headless"}, [](O o) { EXPECT_TRUE(o.headless); }},
        Good{"scriptFile", {"--headless", "--script", "run.txt"}, [](O o) { EXPECT_EQ(o.script, "run.txt"); }},
        Good{"scriptStdin", {"--script", "-", "--headless"}, [](O o) { EXPECT_EQ(o.script, "-"); }},
        Good{"epoch", {"--epoch", "1700000000"}, [](O o) { EXPECT_EQ(o.epoch, 1700000000); }},
        Good{"epochZero", {"--epoch", "0"}, [](O o) { EXPECT_EQ(o.epoch, 0); }},
        Good{"data", {"--data", "/tmp/z data"}, [](O o) { EXPECT_EQ(o.data, std::filesystem::path("/tmp/z data")); }},
        Good{"config", {"--config", "c.json"}, [](O o) { EXPECT_EQ(o.config, std::filesystem::path("c.json")); }},
        Good{"deviceIphone", {"--device", "iphone"}, [](O o) { EXPECT_EQ(o.device, "iphone"); }},
        Good{"deviceIpad", {"--device", "ipad"}, [](O o) { EXPECT_EQ(o.device, "ipad"); }},
        Good{"deviceAndroid", {"--device", "android"}, [](O o) { EXPECT_EQ(o.device, "android"); }},
        Good{"deviceAndroidTablet", {"--device", "android-tablet"},
             [](O o) { EXPECT_EQ(o.device, "android-tablet"); }},
        Good{"deviceDesktop", {"--device", "desktop"}, [](O o) { EXPECT_EQ(o.device, "desktop"); }},
        Good{"deviceSimulator", {"--device", "ipad", "--device", "simulator"},
             [](O o) { EXPECT_EQ(o.device, "simulator"); }},
        Good{"platform", {"--platform", "Android"}, [](O o) { EXPECT_EQ(o.platform, "Android"); }},
        Good{"simulatorOn", {"--simulator", "on"}, [](O o) { EXPECT_EQ(o.simulator, true); }},
        Good{"simulatorOff", {"--simulator", "off"}, [](O o) { EXPECT_EQ(o.simulator, false); }},
        Good{"screen", {"--screen", "768x1024"},
             [](O o) { EXPECT_EQ(o.screen, (std::pair<int, int>{768, 1024})); }},
        Good{"screenLimits", {"--screen", "16x16384"},
             [](O o) { EXPECT_EQ(o.screen, (std::pair<int, int>{16, 16384})); }},
        Good{"pixelRatio", {"--pixel-ratio", "3"}, [](O o) { EXPECT_EQ(o.pixelRatio, 3.0); }},
        Good{"pixelRatioFraction", {"--pixel-ratio=2.625"}, [](O o) { EXPECT_EQ(o.pixelRatio, 2.625); }},
        Good{"pixelRatioLimit", {"--pixel-ratio", "8"}, [](O o) { EXPECT_EQ(o.pixelRatio, 8.0); }},
        Good{"pixelRatioUnset", {}, [](O o) { EXPECT_FALSE(o.pixelRatio); }},
        Good{"reducedMotionOn", {"--reduced-motion", "on"}, [](O o) { EXPECT_TRUE(o.reducedMotion); }},
        Good{"reducedMotionOff", {"--reduced-motion=off"}, [](O o) { EXPECT_FALSE(o.reducedMotion); }},
        Good{"reducedMotionUnset", {}, [](O o) { EXPECT_FALSE(o.reducedMotion); }},
        Good{"window", {"--window", "320x480"}, [](O o) { EXPECT_EQ(o.window, (std::pair<int, int>{320, 480})); }},
        Good{"software", {"--software"}, [](O o) { EXPECT_TRUE(o.softwareRenderer); }},
        Good{"fullRedraw", {"--full-redraw"}, [](O o) { EXPECT_TRUE(o.fullRedraw); }},
        Good{"sdlBlits", {"--sdl-blits"}, [](O o) { EXPECT_TRUE(o.sdlBlits); }},
        Good{"gallery", {"--gallery"}, [](O o) { EXPECT_TRUE(o.gallery); }},
        Good{"urlFailRepeats", {"--url-fail", "mailto", "--url-fail", "https"},
             [](O o) { EXPECT_EQ(o.urlFail, (std::vector<std::string>{"mailto", "https"})); }},
        Good{"gamenetFail", {"--gamenet", "fail"}, [](O o) { EXPECT_EQ(o.gamenet, "fail"); }},
        Good{"gamenetSilent", {"--gamenet", "silent"}, [](O o) { EXPECT_EQ(o.gamenet, "silent"); }},
        Good{"gamenetOk", {"--gamenet", "ok"}, [](O o) { EXPECT_EQ(o.gamenet, "ok"); }},
        Good{"adsOff", {"--ads", "off"}, [](O o) { EXPECT_FALSE(o.ads); }},
        Good{"adsOn", {"--ads", "off", "--ads", "on"}, [](O o) { EXPECT_TRUE(o.ads); }},
        Good{"adsOnInline", {"--ads=on"}, [](O o) { EXPECT_TRUE(o.ads); }},
        Good{"dataInline", {"--data=/tmp/z=data"},
             [](O o) { EXPECT_EQ(o.data, std::filesystem::path("/tmp/z=data")); }},
        Good{"epochInline", {"--epoch=1700000000"}, [](O o) { EXPECT_EQ(o.epoch, 1700000000); }},
        Good{"screenInline", {"--screen=768x1024"},
             [](O o) { EXPECT_EQ(o.screen, (std::pair<int, int>{768, 1024})); }},
        Good{"scriptInline", {"--headless", "--script=-"}, [](O o) { EXPECT_EQ(o.script, "-"); }},
        Good{"inlineThenSpaced", {"--device=ipad", "--gamenet", "fail", "--url-fail=mailto", "--url-fail", "https"},
             [](O o) {
               // Mixes the two spellings in one command line. An inline option must not swallow
               // the argument after it, and both --url-fail values must land in one list in the
               // order given.
               EXPECT_EQ(o.device, "ipad");
               EXPECT_EQ(o.gamenet, "fail");
               EXPECT_EQ(o.urlFail, (std::vector<std::string>{"mailto", "https"}));
             }},
        Good{"inlineValueLooksLikeAnOption", {"--platform=--headless"}, [](O o) {
               // After an equals sign the text is a value even when it starts with two dashes. The
               // second check proves that it was not read as an option as well.
               EXPECT_EQ(o.platform, "--headless");
               EXPECT_FALSE(o.headless);
             }},
        Good{"reportHtml", {"--report", "p/Week.HTML"},
             [](O o) { EXPECT_EQ(o.report, std::filesystem::path("p/Week.HTML")); }},
        Good{"reportCsv", {"--report", "a.csv"}, [](O o) { EXPECT_EQ(o.report, std::filesystem::path("a.csv")); }},
        Good{"reportOfAClass", {"--report", "c.html", "--data", "Ana=/d/a", "--data", "/d/ben/", "--data", "./x=y"},
             [](O o) {
               // An assertion that ends the check here, because the indexes below would read past
               // the end of a shorter list.
               ASSERT_EQ(o.dataFolders.size(), 3u);
               // In a report, "Ana=/d/a" splits into the name Ana and the folder /d/a.
               EXPECT_EQ(o.dataFolders[0].name, "Ana");
               EXPECT_EQ(o.dataFolders[0].dir, std::filesystem::path("/d/a"));
               // The value is "/d/ben/". Its trailing slash leaves an empty last path component,
               // so the name has to come from the component before it.
               EXPECT_EQ(o.dataFolders[1].name, "ben");  // a bare folder goes by its own name
               // An equals sign alone does not make a name: in "./x=y" a slash comes before it,
               // and the whole value stays a folder called x=y. A split would have given "./x" and
               // "y".
               EXPECT_EQ(o.dataFolders[2].name, "x=y");
               EXPECT_EQ(o.dataFolders[2].dir, std::filesystem::path("./x=y"));
               // The single data field is still filled in a report, with the last --data given.
               EXPECT_EQ(o.data, std::filesystem::path("./x=y"));
             }},
        // Outside a report the value is the folder, as it always was.
        Good{"gameInAFolderWithAnEqualsSign", {"--data", "Ana=/d/a"},
             [](O o) { EXPECT_EQ(o.data, std::filesystem::path("Ana=/d/a")); }},
        Good{"reportOptions",
             {"--report", "g.csv", "--games", "--excel", "--fluency", "2.5", "--since", "2024-02-29", "--until",
              "2024-03-01"},
             [](O o) {
               EXPECT_TRUE(o.games);
               EXPECT_TRUE(o.excel);
               EXPECT_EQ(o.fluencySeconds, 2.5);
               // Worked out: 54 years of 365 days plus 13 leap days make 19723 for 2024-01-01; 31
               // days of January and 28 of February bring 2024-02-29 to 19782. The next day is
               // March 1st, 19783, so the pair also checks the step over a leap day.
               EXPECT_EQ(o.since, 19782);  // days from 1970-01-01
               EXPECT_EQ(o.until, 19783);
             }},
        Good{"fluencyEnds", {"--report", "r.html", "--fluency", "1", "--fluency=15"},
             [](O o) { EXPECT_EQ(o.fluencySeconds, 15); }},
        Good{"oneDay", {"--report", "r.html", "--since", "2023-11-15", "--until", "2023-11-15"},
             [](O o) { EXPECT_EQ(o.since, o.until); }},
        Good{"record", {"--record", "touches.txt"},
             [](O o) { EXPECT_EQ(o.record, std::filesystem::path("touches.txt")); }},
        Good{"everything",
             {"--headless", "--script", "-", "--epoch", "5", "--data", "d", "--device", "android", "--platform",
              "Android", "--simulator", "on", "--screen", "480x800"},
             [](O o) {
               // Many options at once, to show that reading one does not disturb another. The
               // values checked here differ from the defaults, so a skipped option would show.
               EXPECT_TRUE(o.headless);
               EXPECT_EQ(o.epoch, 5);
               EXPECT_EQ(o.device, "android");
               EXPECT_EQ(o.simulator, true);
               EXPECT_EQ(o.screen, (std::pair<int, int>{480, 800}));
             }}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused command line. There is nothing to check but the refusal, so a case holds no expected
// text; the wording of some messages is checked further down, where the real program runs.
struct Bad {
  const char* name;
  Args args;
};
void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

class CliRefuses : public ::testing::TestWithParam<Bad> {};

TEST_P(CliRefuses, WithAMessage) {
  auto r = parseCli(GetParam().args);
  // Must be an assertion that stops the test: std::get on the other alternative would throw
  // instead of giving a readable failure.
  ASSERT_TRUE(std::holds_alternative<CliError>(r));
  EXPECT_FALSE(std::get<CliError>(r).message.empty());
}

// Many cases sit just beyond what the accepted table allows: a pixel ratio of 8.5 against 8, a
// fluency of 15.5 against 15, a screen side of 10 against 16. The epoch of twenty nines does not
// fit in 64 bits. Words such as "nan", "inf" and "3e0" are there because the usual C number
// readers would take them. 2023-02-29 is no day, while 2024-02-29 is accepted above. The folders
// x/ana and y/ana/ clash because both go by the name ana.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CliRefuses,
    ::testing::Values(Bad{"unknown", {"--bogus"}}, Bad{"unknownShort", {"-x"}}, Bad{"bareWord", {"headless"}},
                      Bad{"wrongCase", {"--Headless"}}, Bad{"trailingWord", {"--version", "extra"}},
                      Bad{"scriptMissing", {"--headless", "--script"}}, Bad{"scriptEmpty", {"--headless", "--script", ""}},
                      Bad{"scriptWithoutHeadless", {"--script", "run.txt"}}, Bad{"epochMissing", {"--epoch"}},
                      Bad{"epochNegative", {"--epoch", "-1"}}, Bad{"epochFraction", {"--epoch", "1.5"}},
                      Bad{"epochWord", {"--epoch", "now"}}, Bad{"epochOverflow", {"--epoch", "99999999999999999999"}},
                      Bad{"epochPlus", {"--epoch", "+5"}}, Bad{"epochOption", {"--epoch", "--headless"}},
                      Bad{"dataMissing", {"--data"}}, Bad{"dataEmpty", {"--data", ""}}, Bad{"configMissing", {"--config"}},
                      Bad{"deviceMissing", {"--device"}}, Bad{"deviceUnknown", {"--device", "phone"}},
                      Bad{"deviceCase", {"--device", "iPhone"}}, Bad{"platformMissing", {"--platform"}},
                      Bad{"platformEmpty", {"--platform", ""}}, Bad{"simulatorMissing", {"--simulator"}},
                      Bad{"simulatorYes", {"--simulator", "yes"}}, Bad{"screenMissing", {"--screen"}},
                      Bad{"screenOneNumber", {"--screen", "640"}}, Bad{"screenNoHeight", {"--screen", "640x"}},
                      Bad{"screenNoWidth", {"--screen", "x960"}}, Bad{"screenZero", {"--screen", "0x0"}},
                      Bad{"screenTiny", {"--screen", "10x10"}}, Bad{"screenHuge", {"--screen", "20000x960"}},
                      Bad{"screenUpperX", {"--screen", "640X960"}}, Bad{"screenThree", {"--screen", "640x960x2"}},
                      Bad{"screenNegative", {"--screen", "-640x960"}},
                      Bad{"pixelRatioZero", {"--pixel-ratio", "0"}}, Bad{"pixelRatioNegative", {"--pixel-ratio", "-2"}},
                      Bad{"pixelRatioAboveEight", {"--pixel-ratio", "8.5"}}, Bad{"pixelRatioWord", {"--pixel-ratio", "x3"}},
                      Bad{"pixelRatioNan", {"--pixel-ratio", "nan"}}, Bad{"pixelRatioInf", {"--pixel-ratio", "inf"}},
                      Bad{"pixelRatioExponent", {"--pixel-ratio", "3e0"}}, Bad{"pixelRatioEmpty", {"--pixel-ratio="}},
                      Bad{"pixelRatioMissing", {"--pixel-ratio"}}, Bad{"pixelRatioTrailing", {"--pixel-ratio", "3x"}}, Bad{"windowWord", {"--window", "big"}},
                      Bad{"reducedMotionWord", {"--reduced-motion", "yes"}}, Bad{"reducedMotionMissing", {"--reduced-motion"}},
                      Bad{"urlFailMissing", {"--url-fail"}}, Bad{"gamenetMaybe", {"--gamenet", "maybe"}},
                      Bad{"gamenetMissing", {"--gamenet"}}, Bad{"adsMissing", {"--ads"}}, Bad{"adsYes", {"--ads", "yes"}},
                      Bad{"recordMissing", {"--record"}}, Bad{"reportMissing", {"--report"}},
                      Bad{"reportText", {"--report", "r.txt"}}, Bad{"reportNoName", {"--report", ".csv/"}},
                      Bad{"inlineEmptyData", {"--data="}},
                      Bad{"inlineBadEpoch", {"--epoch=soon"}}, Bad{"inlineBadAds", {"--ads=yes"}},
                      Bad{"inlineOnAFlag", {"--headless=yes"}}, Bad{"inlineEmptyOnAFlag", {"--version="}},
                      Bad{"inlineUnknown", {"--bogus=1"}}, Bad{"inlineNeedsTwoDashes", {"-h=1"}},
                      // A control character would break the line a value is written on.
                      Bad{"platformNewline", {"--platform", "x\nstate"}},
                      Bad{"configTab", {"--config", "a\tb.json"}}, Bad{"dataEscape", {"--data", "d\x1b[2J"}},
                      Bad{"recordDelete", {"--record", "r\x7f.txt"}}, Bad{"urlFailReturn", {"--url-fail", "ht\rtp"}},
                      Bad{"reportNewline", {"--report", "r\n.csv"}},
                      Bad{"dataNoName", {"--report", "r.html", "--data", "=d"}},
                      Bad{"dataNoFolder", {"--report", "r.html", "--data", "Ana="}},
                      Bad{"sameName", {"--report", "r.html", "--data", "Ana=a", "--data", "Ana=b"}},
                      Bad{"sameFolderName", {"--report", "r.html", "--data", "x/ana", "--data", "y/ana/"}},
                      Bad{"fluencyZero", {"--report", "r.html", "--fluency", "0"}},
                      Bad{"fluencyLong", {"--report", "r.html", "--fluency", "15.5"}},
                      Bad{"fluencyUnit", {"--report", "r.html", "--fluency", "3s"}},
                      Bad{"fluencyNan", {"--report", "r.html", "--fluency", "nan"}},
                      Bad{"fluencyExponent", {"--report", "r.html", "--fluency", "3e0"}},
                      Bad{"fluencyTwoPoints", {"--report", "r.html", "--fluency", "3.0.1"}},
                      Bad{"fluencyWithoutReport", {"--fluency", "5"}},
                      Bad{"sinceNoDay", {"--report", "r.html", "--since", "2023-02-29"}},
                      Bad{"sinceShort", {"--report", "r.html", "--since", "2023-2-01"}},
                      Bad{"sinceTime", {"--report", "r.html", "--since", "2023-02-01T10:00"}},
                      Bad{"untilMonth", {"--report", "r.html", "--until", "2023-13-01"}},
                      Bad{"sinceAfterUntil", {"--report", "r.html", "--since", "2023-11-16", "--until", "2023-11-15"}},
                      Bad{"gamesOnAPage", {"--report", "r.html", "--games"}},
                      Bad{"excelWithoutReport", {"--excel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, UsageNamesEveryOption) {
  const std::string u = usage();
  // The list is written by hand, so a new option is checked here only once it is added. A missing
  // one is reported by name and the loop goes on.
  for (const char* opt : {"--help", "--version", "--headless", "--script", "--epoch", "--data", "--config", "--device",
                          "--platform", "--simulator", "--screen", "--window", "--software", "--url-fail", "--gamenet",
                          "--ads", "--debug", "--record", "--gallery", "--full-redraw"})
    EXPECT_NE(u.find(opt), std::string::npos) << opt;
  // Developer mode is asked for, never assumed: the help says so.
  const auto debugLine = u.substr(u.find("--debug"), u.find('\n', u.find("--debug")) - u.find("--debug"));
  // The text searched runs from the first "--debug" to the end of that line, so the values and the
  // default must stand on the option's own line and cannot be borrowed from another option's.
  EXPECT_NE(debugLine.find("on|off"), std::string::npos) << debugLine;
  // The bracket is left open on purpose in the searched text: more words may follow "off" before
  // it closes.
  EXPECT_NE(debugLine.find("(default: off"), std::string::npos) << debugLine;
  // These names come from the table itself, so a device profile added there must also appear in
  // the help.
  for (const auto& p : deviceProfiles()) EXPECT_NE(u.find(p.name), std::string::npos) << p.name;
}

TEST(Cli, EveryDeviceNameHasAProfile) {
  for (const char* name : {"simulator", "iphone", "ipad", "android", "android-tablet", "desktop"}) {
    auto p = findProfile(name);
    // Stops the test at the first name without a profile, since the lines below read through the
    // optional. It also covers the two unchecked reads after the loop, which are reached only when
    // all six names were found.
    ASSERT_TRUE(p.has_value()) << name;
    EXPECT_EQ(p->name, name);
    EXPECT_GT(p->width, 0);
    EXPECT_GT(p->height, 0);
  }
  EXPECT_TRUE(findProfile("simulator")->simulator);
  EXPECT_FALSE(findProfile("desktop")->simulator);
  // The same word that the parser refuses for --device: an unknown name gives an empty result, not
  // some default profile.
  EXPECT_FALSE(findProfile("phone").has_value());
}

// ---- the program ----

// The real program: its exit status and where its words go.
class Program : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test. The process number keeps test programs running
  // side by side apart, and the counter separates fixtures within one process, as in
  // zorbel-cli-4711-0 and zorbel-cli-4711-1.
  Program() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("zorbel-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~Program() override {
    std::error_code ec;
    // The form taking an error code does not throw for a failed removal. An exception leaving a
    // destructor would end the whole test program.
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs the program with fixed, shell-safe arguments; stdin from `input`.
  int runProgram(const std::string& args, const std::string& input = "") {
    // The temporary stream is flushed and closed at the end of this statement, before the shell
    // opens the file as the program's input.
    std::ofstream(dir_ / "in") << input;
    // The binary and the redirected files are in single quotes, but args is pasted in as it is, so
    // the shell splits it into words and callers quote their own paths. The wrap text goes first
    // and needs its trailing space, or it would run into the binary's name.
    const std::string cmd = wrap + "'" + ZORBEL_BINARY + "' " + args + " <'" + (dir_ / "in").string() +
                            "' >'" + (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() + "'";
    // Waits until the command has ended, so both files are complete when they are read. It has no
    // time limit of its own; a test that could hang sets one through wrap.
    const int rc = std::system(cmd.c_str());
    out = slurp(dir_ / "out");
    err = slurp(dir_ / "err");
    // The value from std::system is a wait status and has to be unpacked. An end by signal gives
    // -1 here, or 128 plus the signal's number if a shell in between reports it; neither can be
    // mistaken for the 0, 1 or 2 the tests expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // A file that cannot be opened reads as an empty string, without an exception. A check that
  // looks for text then fails normally, but a check for emptiness cannot tell a missing file from
  // an empty one.
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir_;
  // What the last runProgram call left; each call replaces both. Tests that start the program by
  // hand must fill them, or read the files, themselves.
  std::string out, err;
  std::string wrap;  // a command the program runs under ("timeout 60 ")
};

TEST_F(Program, VersionPrintsTheNameAndVersion) {
  EXPECT_EQ(runProgram("--version"), 0);
  // The whole output is compared, line end included, so the version written here has to change
  // together with the program's.
  EXPECT_EQ(out, "zorbel 1.9.1\n");
  EXPECT_TRUE(err.empty()) << err;
}

TEST_F(Program, HelpPrintsTheUsage) {
  EXPECT_EQ(runProgram("--help"), 0);
  // The expected text comes from the same usage() function that is called here directly. Asked-for
  // help goes to standard output with status 0, while the usage after an error goes to standard
  // error.
  EXPECT_EQ(out, usage());
  EXPECT_TRUE(err.empty()) << err;
}

// What a packager's man page and a new user read: where data goes, the variables, the exit codes, the commands.
TEST(Cli, UsageNamesTheDataFolderVariablesExitCodesAndCommands) {
  const std::string u = usage();
  for (const char* part : {"~/.local/share/Tarnwick/Zorbel", "XDG_DATA_HOME", "\n  ZORBEL_ASSET_DIR ", "Exit status",
                           "\n  0 ", "\n  1 ", "\n  2 ", "--opt=value"})
    EXPECT_NE(u.find(part), std::string::npos) << part;
  // Every variable of the settings table on a line of its own; secrets named, never shown.
  for (const auto& s : game::productSettings) {
    // The line break and two spaces before the name, and the space after it, make this match a
    // line that starts with exactly this variable. A mention in running text or a longer name with
    // the same beginning does not count.
    EXPECT_NE(u.find("\n  " + std::string(s.variable) + " "), std::string::npos) << s.variable;
    // The fallback is optional. A setting that has one must show its value somewhere in the help;
    // a setting without one is checked by name only.
    if (s.fallback) {
      EXPECT_NE(u.find(std::string(*s.fallback)), std::string::npos) << s.variable;
    }
  }
  // Each command is searched with the start of its line, so the word "state" or "quit" inside a
  // sentence does not satisfy the check.
  for (const char* command : {"wait MS", "tap NAME", "tapspace ID", "touch PHASE X Y", "drag NAME DX DY", "alert N",
                              "state", "screenshot FILE", "key NAME", "pad NAME", "window EVENT", "quit"})
    EXPECT_NE(u.find("\n  " + std::string(command)), std::string::npos) << command;
}

// A window run (SDL's dummy video driver here) keeps standard output for what was asked for.
TEST_F(Program, AWindowRunPrintsItsDiagnosticsOnStderrOnly) {
  // No --headless here, so this is a window run, and --quit-after makes it end by itself. The data
  // folder is the test's own, which keeps the run away from the user's saved data.
  const int rc = runProgram("--quit-after 300 --data '" + (dir_ / "data").string() + "'");
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "");
  // Shows that there were diagnostics to print. Without this an empty standard output could simply
  // come from a silent program.
  EXPECT_NE(err.find("advertising client started"), std::string::npos) << err;
}

TEST_F(Program, AnInlineValueWorksOnTheRealCommandLine) {
  // The script "-" is read from standard input, here given inline as "--script=-". The wait of 100
  // is what the state's "t" then reports, so both the inline script and its commands are seen to
  // work.
  const int rc = runProgram("--headless --epoch=1700000000 --data='" + (dir_ / "data").string() + "' --script=-",
                            "wait 100\nstate\n");
  ASSERT_EQ(rc, 0) << err;
  EXPECT_NE(out.find("\"t\":100"), std::string::npos) << out;
}


TEST_F(Program, UsageErrorsExitWithStatusTwoAndTheUsageOnStderr) {
  // One line for each way to go wrong: an unknown option, a value that is no number, a size below
  // the limit of 16, a script without --headless, and an option with its value missing.
  for (const char* args : {"--bogus", "--epoch abc", "--screen 1x1", "--script x.txt", "--device"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(runProgram(args), 2);
    // Nothing may reach standard output on an error, so that a caller reading answers from it does
    // not take the usage for one.
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("usage:"), std::string::npos);
    EXPECT_NE(err.find("zorbel: "), std::string::npos);
  }
}

TEST_F(Program, ReportValuesItCannotUseExitTwoWithOneLine) {
  // The values are well formed but cannot be used: February has no 30th day, 20 is above the
  // fluency limit of 15, and two folders claim the name Ana.
  for (const char* args : {"--report r.html --since 2023-02-30", "--report r.html --fluency 20",
                           "--report r.html --data Ana=a --data Ana=b"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(runProgram(args), 2);
    EXPECT_TRUE(out.empty());
    // A single line end means that the message stands alone, without the usage that follows the
    // errors in the test above.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // rfind with position 0 can match only at the very start. The message begins either with the
    // option at fault or, for the doubled name, with "two children".
    EXPECT_EQ(err.rfind("zorbel: --", 0) == 0 || err.rfind("zorbel: two children", 0) == 0, true) << err;
  }
}

TEST_F(Program, AReportOfTheDefaultFolderGoesByTheUsersName) {
  // The default folder under a data home of the test's own.
  const std::string env = "env XDG_DATA_HOME='" + (dir_ / "share").string() + "' ";
  // A first run with an empty script creates the data in the default folder. The report needs it:
  // a report on a folder that does not exist ends with status 1, as the next test shows.
  ASSERT_EQ(std::system((env + "'" + ZORBEL_BINARY + "' --headless --epoch 1700000000 --script - </dev/null >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((env + "'" + ZORBEL_BINARY + "' --report '" + (dir_ / "me.html").string() + "'").c_str()), 0);
  passwd* me = ::getpwuid(::getuid());
  // getpwuid gives null for a user number without an entry, as can happen in a container, and the
  // lines below read through the pointer.
  ASSERT_NE(me, nullptr);
  // This field of the password entry may hold several parts separated by commas, the full name
  // first: "First Last,Room 4" gives "First Last". Without a comma find returns npos and substr
  // keeps the whole text.
  std::string name = me->pw_gecos != nullptr ? me->pw_gecos : "";
  name = name.substr(0, name.find(','));
  // With no full name on record the report is expected to use the login name.
  if (name.empty()) name = me->pw_name;
  EXPECT_NE(slurp(dir_ / "me.html").find("<h1>Zorbel progress report for " + name + "</h1>"), std::string::npos);
}

TEST_F(Program, ReportNeedsNoDisplayAndSaysWhyItCannotBeMade) {
  // No display to open: a report that touched the video driver would fail here.
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ";
  const std::string data = " --data '" + (dir_ / "data").string() + "'";
  // Creates the data folder that the cases below report on. The script quits at once, so nothing
  // has been played in it.
  ASSERT_EQ(runProgram("--headless --epoch 1700000000 --script -" + data, "quit\n"), 0) << err;
  // A page and a table that can be made end with 0, a data folder that does not exist with 1, and
  // an output file in a folder that does not exist with 2.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"--report '" + (dir_ / "r.html").string() + "'" + data, 0},
      {"--report '" + (dir_ / "r.csv").string() + "'" + data, 0},
      {"--report '" + (dir_ / "r.html").string() + "' --data '" + (dir_ / "none").string() + "'", 1},
      {"--report '" + (dir_ / "no" / "r.csv").string() + "'" + data, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd = std::string("'") + ZORBEL_BINARY + "' " + c.args + " >'" + (dir_ / "out").string() +
                            "' 2>'" + (dir_ / "err").string() + "'";
    // The environment has to stand in front of the command, so this run is started by hand and its
    // output is read from the files, not from the fixture's out and err.
    const int rc = std::system((env + cmd).c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << slurp(dir_ / "err");
    EXPECT_EQ(slurp(dir_ / "out"), "");
    const std::string said = slurp(dir_ / "err");
    // Success is silent; each failure says its reason in exactly one line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.status == 0 ? 0 : 1) << said;
  }
  // The page from the first case, made from a folder without any play. The third case names the
  // same file and fails, so this check would also catch a failed report that had emptied the
  // earlier page.
  EXPECT_NE(slurp(dir_ / "r.html").find("Nothing yet"), std::string::npos);
}

TEST_F(Program, AHeadlessScriptFromStdinAnswersEachCommandAndEndsWithStatusZero) {
  const int rc = runProgram("--headless --epoch 1700000000 --data '" + (dir_ / "data").string() + "' --script -",
                            "wait 100\n# comment\nnonsense\nstate\n");
  EXPECT_EQ(rc, 0) << err;
  std::istringstream lines(out);
  std::vector<nlohmann::json> answers;
  // Every line of standard output has to be JSON of its own. Any other text there makes parse
  // throw, which fails the test.
  for (std::string line; std::getline(lines, line);) answers.push_back(nlohmann::json::parse(line));
  // Four lines went in and three answers come out, because the comment line gets none. The
  // assertion also guards the indexes below.
  ASSERT_EQ(answers.size(), 3u) << out;
  EXPECT_EQ(answers[0]["ok"], true);
  // An unknown command is answered with a refusal, yet the next one still runs and the exit status
  // stays 0.
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_DOUBLE_EQ(answers[2]["t"].get<double>(), 100.0);
}

// A script holding a NUL byte is not text: one line naming it and status 2, at once even
// from a device that never ends; the commands before it have run.
TEST_F(Program, AScriptHoldingANulByteEndsWithOneLineNamingItAndStatusTwo) {
  const std::string data = " --data '" + (dir_ / "data").string() + "'";
  wrap = "timeout 60 ";  // a program that reads on would never end
  // The length is given because the text would otherwise end at its NUL byte: 8 bytes for "wait
  // 10" with its line end, 8 for the broken line, 6 for "state" make 22.
  std::ofstream(dir_ / "nul.txt", std::ios::binary) << std::string("wait 10\nwa\0it 5\nstate\n", 22);
  const struct {
    std::string script;
    // Commands before the NUL byte are answered as usual, so one answer is due for "wait 10". In
    // /dev/zero the very first byte is NUL, and no command comes before it.
    std::size_t answersBefore;
  } cases[] = {{(dir_ / "nul.txt").string(), 1}, {"/dev/zero", 0}, {"-", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string input = c.script == "-" ? std::string("wait 10\nstate\0\nstate\n", 21) : "";
    // Also catches a run that reads on without end: timeout stops it after 60 seconds with a
    // status of its own, 124, which is not the 2 expected.
    EXPECT_EQ(runProgram("--headless --epoch 1700000000 --script '" + c.script + "'" + data, input), 2);
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), c.answersBefore) << out;
    // The game's own diagnostics go to standard error too; the program's word is one line.
    std::vector<std::string> said;
    // Keeps only the lines with the program's prefix. The comparison below is with a list of one,
    // so a second such line fails as well as a wrong text.
    std::istringstream lines(err);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("zorbel: ", 0) == 0) said.push_back(l);
    // The name in the message is the path as given, except for "-", which is spoken of as standard
    // input.
    const std::string named = c.script == "-" ? "standard input" : c.script;
    EXPECT_EQ(said, std::vector<std::string>{"zorbel: the script " + named + " is not text: line " +
                                              (c.script == "/dev/zero" ? "1" : "2") + " holds a NUL byte"})
        << err;
  }
}

// The mixer and libcurl are opened at run time, not linked: a window run shows its first
// frame before SDL_mixer is loaded, loads it right after, and loads libcurl only for a request.
TEST_F(Program, TheFirstFrameComesBeforeTheMixerAndLibcurlAreLoaded) {
  // LD_DEBUG=files makes the dynamic loader write each library it opens to standard error. The
  // dummy drivers let the window run work without a display or a sound device.
  const std::string env = "LD_DEBUG=files SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  const std::string window = " --software --window 320x480 --ads off --data '" + (dir_ / "data").string() + "'";
  // Searches err at the time of the call, so the same lambda serves both runs as long as err is
  // refilled in between. A name without its version part matches any version of the library.
  auto loaded = [this](const char* lib) { return err.find(std::string("file=") + lib) != std::string::npos; };
  const std::string program = std::string("'") + ZORBEL_BINARY + "'";

  // This run stops once the first frame is shown, so whatever the loader has reported by then was
  // needed for that frame.
  ASSERT_EQ(std::system((env + program + " --first-frame-exit" + window + " >/dev/null 2>'" +
                         (dir_ / "err").string() + "'").c_str()),
            0);
  err = slurp(dir_ / "err");
  // Proof that a first frame was reached; the absence of the mixer would mean nothing otherwise.
  // The message is cut because the loader's report is long.
  ASSERT_NE(err.find("first-frame-ms"), std::string::npos) << err.substr(0, 2000);
  EXPECT_TRUE(loaded("libSDL2-2.0.so.0"));  // proof that the loader's report was read
  EXPECT_FALSE(loaded("libSDL2_mixer"));
  EXPECT_FALSE(loaded("libcurl"));

  // The same window again, but now it runs on past the first frame. The mixer must have been
  // loaded by the end, while libcurl must still be absent with the advertisements off.
  ASSERT_EQ(std::system((env + program + " --quit-after 300" + window + " >/dev/null 2>'" +
                         (dir_ / "err").string() + "'").c_str()),
            0);
  err = slurp(dir_ / "err");
  EXPECT_TRUE(loaded("libSDL2_mixer-2.0.so.0"));
  EXPECT_FALSE(loaded("libcurl"));
}

TEST_F(Program, AScriptThatCannotBeReadExitsWithStatusTwoAndOneLine) {
  // A folder is a case apart from an absent file: on Linux it can be opened for reading, and the
  // failure comes only with the first read.
  std::filesystem::create_directories(dir_ / "folder");
  // The header is valid JSON after its marker, but its options list holds a number. The good
  // "state" below it must not run either, which the empty output shows.
  std::ofstream(dir_ / "bad-header.txt") << "#!zorbel {\"options\": [1]}\nstate\n";
  const struct {
    const char* name;
    std::filesystem::path script;
  } cases[] = {
      {"folder", dir_ / "folder"},
      {"missing", dir_ / "absent.txt"},
      {"header that is not ours", dir_ / "bad-header.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runProgram("--headless --data '" + (dir_ / "data").string() + "' --script '" + c.script.string() + "'"),
              2);
    EXPECT_TRUE(out.empty()) << out;
    // One line end, so the usage is not printed: the command line itself was well formed, only the
    // script was not.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("zorbel: "), std::string::npos) << err;
  }
}

TEST_F(Program, ARecordingThatCannotBeWrittenIsReportedAtTheEndWithAFailingStatus) {
  // Opening /dev/full succeeds and writing to it fails as if the disk were full, so the error
  // shows up during the recording and not when the option is read.
  const int rc = runProgram("--headless --epoch 1700000000 --data '" + (dir_ / "data").string() +
                                "' --script - --record /dev/full",
                            "touch began 10 10\ntouch ended 10 10\nwait 100\nstate\n");
  // Status 1 and not 2: the request was valid, and the failure came while carrying it out.
  EXPECT_EQ(rc, 1) << err;
  // Four commands, four answers: a recording that fails does not cut the run short.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << "the run itself went to its end";
  EXPECT_NE(err.find("zorbel: cannot write the recording /dev/full: No space left on device\n"), std::string::npos)
      << err;
}

// --debug from the real command line to the game: its mode in `state`, its diagnostics on standard
// error, and one line for a value it does not know.
struct DebugRun {
  const char* name;
  std::string args;
  int status;
  bool debug;  // when the run starts
  // Defined as a friend inside the struct, it is still found by the argument's type, which is how
  // GoogleTest looks for it.
  friend void PrintTo(const DebugRun& c, std::ostream* os) { *os << c.name; }
};

// Program already derives from GoogleTest's Test class. WithParamInterface adds only the
// parameter; TestWithParam would bring in a second Test base and make the fixture ambiguous.
class DebugOption : public Program, public ::testing::WithParamInterface<DebugRun> {};

TEST_P(DebugOption, ReachesTheGameOrIsRefused) {
  const DebugRun& c = GetParam();
  // The case's own arguments come last, so that in NoValue nothing follows "--debug" that could be
  // taken for its value.
  const int rc = runProgram("--headless --epoch 1700000000 --gamenet silent --data '" + (dir_ / "data").string() +
                                "' --script - " + c.args,
                            "wait 5000\nstate\n");
  ASSERT_EQ(rc, c.status) << err;
  // A refused run has no state to read, so it is checked by its messages and ends here; the debug
  // field of such a case is not used.
  if (c.status != 0) {
    EXPECT_TRUE(out.empty()) << out;
    std::istringstream lines(err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("zorbel: ")) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>{"zorbel: --debug needs on or off"}) << err;
    EXPECT_NE(err.find("usage:"), std::string::npos);
    return;
  }
  // Starting the search at size minus 2 skips the final line end. For "A\nB\n" it starts at 2,
  // finds the break at 1 and cuts from 2, giving "B\n". With a single line rfind returns npos, and
  // adding 1 wraps to 0, which keeps the whole text.
  const auto lastLine = out.substr(out.rfind('\n', out.size() - 2) + 1);
  const auto state = nlohmann::json::parse(lastLine);
  EXPECT_EQ(state["globals"]["debug"], c.debug);
  // Comparing "was it found" with the flag checks both directions in one line: present with debug
  // on, absent with it off. The text has to match the game's letter for letter, spelling included.
  EXPECT_EQ(err.find("clean is called in laodmenu") != std::string::npos, c.debug) << err;
  EXPECT_EQ(err.find("page is complete") != std::string::npos, c.debug) << err;
}

// NotGiven must behave like Off, and with "--debug on --debug off" the later value counts. A wrong
// value and a missing one lead to the same message.
INSTANTIATE_TEST_SUITE_P(Program, DebugOption,
                         ::testing::Values(DebugRun{"On", "--debug on", 0, true},
                                           DebugRun{"Off", "--debug off", 0, false},
                                           DebugRun{"NotGiven", "", 0, false},
                                           DebugRun{"Inline", "--debug=on", 0, true},
                                           DebugRun{"LastOneWins", "--debug on --debug off", 0, false},
                                           DebugRun{"BadValue", "--debug yes", 2, false},
                                           DebugRun{"NoValue", "--debug", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorbel::shell
