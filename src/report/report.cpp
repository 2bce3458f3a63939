// Writing a report file in the format its name asks for, whole or not at all.
#include "report/report.hpp"

#include <cctype>

#include "engine/files.hpp"

namespace zorbel::report {

std::optional<Format> formatOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".html" || ext == ".htm") return Format::Html;
  if (ext == ".csv") return Format::Csv;
  return std::nullopt;
}

int writeReport(const std::vector<Source>& sources, const std::filesystem::path& out, const ReportOptions& options,
                std::ostream& err) {
  const auto format = formatOf(out);
  if (!format) {
    err << "zorbel: the report needs a file name ending in .html or .csv, not " << out.string() << "\n";
    return 2;
  }
  std::vector<Child> children;
  for (const Source& source : sources) {
    // With one child the line stays as it always was; with more it says whose folder it is.
    const std::string who = sources.size() > 1 ? source.name + ": " : std::string();
    auto loaded = loadProgress(source.storeFile);
    if (const auto* why = std::get_if<std::string>(&loaded)) {
      err << "zorbel: " << (sources.size() > 1 ? "left out of the report: " + who : "no report: ") << *why << "\n";
      continue;
    }
    const ProgressData& data = std::get<ProgressData>(loaded);
    if (data.skipped() > 0) {
      err << "zorbel: report: " << who << "skipped " << data.skipped()
          << " rows holding values the game never writes (answers " << data.skippedAnswers << ", games "
          << data.skippedGames << ", bonus questions " << data.skippedBonuses << ")\n";
    }
    children.push_back({source.name, within(data, options.span)});
  }
  if (children.empty()) {
    if (sources.size() > 1) err << "zorbel: no report: none of the " << sources.size() << " data folders can be read\n";
    return 1;
  }
  const std::string text = *format == Format::Html ? htmlReport(children, options) : csvReport(children, options);
  // Into a new temporary file beside the target, then renamed over it: a reader never sees half
  // a report, and a link planted at the temporary name is never followed. As open as the umask
  // lets any program's new file be.
  if (auto why = engine::writeFileAtomically(out, text, 0666)) {
    err << "zorbel: the report cannot be written to " << out.string() << ": " << *why << "\n";
    return 2;
  }
  return 0;
}

int writeReport(const std::filesystem::path& storeFile, const std::filesystem::path& out, std::ostream& err) {
  return writeReport({Source{{}, storeFile}}, out, ReportOptions{}, err);
}

}  // namespace zorbel::report
