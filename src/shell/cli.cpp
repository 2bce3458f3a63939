// Parsing the command line and the device profiles.
#include "shell/cli.hpp"
#include "shell/language.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "game/product_settings.hpp"
#include "report/local_time.hpp"
#include "report/report.hpp"

namespace zorbel::shell {

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. An empty platform stands for the host's own, which App fills in. The names are written
// out again in usage and in the error for --device, so a new profile has to be added there too.
const std::vector<DeviceProfile>& deviceProfiles() {
  static const std::vector<DeviceProfile> profiles{
      {"simulator", "", true, 640, 960, 1},       {"iphone", "iPhone OS", false, 640, 960, 2},
      {"ipad", "iPhone OS", false, 768, 1024, 1}, {"android", "Android", false, 480, 800, 1.5},
      {"android-tablet", "Android", false, 800, 1280, 1}, {"desktop", "", false, 640, 960, 1},
      {"web", "Web", false, 640, 960, 1}};
  return profiles;
}

// Compares the name exactly, upper and lower case included, and returns a copy of the profile; an
// unknown name, the empty one too, gives nothing. parseCli uses this as its test and App as its
// lookup, so both accept the same names.
std::optional<DeviceProfile> findProfile(const std::string& name) {
  for (const auto& p : deviceProfiles())
    if (p.name == name) return p;
  return std::nullopt;
}

namespace {

// One line per product and service setting, from the game's own table.
std::string settingLines() {
  // Built from the table, so a setting added there shows up in the help without a change here.
  std::string out;
  for (const auto& s : game::productSettings) {
    std::string line = std::string("  ") + s.variable;
    // Pads to column 35 but leaves at least one space. A 20-letter variable makes a line of 22,
    // widened to 35; a 40-letter one makes 42, widened to 43.
    line.resize(std::max<std::size_t>(line.size() + 1, 35), ' ');
    line += "the " + std::string(s.name) + " setting";
    // Tested before the fallback, so that a secret's default value does not reach the help text.
    if (s.secret) line += " (a secret: never printed)";
    else if (s.fallback) line += " (default: " + std::string(*s.fallback) + ")";
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string usage() {
  // The texts are written by hand apart from the settings in the middle, so an option added to or
  // changed in parseCli needs its line here as well. Adjacent literals are joined by the compiler;
  // adding settingLines() turns the first block into a std::string, to which the second is
  // appended.
  return "usage: zorbel [options]   (--opt=value works as --opt value)\n"
         "  --help                 show this help\n"
         "  --version              print the program's name and version\n"
         "  --headless             no window; a virtual clock driven by --script\n"
         "  --script FILE|-        automation commands, one a line (headless)\n"
         "  --epoch SECONDS        the wall-clock second at start (default: now)\n"
         "  --data [NAME=]DIR      saved data (default: ~/.local/share/Tarnwick/Zorbel, or in $XDG_DATA_HOME);\n"
         "                         repeated for a report of several children, each under NAME (default: the\n"
         "                         folder's name; in a report a folder whose name holds = is written ./a=b)\n"
         "  --config FILE          product and service settings (JSON)\n"
         "  --device NAME          simulator, iphone, ipad, android, android-tablet, desktop, web\n"
         "  --platform NAME        override the platform name\n"
         "  --simulator on|off     override the simulator flag\n"
         "  --screen WxH           override the screen size in device pixels\n"
         "  --language CODE        the texts' language, such as fr or pt_BR (default: LANGUAGE, LC_ALL, LC_MESSAGES,\n"
         "                         LANG as gettext reads them); a language not shipped is English\n"
         "  --pixel-ratio R        device pixels per point, above 0 and up to 8 (default: the device's)\n"
         "  --reduced-motion on|off  the system asks for less motion: Moving pictures starts off for a player\n"
         "                         who never chose it (default: off)\n"
         "  --window WxH           window size in pixels (default: fit the screen to the desktop)\n"
         "  --software             draw with the software renderer\n"
         "  --full-redraw          draw every frame in full (to check the incremental drawing)\n"
         "  --sdl-blits            without a GPU, blend with SDL's loops, not the compositor\n"
         "  --fullscreen           start in fullscreen (F11 toggles it)\n"
         "  --url-fail SCHEME      links of this scheme fail to open (repeatable)\n"
         "  --gamenet ok|fail|silent  the game network's login result\n"
         "  --ads on|off           house adverts in the desktop advert service (default: off)\n"
         "  --debug on|off         the simulator's developer mode (default: off, a player's game as on a device)\n"
         "  --record FILE          write the run's touches as an automation script\n"
         "  --gallery              show every kind of control, for review\n"
         "  --quit-after MS        end a window run after MS milliseconds (benchmarks)\n"
         "  --first-frame-exit     print the time to the first shown frame and end (benchmarks)\n"
         "  --report FILE          write the progress report of the data folders (FILE.html or FILE.csv) and end\n"
         "  --since DATE, --until DATE  report only the games begun on these local days (YYYY-MM-DD)\n"
         "  --fluency SECONDS      report a fact as known when right within this long (1 to 15, default 3)\n"
         "  --games                the CSV report has one line per game (score, outcome, bonus) instead of per question\n"
         "  --excel                the CSV report starts with a UTF-8 byte-order mark: Excel reads a CSV file\n"
         "                         without one in the system's code page, garbling the division sign; other\n"
         "                         programs may show the mark as a stray character at the start\n"
         "\n"
         "Environment (a variable wins over its key in the --config file):\n"
         "  ZORBEL_ASSET_DIR                 the art, sounds and font (default: ../share/zorbel, else the build's)\n"
         "  ZORBEL_LOCALE_DIR                the texts' catalogues, LANG/LC_MESSAGES/zorbel.mo (default: ../locale\n"
         "                                   beside the assets folder)\n"
         "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG  the texts' language, as gettext reads them (--language wins)\n" +
         settingLines() +
         "\n"
         "Automation commands (--headless --script), one JSON answer line each on standard output:\n"
         "  wait MS                advance the clock by MS milliseconds\n"
         "  tap NAME               touch the centre of the widget NAME\n"
         "  tapspace ID            touch the centre of board space ID\n"
         "  touch PHASE X Y        one raw touch: began, moved, ended or cancelled\n"
         "  drag NAME DX DY        press on NAME, move by DX, DY, release\n"
         "  alert N                press button N (from 1) of the front-most alert\n"
         "  state                  one JSON snapshot of the game\n"
         "  screenshot FILE        write the current frame as a PNG\n"
         "  key NAME [down|up]     a key by its SDL name (Escape, Return, Up, F11, Ctrl+Q ...)\n"
         "  pad NAME               a game-controller button (dpad-up, dpad-down, dpad-left, dpad-right, a, b)\n"
         "  window EVENT           minimized, restored, focus-lost, focus-gained or resized WxH\n"
         "  quit                   end the run\n"
         "\n"
         "Exit status:\n"
         "  0                      the run ended normally\n"
         "  1                      could not start (display, renderer, record file) or read the data for --report\n"
         "  2                      a bad option or value, an unreadable script, or a report it cannot write\n"
         "\n"
         "Diagnostics go to standard error; standard output carries only what was asked for.\n";
}

namespace {

// Reads a whole decimal number that must fill the text. The empty text, "12x", " 5" and "+5" give
// nothing, and so does a number too large for 64 bits. "-5" is accepted, so callers that need zero
// or more test for it themselves.
std::optional<std::int64_t> toInt(const std::string& s) {
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// A plain decimal such as 3 or 2.625 (no sign, exponent, hex or words such as "nan"), read by
// hand: strtod follows the locale's decimal mark.
std::optional<double> toDecimal(const std::string& s) {
  // Without a point, find gives npos and substr(0, npos) is the whole text, with an empty part
  // after the point.
  const auto dot = s.find('.');
  const std::string whole = s.substr(0, dot), part = dot == std::string::npos ? "" : s.substr(dot + 1);
  // True for an empty text as well, which is why the test below checks for emptiness on its own.
  auto digits = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Accepts one or two digits, optionally followed by a point and 1 to 12 more. So ".5", "3.",
  // "100" and "-1" are refused, and "1.2.3" fails because its second half "2.3" holds a point. The
  // limits also keep the number at 14 digits or fewer, which fits the integer and is exact in a
  // double.
  if (whole.empty() || whole.size() > 2 || !digits(whole) || !digits(part) || part.size() > 12 ||
      (dot != std::string::npos && part.empty()))
    return std::nullopt;
  // Whole digits over a power of ten, both exact, so one rounding: "2.625" is 2.625.
  std::int64_t digitsValue = 0, scale = 1;
  // For "2.625" this reads 2625 and the next line makes the scale 1000; a text without a point
  // keeps the scale 1.
  for (char c : whole + part) digitsValue = digitsValue * 10 + (c - '0');
  for (std::size_t i = 0; i < part.size(); ++i) scale *= 10;
  return static_cast<double>(digitsValue) / static_cast<double>(scale);
}

// Reads WxH, split at the first small x: "640x960" gives 640 and 960. In "640x960x2" the second
// half is "960x2", which toInt refuses.
std::optional<std::pair<int, int>> toSize(const std::string& s) {
  const auto x = s.find('x');
  if (x == std::string::npos) return std::nullopt;
  auto w = toInt(s.substr(0, x)), h = toInt(s.substr(x + 1));
  // The range of 16 to 16384 is checked while the numbers are still 64 bits wide, so the casts to
  // int below cannot lose anything.
  if (!w || !h || *w < 16 || *h < 16 || *w > 16384 || *h > 16384) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(*w), static_cast<int>(*h)};
}

}  // namespace

// Turns the arguments into options or returns the error that ends the reading. Three stages: a
// look for control characters, one pass over the arguments, then the checks between options, which
// come last so that the order on the command line does not matter. A single-value option given
// twice keeps the last value. The list must not hold the program's name, which would be refused as
// an unknown option.
std::variant<CliOptions, CliError> parseCli(const std::vector<std::string>& args) {
  CliOptions o;
  std::vector<std::string> dataValues;
  // Values travel into recordings and log lines, one a line: a control character would break them.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool control = std::any_of(args[i].begin(), args[i].end(), [](char ch) {
      // char may be signed; without the cast the bytes of UTF-8 letters would be negative, fall
      // below 0x20 and be refused as control characters.
      const auto c = static_cast<unsigned char>(ch);
      return c < 0x20 || c == 0x7F;
    });
    if (!control) continue;
    const bool isOption = args[i].rfind("--", 0) == 0;
    // Finds the option to name in the error: the text before = when the argument starts with --,
    // otherwise the argument before it. A bad value after --config is thus reported as "--config:
    // ...". A first argument without dashes has no option to name, and the prefix is left out.
    const std::string option = isOption ? args[i].substr(0, args[i].find('=')) : i > 0 ? args[i - 1] : args[i];
    return CliError{(isOption || i > 0 ? option + ": " : std::string()) +
                    "a value may not hold control characters"};
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--opt=value" reads as "--opt value"; a flag given a value is refused below.
    std::string a = args[i];
    // Kept apart from an empty text, because "--config=" does give a value, an empty one, and must
    // not go on to take the next argument.
    std::optional<std::string> inlineValue;
    // Cut at the first =, so that a value may hold more of them: "--data=kid=saves" gives the
    // option --data and the value "kid=saves".
    if (const auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      inlineValue = a.substr(eq + 1);
      a.resize(eq);
    }
    // Set by value() below and compared after the branches, to catch a flag that was given a value
    // it did not ask for.
    bool valueTaken = false;
    // Hands out the option's value: the text after = if there was one, otherwise the next
    // argument, which it consumes by moving i on. It fails only at the end of the list. The next
    // argument is taken as it stands, so "--config --headless" reads --headless as the file name.
    auto value = [&](std::string& out) -> bool {
      valueTaken = true;
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // Help and version just set a flag and the reading goes on, so a bad option after them still
    // gives an error.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--gallery") {
      o.gallery = true;
    } else if (a == "--software") {
      o.softwareRenderer = true;
    } else if (a == "--full-redraw") {
      o.fullRedraw = true;
    } else if (a == "--sdl-blits") {
      o.sdlBlits = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--script") {
      // The text - passes as a value here and later stands for standard input in App.
      if (!value(v) || v.empty()) return CliError{"--script needs a file or -"};
      o.script = v;
    } else if (a == "--epoch") {
      if (!value(v)) return CliError{"--epoch needs seconds"};
      auto n = toInt(v);
      // toInt lets negative numbers through, so the sign is tested here.
      if (!n || *n < 0) return CliError{"--epoch needs whole seconds, not \"" + v + "\""};
      o.epoch = *n;
    } else if (a == "--data") {
      if (!value(v) || v.empty()) return CliError{"--data needs a folder"};
      // Read once every option is known: NAME=DIR is a report's way of naming a child.
      dataValues.push_back(v);
    } else if (a == "--config") {
      if (!value(v) || v.empty()) return CliError{"--config needs a file"};
      o.config = v;
    } else if (a == "--device") {
      // App's constructor dereferences the profile for this name, so an unknown one has to be
      // stopped here.
      if (!value(v) || !findProfile(v)) return CliError{"--device needs one of simulator, iphone, ipad, android, android-tablet, desktop, web"};
      o.device = v;
    } else if (a == "--platform") {
      if (!value(v) || v.empty()) return CliError{"--platform needs a name"};
      o.platform = v;
    } else if (a == "--simulator") {
      if (!value(v) || (v != "on" && v != "off")) return CliError{"--simulator needs on or off"};
      o.simulator = v == "on";
    } else if (a == "--screen" || a == "--window") {
      // The two sizes share their checks and messages; a holds the option's name and picks the
      // field at the end.
      if (!value(v)) return CliError{a + " needs WxH"};
      auto s = toSize(v);
      if (!s) return CliError{a + " needs WxH in pixels, not \"" + v + "\""};
      (a == "--screen" ? o.screen : o.window) = s;
    } else if (a == "--language") {
      if (!value(v)) return CliError{"--language needs a code such as fr or pt_BR"};
      if (!validLanguageCode(v))
        return CliError{"--language needs a code of letters, digits, _, @ and . (fr, pt_BR), not \"" + v + "\"",
                        false};
      o.language = v;
    } else if (a == "--pixel-ratio") {
      if (!value(v)) return CliError{"--pixel-ratio needs a number"};
      auto r = toDecimal(v);
      // toDecimal yields no negative numbers, so the first comparison is there for "0" and "0.0".
      // "8" and "8.0" pass, "8.5" does not.
      if (!r || !(*r > 0) || *r > 8) return CliError{"--pixel-ratio needs a number above 0 and at most 8, not \"" + v + "\""};
      o.pixelRatio = r;
    } else if (a == "--reduced-motion") {
      if (!value(v) || (v != "on" && v != "off")) return CliError{"--reduced-motion needs on or off"};
      o.reducedMotion = v == "on";
    } else if (a == "--url-fail") {
      if (!value(v) || v.empty()) return CliError{"--url-fail needs a scheme"};
      // Added to a list, unlike the options around it, so several schemes can be made to fail in
      // one run.
      o.urlFail.push_back(v);
    } else if (a == "--gamenet") {
      if (!value(v) || (v != "ok" && v != "fail" && v != "silent")) return CliError{"--gamenet needs ok, fail or silent"};
      o.gamenet = v;
    } else if (a == "--ads") {
      if (!value(v) || (v != "on" && v != "off")) return CliError{"--ads needs on or off"};
      o.ads = v == "on";
    } else if (a == "--debug") {
      if (!value(v) || (v != "on" && v != "off")) return CliError{"--debug needs on or off"};
      o.debug = v == "on";
    } else if (a == "--first-frame-exit") {
      o.firstFrameExit = true;
    } else if (a == "--quit-after") {
      if (!value(v)) return CliError{"--quit-after needs milliseconds"};
      auto n = toInt(v);
      if (!n || *n < 0) return CliError{"--quit-after needs whole milliseconds, not \"" + v + "\""};
      o.quitAfterMs = static_cast<double>(*n);
    } else if (a == "--report") {
      // The file's name has to give a format that formatOf knows; the check for CSV after the loop
      // asks it again and relies on this.
      if (!value(v) || !report::formatOf(v)) return CliError{"--report needs a FILE.html or FILE.csv"};
      o.report = v;
    } else if (a == "--since" || a == "--until") {
      if (!value(v)) return CliError{a + " needs a date (YYYY-MM-DD)"};
      const auto day = report::parseIsoDate(v);
      if (!day) return CliError{a + " needs a date as YYYY-MM-DD, not \"" + v + "\"", false};
      (a == "--since" ? o.since : o.until) = *day;
    } else if (a == "--fluency") {
      if (!value(v)) return CliError{"--fluency needs seconds"};
      const auto s = toDecimal(v);
      // The limits come from the report module while the message spells out 1 and 15, so a change
      // of the constants needs a change of the text here and in usage. Both ends are included.
      if (!s || *s < report::kMinFluencySeconds || *s > report::kMaxFluencySeconds) {
        return CliError{"--fluency needs a number of seconds from 1 to 15, not \"" + v + "\"", false};
      }
      o.fluencySeconds = *s;
    } else if (a == "--games") {
      o.games = true;
    } else if (a == "--excel") {
      o.excel = true;
    } else if (a == "--record") {
      if (!value(v) || v.empty()) return CliError{"--record needs a file"};
      o.record = v;
    } else {
      return CliError{"unknown option: " + a};
    }
    // Runs after the option's own branch: "--headless=on" first sets the flag and is then refused
    // here, as nothing called value(). An unknown option has already returned its own error.
    if (inlineValue && !valueTaken) return CliError{a + " takes no value"};
  }
  // Tested after the loop, so --script may stand before --headless.
  if (o.script && !o.headless) return CliError{"--script needs --headless"};
  for (const std::string& v : dataValues) {
    // NAME=DIR when the part before the first = could not be a path of its own; a game's
    // folder is taken as given, so a folder named a=b still plays.
    DataFolder folder{{}, v};
    // Split only for a report, and only when no slash comes before the first =. With --report,
    // "kid=saves" is the folder saves named kid, while "./a=b" stays one path. Without a report
    // "a=b" is the folder a=b.
    if (const auto eq = v.find('='); o.report && eq != std::string::npos && v.substr(0, eq).find('/') == std::string::npos) {
      folder = {v.substr(0, eq), v.substr(eq + 1)};
      // "=saves" and "kid=" are refused, since a report needs both the name and the folder.
      if (folder.name.empty() || folder.dir.empty()) return CliError{"--data needs NAME=DIR or DIR, not \"" + v + "\""};
    }
    // A game uses the last folder given, while the list keeps them in command-line order.
    o.data = folder.dir;
    o.dataFolders.push_back(folder);
  }
  // False without --report as well, so the next test covers both a missing report and an HTML one.
  const bool csv = o.report && report::formatOf(*o.report) == report::Format::Csv;
  if ((o.games || o.excel) && !csv) return CliError{std::string(o.games ? "--games" : "--excel") + " needs --report FILE.csv"};
  // The fluency is taken as given when it differs from 3, so this 3 has to match the default in
  // CliOptions; otherwise runs without --report would be refused. An explicit --fluency 3 equals
  // the default and passes without a report.
  if ((o.since || o.until || o.fluencySeconds != 3) && !o.report) {
    return CliError{std::string(o.since ? "--since" : o.until ? "--until" : "--fluency") + " needs --report"};
  }
  // Equal dates pass and make a report of that single day.
  if (o.since && o.until && *o.since > *o.until)
    return CliError{"--since " + report::dayText(*o.since) + " comes after --until " + report::dayText(*o.until), false};
  if (o.report) {
    // Names are filled in before the comparison, so that derived names are checked too: "a/kid"
    // and "b/kid" would both be kid and need names of their own.
    for (DataFolder& f : o.dataFolders)
      if (f.name.empty()) f.name = folderName(f.dir);
    for (std::size_t i = 0; i < o.dataFolders.size(); ++i) {
      // Comparing with the earlier entries alone tests each pair once and keeps a folder from
      // being compared with itself.
      for (std::size_t j = 0; j < i; ++j) {
        if (o.dataFolders[i].name == o.dataFolders[j].name) {
          return CliError{"two children are named \"" + o.dataFolders[i].name +
                              "\" in the report: give each --data a name of its own (NAME=DIR)",
                          false};
        }
      }
    }
  }
  return o;
}

// Gives the name a report shows for a folder without one, in three attempts: the last part of the
// path, the part before a trailing slash, and the last part of the absolute path. If these yield
// nothing, the path's own text is returned.
std::string folderName(const std::filesystem::path& dir) {
  // Resolves . and .. in the text without touching the disk: "saves/old/../kid" becomes
  // "saves/kid".
  std::filesystem::path p = dir.lexically_normal();
  if (p.has_filename() && p.filename() != "." && p.filename() != "..") return p.filename().string();
  // A path ending in a slash has an empty last part, so "saves/kid/" is looked at again through
  // its parent path "saves/kid" and gives kid.
  if (!p.has_filename() && p.has_parent_path() && p.parent_path().has_filename()) {
    const auto parent = p.parent_path().filename();
    if (parent != "." && parent != "..") return parent.string();
  }
  std::error_code ec;
  // For paths such as . and .. the name has to come from the working folder. In /home/kid, "."
  // becomes "/home/kid/" and the loop below drops the slash, leaving kid; ".." gives home. The
  // loop stops at the root, which is its own parent.
  p = std::filesystem::absolute(dir, ec).lexically_normal();
  while (!p.empty() && !p.has_filename() && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  // The root has no name, and absolute may fail; both return the folder as it was given, "/" for
  // the root.
  return ec || p.filename().empty() ? dir.string() : p.filename().string();
}

}  // namespace zorbel::shell
