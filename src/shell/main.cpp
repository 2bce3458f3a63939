// The program's entry: parses the command line and runs the app.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/asset_dir.hpp"
#include "shell/cli.hpp"
#include "shell/language.hpp"
#include "shell/recorder.hpp"
#include "engine/device.hpp"
#include "report/report.hpp"

// The exit code is 2 for a bad command line or script header, 1 when a report has no data folder
// to read, 0 after help or version, and otherwise what writeReport or the app returns.
int main(int argc, char** argv) {
  using namespace zorbel::shell;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseCli(args);
  if (auto* err = std::get_if<CliError>(&parsed)) {
    std::fprintf(stderr, "zorbel: %s\n%s", err->message.c_str(), err->withUsage ? usage().c_str() : "");
    return 2;
  }
  CliOptions opts = std::get<CliOptions>(parsed);
  // A recording names the options it was made with; the command line still wins.
  if (opts.script && *opts.script != "-") {
    // The first parse was needed to learn the script's name; a script from standard input never
    // gets here, so its first line is not looked at for options.
    std::string unreadable;
    auto header = scriptHeaderOptions(*opts.script, &unreadable);
    if (!unreadable.empty()) {
      std::fprintf(stderr, "zorbel: the script's first line: %s\n", unreadable.c_str());
      return 2;
    }
    if (!header.empty()) {
      // The typed arguments go after the header's, so on the second parse a typed --device
      // replaces the recorded one.
      header.insert(header.end(), args.begin(), args.end());
      auto again = parseCli(header);
      // The typed arguments already parsed alone, so the message names the script's line as the
      // source.
      if (auto* err = std::get_if<CliError>(&again)) {
        std::fprintf(stderr, "zorbel: the script's first line: %s\n", err->message.c_str());
        return 2;
      }
      opts = std::get<CliOptions>(again);
    }
  }
  if (opts.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (opts.version) {
    std::printf("zorbel %s\n", App::kVersion);
    return 0;
  }
  if (opts.report) {
    // No window and no game: the saved data is only read.
    std::vector<zorbel::report::Source> sources;
    for (const DataFolder& f : opts.dataFolders) sources.push_back({f.name, f.dir / "zorbel.db"});
    // Without any --data the report covers one source, the default data folder, under the user's
    // name, or no name when there is none.
    if (sources.empty()) {
      const auto data = zorbel::engine::defaultDataDir("Tarnwick", "Zorbel");
      if (!data) {
        std::fprintf(stderr, "zorbel: no home folder to find saved data in; give one with --data DIR\n");
        return 1;
      }
      sources.push_back({zorbel::engine::userName().value_or(""), *data / "zorbel.db"});
    }
    // The catalogue has to be in use before writeReport runs. What comes back is the language
    // really in use, which is "en" when the catalogue could not be read.
    const std::string language =
        startLanguage(opts.language,
                      findLocaleDir(std::getenv("ZORBEL_LOCALE_DIR"),
                                    findAssetDir(std::getenv("ZORBEL_ASSET_DIR"), programFile(), ZORBEL_ASSET_DIR)),
                      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    zorbel::report::ReportOptions options;
    options.fluencySeconds = opts.fluencySeconds;
    options.span = {opts.since, opts.until};
    options.games = opts.games;
    options.excel = opts.excel;
    options.language = language;
    return zorbel::report::writeReport(sources, *opts.report, options, std::cerr);
  }
  // Filled in before the app is built from the options; an epoch from the command line or the
  // script's header is kept.
  if (!opts.epoch) opts.epoch = static_cast<std::int64_t>(std::time(nullptr));
  App app(opts);
  return app.run();
}
