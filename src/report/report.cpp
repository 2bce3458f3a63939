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

int writeReport(const std::filesystem::path& storeFile, const std::filesystem::path& out, std::ostream& err) {
  const auto format = formatOf(out);
  if (!format) {
    err << "zorbel: the report needs a file name ending in .html or .csv, not " << out.string() << "\n";
    return 2;
  }
  auto loaded = loadProgress(storeFile);
  if (const auto* why = std::get_if<std::string>(&loaded)) {
    err << "zorbel: no report: " << *why << "\n";
    return 1;
  }
  const ProgressData& data = std::get<ProgressData>(loaded);
  if (data.skipped() > 0) {
    err << "zorbel: report: skipped " << data.skipped() << " rows holding values the game never writes (answers "
        << data.skippedAnswers << ", games " << data.skippedGames << ", bonus questions " << data.skippedBonuses
        << ")\n";
  }
  const std::string text = *format == Format::Html ? htmlReport(data) : csvReport(data);
  // Into a new temporary file beside the target, then renamed over it: a reader never sees half
  // a report, and a link planted at the temporary name is never followed. As open as the umask
  // lets any program's new file be.
  if (auto why = engine::writeFileAtomically(out, text, 0666)) {
    err << "zorbel: the report cannot be written to " << out.string() << ": " << *why << "\n";
    return 2;
  }
  return 0;
}

}  // namespace zorbel::report
