// The progress report: its formats, the HTML page and the CSV lines.
#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "report/progress_data.hpp"

namespace zorbel::report {

enum class Format { Html, Csv };

// The format a report file's name asks for (.html, .htm or .csv in any case), or nothing.
std::optional<Format> formatOf(const std::filesystem::path& file);

// The whole report as one self-contained page: inline CSS and SVG, nothing from the network.
std::string htmlReport(const ProgressData& data);

// One line per question, RFC 4180: a header, CRLF line ends, UTF-8.
std::string csvReport(const ProgressData& data);

// Writes the report of a store file to out in the format its name asks for; one line to err for
// anything the reader should know. The exit status: 0 written, 1 the store cannot be read, 2 out
// cannot be written (nothing is left behind then).
int writeReport(const std::filesystem::path& storeFile, const std::filesystem::path& out, std::ostream& err);

}  // namespace zorbel::report
