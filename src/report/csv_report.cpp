// The progress report as CSV, one line per question.
#include <ctime>

#include "report/report.hpp"

namespace zorbel::report {

namespace {

// A field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line break.
void field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// ISO 8601 in UTC with milliseconds, so files from several homes sort together.
std::string isoTime(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string orEmpty(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string(); }

}  // namespace

std::string csvReport(const ProgressData& data) {
  std::string out = "game,turn,time,operation,level,a,sign,b,answer,marked,result,answer_ms\r\n";
  out.reserve(out.size() + data.answers.size() * 96);
  for (const AnswerRow& r : data.answers) {
    const std::string cells[] = {std::to_string(r.game),
                                 std::to_string(r.turn),
                                 isoTime(r.askedMs),
                                 std::string(operationLabel(r.operation)),
                                 std::to_string(r.level),
                                 std::to_string(r.a),
                                 std::string(signOf(r.operation)),
                                 std::to_string(r.b),
                                 std::to_string(r.answer),
                                 orEmpty(r.marked),
                                 std::string(progress::resultName(r.result)),
                                 orEmpty(r.answerMs)};
    bool first = true;
    for (const std::string& c : cells) {
      if (!first) out += ',';
      first = false;
      field(out, c);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace zorbel::report
