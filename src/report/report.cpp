// Writing a report file in the format its name asks for, whole or not at all.
#include "report/report.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace zorbel::report {

std::optional<Format> formatOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".html" || ext == ".htm") return Format::Html;
  if (ext == ".csv") return Format::Csv;
  return std::nullopt;
}

namespace {

// Into a temporary file beside the target, then renamed over it: a reader never sees half a report.
std::optional<std::string> writeWhole(const std::filesystem::path& out, const std::string& text) {
  const std::filesystem::path dir = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
  std::string name = ".";
  name += out.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  const std::filesystem::path tmp = dir / name;
  std::error_code ec;
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return "cannot create " + tmp.string();
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    if (!f) {
      std::filesystem::remove(tmp, ec);
      return "cannot write " + tmp.string();
    }
  }
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    const std::string why = ec.message();
    std::filesystem::remove(tmp, ec);
    return why;
  }
  return std::nullopt;
}

}  // namespace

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
  if (auto why = writeWhole(out, text)) {
    err << "zorbel: the report cannot be written to " << out.string() << ": " << *why << "\n";
    return 2;
  }
  return 0;
}

}  // namespace zorbel::report
