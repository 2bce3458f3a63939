// The progress report: its formats, the HTML page and the CSV lines.
#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/progress_data.hpp"

namespace zorbel::report {

enum class Format { Html, Csv };

// The format a report file's name asks for (.html, .htm or .csv in any case), or nothing.
std::optional<Format> formatOf(const std::filesystem::path& file);

// One child's answers under the name the report gives them (empty: no name is shown).
struct Child {
  std::string name;
  ProgressData data;
};

struct ReportOptions {
  double fluencySeconds = 3;  // a right answer within this long counts towards a fact being known
  Span span;                  // every part of the report is limited to these days
  bool games = false;         // the CSV has one line per game instead of one per question
  bool excel = false;         // the CSV starts with a UTF-8 byte-order mark
  std::string language = "en";  // the catalogue in use, for the page's lang attribute
};

inline constexpr double kMinFluencySeconds = 1, kMaxFluencySeconds = 15;

// The whole report as one self-contained page: inline CSS and SVG, nothing from the network. Two
// children or more open with a view of the class.
std::string htmlReport(const std::vector<Child>& children, const ReportOptions& options);
std::string htmlReport(const ProgressData& data);

// RFC 4180: a header, CRLF line ends, UTF-8. One line per question, or per game with options.games.
std::string csvReport(const std::vector<Child>& children, const ReportOptions& options);
std::string csvReport(const ProgressData& data);

// A data folder's store and the name its child goes by in the report.
struct Source {
  std::string name;
  std::filesystem::path storeFile;
};

// Writes the report of the stores to out in the format its name asks for; one line to err for each
// thing the reader should know, and a store that cannot be read is left out. The exit status: 0
// written, 1 no store can be read, 2 out cannot be written (nothing is left behind then).
int writeReport(const std::vector<Source>& sources, const std::filesystem::path& out, const ReportOptions& options,
                std::ostream& err);
int writeReport(const std::filesystem::path& storeFile, const std::filesystem::path& out, std::ostream& err);

}  // namespace zorbel::report
